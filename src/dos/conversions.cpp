#include "dos/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vigilor {

namespace {

constexpr int SignificantDigits = 7;
// Whole numbers below this print as integers; from here on a float has more digits than it holds.
constexpr double LargestWholeText = 1e7;
// Decimal exponents beyond these are certain to overflow or underflow a double.
constexpr long OverflowExponent = 400;
constexpr long UnderflowExponent = -400;
// Exponent digits are summed up to this bound so that a long run of digits cannot overflow.
constexpr long ExponentBound = 100000;

// Texts here are built by appending to one string: g++ 12 at -O2 reports a false overlap
// (-Wrestrict) in string + string and in assigning a literal.
std::string SignPlace(bool negative) {
  return std::string(1, negative ? '-' : ' ');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of a float rounded to 7 significant places, trailing zeros removed, with the
// decimal exponent of the first digit.
struct Digits {
  std::string digits;
  int exponent = 0;
};

Digits SignificantDigitsOf(float magnitude) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", SignificantDigits - 1,
                static_cast<double>(magnitude));
  Digits result;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) result.digits += *p;
  }
  result.exponent = std::atoi(p + 1);
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  if (result.digits.empty()) result.digits.assign(1, '0');
  return result;
}

std::string FixedText(const Digits& d) {
  const int length = static_cast<int>(d.digits.size());
  std::string text;
  if (d.exponent < 0) {
    text.append(1, '.').append(static_cast<std::size_t>(-d.exponent - 1), '0').append(d.digits);
  } else if (length <= d.exponent + 1) {
    text.append(d.digits).append(static_cast<std::size_t>(d.exponent + 1 - length), '0');
  } else {
    const auto point = static_cast<std::size_t>(d.exponent) + 1;
    text.append(d.digits, 0, point).append(1, '.').append(d.digits, point);
  }
  return text;
}

std::string ScientificText(const Digits& d) {
  std::string text(d.digits, 0, 1);
  if (d.digits.size() > 1) text.append(1, '.').append(d.digits, 1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text.append(exponent);
}

// Fixed notation while it needs no more than 7 digits, leading zeros after the point included.
bool FitsFixed(const Digits& d) {
  const int length = static_cast<int>(d.digits.size());
  if (d.exponent >= 0) return d.exponent + 1 <= SignificantDigits;
  return -d.exponent - 1 + length <= SignificantDigits;
}

}  // namespace

std::string NumberText(std::int32_t value) {
  // The sign place and at most ten digits: made in place, within the string's own room.
  std::array<char, 12> text{};
  const std::int64_t wide = value;
  text[0] = wide < 0 ? '-' : ' ';
  const auto end =
      std::to_chars(text.data() + 1, text.data() + text.size(), wide < 0 ? -wide : wide).ptr;
  return std::string(text.data(), end);
}

std::string NumberText(float value) {
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return SignPlace(value < 0).append("INF");
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude < LargestWholeText && std::trunc(magnitude) == magnitude) {
    return NumberText(static_cast<std::int32_t>(value));
  }
  const Digits d = SignificantDigitsOf(std::fabs(value));
  return SignPlace(value < 0).append(FitsFixed(d) ? FixedText(d) : ScientificText(d));
}

double TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The mantissa's digits without its point, and where the point stood.
  std::string mantissa;
  long pointShift = 0;
  bool leading = true;
  bool anyDigit = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    anyDigit = true;
    if (leading && text[i] == '0') continue;
    leading = false;
    mantissa += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      anyDigit = true;
      --pointShift;
      if (leading && text[i] == '0') continue;
      leading = false;
      mantissa += text[i];
    }
  }
  if (!anyDigit || mantissa.empty()) return 0.0;

  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponentNegative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        exponent = std::min(ExponentBound, exponent * 10 + (text[j] - '0'));
      }
      if (exponentNegative) exponent = -exponent;
    }
  }

  // The decimal exponent of the first significant digit decides overflow and underflow
  // before the digits are converted.
  const long scale = exponent + pointShift;
  const long leadExponent = scale + static_cast<long>(mantissa.size()) - 1;
  const double huge = negative ? -HUGE_VAL : HUGE_VAL;
  if (leadExponent > OverflowExponent) return huge;
  if (leadExponent < UnderflowExponent) return 0.0;

  const std::string normal = std::string(mantissa).append(1, 'e').append(std::to_string(scale));
  double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec == std::errc::result_out_of_range) return leadExponent > 0 ? huge : 0.0;
  return negative ? -value : value;
}

double RoundToInteger(double value) {
  if (!std::isfinite(value)) return value;
  const double below = std::floor(value);
  // Exact: the fraction of a double is representable on its own.
  const double fraction = value - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

double FloorOf(double value) {
  return std::floor(value);
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperLetter(c);
  return result;
}

}  // namespace vigilor
