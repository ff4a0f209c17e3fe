/*
 * Runs the text helpers over tables of inputs and expected results, and FileExists over files
 * written into a temporary tree. Helpers that may change their argument get a named copy, so a
 * test can check both the result and what is left of the text. Strings with embedded NULs are
 * std::string values, because their length counts. Two of the FileExists tests need trees that are
 * host paths and skip themselves elsewhere.
 */
#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dos/run_time_error.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using namespace std::string_literals;

TEST(TrimText, StripsBlanksTabsAndNulsAtBothEndsOnly) {
  // The s suffix keeps the NULs: as a plain literal, the first text would end at "ABC" and never
  // test the trimming of a NUL.
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"\t  ABC\0 "s, "ABC"}, {"   ", ""},          {"", ""},
      {"\0\0"s, ""},          {"A \t B", "A \t B"}, {"X", "X"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimText(c.text), c.trimmed) << c.text;
}

TEST(CentreInWidth, PutsTheOddBlankRightAndNeverCuts) {
  // "AB" in 5 leaves three blanks, one to the left and two to the right. " AB " in 4 comes back as
  // it is, so this helper does not trim.
  const struct {
    std::string text;
    int width;
    std::string centred;
  } cases[] = {
      {"AB", 5, " AB  "}, {"AB", 2, "AB"}, {"ABC", 2, "ABC"}, {" AB ", 4, " AB "}, {"", 3, "   "},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CentreInWidth(text, c.width), c.centred) << c.text << " in " << c.width;
  }
}

TEST(CentreText, CentresInEightyColumnsAndTrimsItsArgument) {
  std::string abc = "ABC";
  // 80 - 3 leaves 77 blanks: 38 before the text and the odd one among the 39 after it.
  EXPECT_EQ(CentreText(abc), std::string(38, ' ') + "ABC" + std::string(39, ' '));

  std::string empty;
  EXPECT_EQ(CentreText(empty), std::string(80, ' '));

  std::string longText(81, 'L');
  EXPECT_EQ(CentreText(longText), std::string(81, 'L'));

  std::string padded = "  X ";
  // The trim shows in the caller's string. "X" then leaves 79 blanks, 39 of them in front, hence
  // index 39.
  const std::string centred = CentreText(padded);
  EXPECT_EQ(padded, "X");
  EXPECT_EQ(centred.size(), 80u);
  EXPECT_EQ(centred.find('X'), 39u);
}

TEST(SplitFields, CollapsesSeparatorRunsAndStopsAtTheFirstEmptyField) {
  // Each character of the separator string separates by itself. Leading separators yield no field,
  // so "::A::B:" gives A, B and an empty third field; with no separators the whole text is the
  // first field.
  const struct {
    std::string text;
    std::string separators;
    std::vector<std::string> fields;
  } cases[] = {
      {"/WAITDOWN:3:10", ":", {"/WAITDOWN", "3", "10"}},
      {"::A::B:", ":", {"A", "B", ""}},
      {"", ":", {"", "", ""}},
      {"A B;C", " ;", {"A", "B", "C"}},
      {"A:B", "", {"A:B", "", ""}},
  };
  for (const auto& c : cases) {
    std::array<std::string, 3> fields;
    SplitFields(c.text, c.separators, fields);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields) << c.text;
  }
}

TEST(SplitFields, FieldsAfterTheEmptyOneKeepTheirContents) {
  // Only the first empty field is written after the last real one. A caller that reuses its array
  // must not read beyond that field.
  std::array<std::string, 4> fields{"old1", "old2", "old3", "old4"};
  SplitFields("A", ":", fields);
  EXPECT_EQ(fields[0], "A");
  EXPECT_EQ(fields[1], "");
  EXPECT_EQ(fields[2], "old3");
  EXPECT_EQ(fields[3], "old4");
}

TEST(NextField, TakesTheFrontFieldAndTheSeparatorsAfterIt) {
  const struct {
    std::string text;
    std::string field;
    std::string remaining;
  } cases[] = {
      {"A;B", "A", "B"}, {"A;", "A", ""}, {";;A;;B", "A", "B"},
      {";;;", "", ""},   {"", "", ""},    {"ABC", "ABC", ""},
  };
  for (const auto& c : cases) {
    std::string remaining = c.text;
    // The old value shows that the field is overwritten even when the text holds none, as in
    // ";;;".
    std::string field = "stale";
    NextField(remaining, ";", field);
    EXPECT_EQ(field, c.field) << c.text;
    EXPECT_EQ(remaining, c.remaining) << c.text;
  }
}

TEST(TestBit, NumbersBitsFromTheTopOfTheFirstByte) {
  // Two bytes hold bits 1 to 16. Bit 1 is the 0x80 of the first byte and bit 16 the 0x01 of the
  // second.
  const std::string bits = "\x80\x01"s;
  EXPECT_EQ(TestBit(bits, 1), 1);
  for (int n = 2; n <= 15; ++n) EXPECT_EQ(TestBit(bits, n), 0) << n;
  EXPECT_EQ(TestBit(bits, 16), 1);
  EXPECT_EQ(TestBit("\xFF"s, 8), 1);
}

TEST(TestBit, ABitOutsideTheStringIsError5) {
  // One byte has bits 1 to 8, so 9 is the first beyond the end, and zero and negative numbers lie
  // before the start.
  for (const int n : {9, 0, -20}) {
    try {
      TestBit("\x80"s, n);
      ADD_FAILURE() << "no error for bit " << n;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.ErrorNumber(), ErrorNumbers::IllegalFunctionCall) << n;
    }
  }
}

TEST(FileExists, TellsWhetherTheFileCanBeOpenedForReading) {
  const testing::TempTree tree;
  tree.Write("present.txt", "x");
  const Environment environment({});
  EXPECT_TRUE(FileExists(tree.Path("present.txt"), environment));
  EXPECT_FALSE(FileExists(tree.Path("missing.txt"), environment));
  EXPECT_FALSE(FileExists("", environment));
  EXPECT_FALSE(FileExists(tree.Path("nodir/missing.txt"), environment));
  EXPECT_FALSE(FileExists("Q:\\NOWHERE\\FILE.TXT", environment));
}

TEST(FileExists, UsesTheNameUpToANulAndADosNameAtMost79Characters) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "drive C: is the system's own here";
  const testing::TempTree tree;
  tree.Write("present.txt", "x");
  EXPECT_TRUE(FileExists(tree.Path("present.txt") + "\0garbage"s, Environment({})));
  // Cut at its leading NUL the name is empty, and an empty name counts as missing.
  EXPECT_FALSE(FileExists("\0"s + tree.Path("present.txt"), Environment({})));

  // A DOS name longer than 79 characters is tested by its first 79.
  const Environment drives({"TOLVANE_DRIVES=C=" + tree.Root().string()});
  // "C:\" takes three of the 79 characters and the N's the other 76, so the cut removes exactly
  // "TAIL".
  const std::string shortName = std::string(79 - 3, 'N');
  tree.Write(shortName, "x");
  EXPECT_TRUE(FileExists("C:\\" + shortName + "TAIL", drives));
}

// The DOS limit holds for DOS names only: a package directory given as a host path may be as
// long as the host allows.
TEST(FileExists, AHostPathIsTestedWhole) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "no host paths here: every name is a DOS name";
  const testing::TempTree tree;
  // Root, one separator and the padding add up to 151 characters, whatever the length of the root.
  const std::string directory =
      tree.MakeDirectory(std::string(150 - tree.Root().string().size(), 'd'));
  ASSERT_EQ(directory.size(), 151u);
  tree.Write(directory.substr(tree.Root().string().size() + 1) + "/Tolvane.dat", "x");
  EXPECT_TRUE(FileExists(directory + "/Tolvane.dat", Environment({})));
  // Were the path cut at 79 characters, both names would shrink to the same text and give the same
  // answer.
  EXPECT_FALSE(FileExists(directory + "/Tolvane.exe", Environment({})));
}

TEST(AppendToDirectory, JoinsWithTheSeparatorOfTheNameAndCutsTheDirectoryAtANul) {
  // Length 20 takes the 18 characters of the path, the NUL and one character after it, which must
  // not reach the result. An empty directory still gets a backslash.
  const struct {
    std::string directory;
    std::string joined;
  } cases[] = {
      {"C:\\PCB\\NODE1", "C:\\PCB\\NODE1\\TOLVANE.ERR"},
      {"/srv/Bbs/node1", "/srv/Bbs/node1/TOLVANE.ERR"},
      {std::string("C:\\PCB\\PCBOARD.DAT\0junk", 20), "C:\\PCB\\PCBOARD.DAT\\TOLVANE.ERR"},
      {"", "\\TOLVANE.ERR"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppendToDirectory(c.directory, "TOLVANE.ERR"), c.joined);
}

}  // namespace
}  // namespace vigilor
