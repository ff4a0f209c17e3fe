// End to end in a real terminal: the waiting window in an 80 x 25 tmux pane, cell by cell, and
// a key that ends the wait with "User Abort" and exit code 15.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/wait_e2e.h"
#include "nodewait/waiting_screen.h"
#include "util/text_helpers.h"

namespace vigilor::testing {
namespace {

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// An interior row of the window: 61 cells with texts at their offsets, between the sides.
std::string InteriorRow(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string interior(61, ' ');
  for (const auto& [offset, text] : texts) interior.replace(offset, text.size(), text);
  return std::string(8, ' ') + "\u2502" + interior + "\u2502";
}

TEST(WaitRealTimeTmuxTest, WaitingWindowCellByCellThenAKeyAborts) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  BbsFixture bbs;
  bbs.Status().SetNode(3, true, 'E');
  const std::string exitFile = bbs.Package().Path("exit-code");
  TmuxPane pane("cd " + bbs.Package().Dir() + " && env TOLVANE=" + bbs.Package().Dir() + " " +
                VIGILOR_BINARY + " /WaitDown:3:600; echo $? > " + exitFile + "; sleep 60");
  // Taken once the counter shows a value, at whatever step the program has reached.
  const auto shown = pane.WaitForScreen([](const PaneScreen& candidate) {
    return candidate.Shows("Entering a Message") &&
           !TrimText(candidate.Text(13).substr(8 + 3 + 5, 9)).empty();
  });
  ASSERT_TRUE(shown.has_value());
  const PaneScreen& screen = *shown;
  // The counter moves on; take the value shown and check the rest of its row around it.
  const std::string counterRow = screen.Text(13);
  const std::string counter = TrimText(counterRow.substr(8 + 3 + 5, 9));
  ASSERT_FALSE(counter.empty()) << counterRow;
  EXPECT_GE(std::stoi(counter), 2);
  EXPECT_LE(std::stoi(counter), 15);
  // One digit sits after 4 of the field's 9 cells, two after 3.
  const int counterOffset = counter.size() == 1 ? 4 : 3;

  std::vector<std::string> expected(25);
  expected[6] = std::string(8, ' ') + "\u250C" + Repeat("\u2500", 8) +
                " Tolvane v1.0  Vigilor v1.1 (Waiting Down) " + Repeat("\u2500", 10) + "\u2510";
  for (int row = 7; row <= 18; ++row) expected[row] = InteriorRow({});
  expected[9] = InteriorRow({{19, " Waiting For Node 3 "}});
  expected[11] = InteriorRow({{5, " Counter "}, {43, " MAX Wait "}});
  expected[12] = InteriorRow({{5 + counterOffset, counter}, {43, "   600    "}});
  expected[15] = InteriorRow({{22, " Current Status "}});
  expected[16] = InteriorRow({{10, "           Entering a Message           "}});
  expected[17] = InteriorRow({{16, " Press a key to abort wait "}});
  expected[19] = std::string(8, ' ') + "\u2514" + Repeat("\u2500", 17) + std::string(CreditsLine) +
                 Repeat("\u2500", 18) + "\u2518";
  for (int row = 0; row < 25; ++row) {
    // The shadow beside and below the window shows blanks: rows come without trailing blanks.
    EXPECT_EQ(screen.Text(row + 1), expected[row]) << "row " << row + 1;
  }

  pane.SendKeys("q");
  // The shell makes the file before it writes the number: read until the number is there.
  int code = -1;
  for (int tries = 0; tries < 50 && code < 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream(exitFile) >> code;
  }
  EXPECT_EQ(code, 15);
  EXPECT_EQ(pane.Row(23), CentredLine("User Abort"));
}

}  // namespace
}  // namespace vigilor::testing
