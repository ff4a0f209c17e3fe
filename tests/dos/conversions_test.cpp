/*
 * Checks the conversions between numbers and text, and the rounding, floor and upper-case helpers,
 * with tables of inputs and exact results. Number texts carry a sign place in front, and reading a
 * number back takes the longest valid start of the text instead of failing on what follows.
 */
#include "dos/conversions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>

namespace vigilor {
namespace {

TEST(NumberTextTest, IntegersHaveASignPlace) {
  EXPECT_EQ(NumberText(std::int32_t{5}), " 5");
  EXPECT_EQ(NumberText(std::int32_t{-5}), "-5");
  EXPECT_EQ(NumberText(std::int32_t{0}), " 0");
  // The smallest value has no positive counterpart, so code that negates before writing digits
  // would overflow here. It is spelled as a subtraction because 2147483648 does not fit the type.
  EXPECT_EQ(NumberText(std::int32_t{-2147483647 - 1}), "-2147483648");
}

// Seven significant digits are kept and the zero before the point is dropped. 9999999 still fits
// as plain digits, 10000000 needs an exponent, and negative zero loses its sign.
TEST(NumberTextTest, SinglePrecisionTexts) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, " .5"},
      {999999.0f, " 999999"},
      {12.5f, " 12.5"},
      {-0.25f, "-.25"},
      {9999999.0f, " 9999999"},
      {0.1f, " .1"},
      {1.0f / 3, " .3333333"},
      {2.0f / 3, " .6666667"},
      {123456.7f, " 123456.7"},
      {10000000.0f, " 1E+07"},
      {123456789.0f, " 1.234568E+08"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.001f, " .001"},
      {1e-8f, " 1E-08"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// Blanks, tabs and line feeds may come first, but a carriage return stops the scan, so "\r5" is 0.
// D works as an exponent letter like E, and an exponent without digits is ignored: "3e+" is 3.
TEST(TextToNumberTest, LongestLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12abc", 12}, {"abc", 0},        {" -3", -3},   {"\t\n 7", 7}, {"+4.5x", 4.5},
      {".5", 0.5},   {"5.", 5},         {"1E3", 1000}, {"2d2", 200},  {"1.5e-1", 0.15},
      {"3e", 3},     {"3e+", 3},        {"-", 0},      {".", 0},      {"", 0},
      {"0009", 9},   {"00.0100", 0.01}, {"1 2", 1},    {"\r5", 0},    {"600:3", 600},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(TextToNumberTest, HugeExponentsSaturateInsteadOfFailing) {
  EXPECT_EQ(TextToNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("-9e99999999999999999999"), -HUGE_VAL);
  EXPECT_EQ(TextToNumber("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(TextToNumber("0e99999"), 0.0);
  EXPECT_EQ(TextToNumber("1.8e308"), HUGE_VAL);  // just past the largest double
  // Leading zeros must not count towards the size: 502 digits here still mean 12.
  EXPECT_DOUBLE_EQ(TextToNumber(std::string(500, '0') + "12"), 12);
  EXPECT_DOUBLE_EQ(TextToNumber("1" + std::string(300, '0')), 1e300);
}

TEST(RoundToIntegerTest, HalvesGoToTheEvenNeighbourWhateverTheRoundingMode) {
  const struct {
    double value;
    double rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2},   {-0.5, 0}, {-1.5, -2},    {-2.5, -2},
               {2.4, 2}, {2.6, 3}, {-2.6, -3}, {3, 3},    {1e300, 1e300}};
  // The rounding mode outlives the test, so it is saved here and put back after the loop; a failed
  // EXPECT does not skip that.
  const int saved = std::fegetround();
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const auto& c : cases) EXPECT_EQ(RoundToInteger(c.value), c.rounded) << c.value;
  }
  std::fesetround(saved);
}

TEST(ConversionsTest, FloorAndUpperCase) {
  EXPECT_EQ(FloorOf(-0.5), -1);
  EXPECT_EQ(FloorOf(2.9), 2);
  // Bytes outside a to z stay as they are, including 0x84 and "{", which comes right after "z".
  EXPECT_EQ(UpperCase("/waitDown:3\x84z{"), "/WAITDOWN:3\x84Z{");
}

}  // namespace
}  // namespace vigilor
