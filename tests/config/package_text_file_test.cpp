/*
 * Checks that texts are read from Tolvane.dat by slot number, and that a missing file ends the run
 * with a report on the screen. OpenTextFile has to come before ReadPackageText, which is given
 * only the state and a slot number and reads through the channel opened there. The last test
 * applies the same calls to the shipped texts, to hold them to the width of the window that shows
 * them.
 */
#include "config/package_text_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "errors/opened_files.h"
#include "support/fake_program.h"
#include "support/package_fixture.h"
#include "support/screen_text.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::PackageFixture;
using testing::RowText;

class PackageTextFileTest : public ::testing::Test {
 protected:
  PackageTextFileTest() { package.WriteOptions(); }
  FakeProgram Program() const { return FakeProgram({"TOLVANE=" + package.Dir()}); }
  PackageFixture package;
};

TEST_F(PackageTextFileTest, ReadsSlotsWithOnlyTrailingBlanksRemoved) {
  std::string image = testing::PackageTextBytes({{1, "first"},
                                                 {2, "  leading blanks stay"},
                                                 {3, ""},
                                                 {4, std::string(70, 'x')},
                                                 {5, "tab\tstays\t"}});
  image += "tail";  // slot 6 lies partly beyond the end of the file
  package.WriteFile("Tolvane.dat", image);
  FakeProgram program = Program();
  OpenTextFile(program.state);

  // Bytes past the end of the file read as NULs, and NULs are not trimmed. Slot 6 is therefore 4 +
  // 66 = 70 characters and slot 20 is 70 NULs, while the blank slot 3 comes back empty. The
  // closing tab of slot 5 stays too.
  const std::map<float, std::string> expected = {
      {1, "first"},
      {2, "  leading blanks stay"},
      {3, ""},
      {4, std::string(70, 'x')},
      {5, "tab\tstays\t"},
      {6, "tail" + std::string(66, '\0')},
      {20, std::string(70, '\0')},
  };
  for (const auto& [line, text] : expected) {
    EXPECT_EQ(ReadPackageText(program.state, line), text) << line;
  }
  EXPECT_EQ(program.state.errors.FileCode, 1);
}

TEST_F(PackageTextFileTest, MissingFileIsReportedWithExitCode5) {
  FakeProgram program = Program();
  EXPECT_EQ(program.ExitCodeOf([&] { OpenTextFile(program.state); }), 5);
  const std::string name = testing::AsDirectory(package.Dir()) + "Tolvane.dat";
  EXPECT_EQ(RowText(program.Screen(), 1).substr(0, 28), "Tolvane Text File Not Found!");
  // The label "File name : " is 12 characters long.
  EXPECT_EQ(RowText(program.Screen(), 2).substr(0, 12 + name.size()), "File name : " + name);
  EXPECT_EQ(RowText(program.Screen(), 3).substr(0, 8), "Exiting ");
  EXPECT_FALSE(program.services.files.IsOpen(PackageTextChannel));
}

TEST(ShippedPackageText, ConfigurationWindowTextsFitTheWindow) {
  PackageFixture package;
  package.WriteOptions();
  package.WriteShippedText();
  FakeProgram program({"TOLVANE=" + package.Dir()});
  OpenTextFile(program.state);
  for (const float line : {211.0f, 212.0f, 213.0f, 214.0f, 49.0f}) {
    const std::string text = ReadPackageText(program.state, line);
    EXPECT_FALSE(text.empty()) << line;
    // The heading, slot 211, is counted one character longer than its text, so it may have 56
    // characters where the other lines may have 57.
    EXPECT_LE(text.size() + (line == 211.0f ? 1 : 0), 57u) << line;
  }
}

}  // namespace
}  // namespace vigilor
