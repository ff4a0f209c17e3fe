#include "nodewait/waiting_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodewait/wait_harness.h"

namespace vigilor::testing {
namespace {

// The expected look of screen rows 7-20, columns 9-71: the framed window and its texts.
class ExpectedWindow {
 public:
  ExpectedWindow() {
    for (int row = 0; row < Rows; ++row) {
      const bool frameRow = row == 0 || row == Rows - 1;
      text_.push_back(std::string(Columns, frameRow ? '\xC4' : ' '));
      // The interior is cleared in the frame's colours at opening.
      attributes_.push_back(std::vector<std::uint8_t>(Columns, 0x74));
      text_[row].front() = row == 0 ? '\xDA' : row == Rows - 1 ? '\xC0' : '\xB3';
      text_[row].back() = row == 0 ? '\xBF' : row == Rows - 1 ? '\xD9' : '\xB3';
    }
  }

  void Put(int screenRow, int screenColumn, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      text_[screenRow - Top][screenColumn - Left + i] = text[i];
      attributes_[screenRow - Top][screenColumn - Left + i] = attribute;
    }
  }

  void ExpectOn(const ScreenBuffer& screen) const {
    for (int row = 0; row < Rows; ++row) {
      SCOPED_TRACE(::testing::Message() << "screen row " << row + Top);
      EXPECT_EQ(CellsText(screen, row + Top, Left, Left + Columns - 1), text_[row]);
      for (int column = 0; column < Columns; ++column) {
        EXPECT_EQ(screen.At(row + Top, column + Left).attribute, attributes_[row][column])
            << "column " << column + Left;
      }
    }
  }

 private:
  static constexpr int Top = 7;
  static constexpr int Left = 9;
  static constexpr int Rows = 14;
  static constexpr int Columns = 63;
  std::vector<std::string> text_;
  std::vector<std::vector<std::uint8_t>> attributes_;
};

class WaitingScreenTest : public ::testing::Test {
 protected:
  WaitHarness run{{}};
};

TEST_F(WaitingScreenTest, WaitingDownWindowCellByCell) {
  run.state.NodeNumber = 3;
  ShowWaitingScreen(run.state, WaitModeOf(WaitDirection::Down));

  ExpectedWindow expected;
  expected.Put(7, 18, " Tolvane v1.0  Vigilor v1.1 (Waiting Down) ", 0x4F);
  expected.Put(20, 27, " Watching over your nodes ", 0x1F);
  expected.Put(10, 29, " Waiting For Node 3 ", 0x1E);
  expected.Put(12, 15, " Counter ", 0x1E);
  expected.Put(12, 53, " MAX Wait ", 0x1E);
  expected.Put(18, 26, " Press a key to abort wait ", 0x70);
  expected.Put(16, 32, " Current Status ", 0x1F);
  // The credits line leaves the cursor below the last row, which scrolls the still blank
  // interior up: its last row comes in black on light grey.
  expected.Put(19, 10, std::string(61, ' '), 0x70);
  expected.ExpectOn(run.Screen());
  EXPECT_EQ(run.state.windows.CurrentWindow(), 1);
}

TEST_F(WaitingScreenTest, WaitingUpTitleAndTwoDigitNode) {
  run.state.NodeNumber = 10;
  ShowWaitingScreen(run.state, WaitModeOf(WaitDirection::Up));
  // 41 characters against 43: the half column of the centring goes the other way.
  EXPECT_EQ(CellsText(run.Screen(), 7, 18, 62),
            "\xC4\xC4 Tolvane v1.0  Vigilor v1.1 (Waiting Up) \xC4\xC4");
  EXPECT_EQ(CellsText(run.Screen(), 10, 28, 50), "  Waiting For Node 10  ");
  EXPECT_EQ(CellsAttributes(run.Screen(), 10, 29, 29), "1E");
}

TEST_F(WaitingScreenTest, StatusFieldIsCentredInFortyColumnsAndWipesLongerText) {
  run.state.NodeNumber = 1;
  ShowWaitingScreen(run.state, WaitModeOf(WaitDirection::Down));
  ShowNodeStatus(run.state, "Answering a script questionaire         ");
  EXPECT_EQ(CellsText(run.Screen(), 17, 20, 59), "    Answering a script questionaire     ");
  ShowNodeStatus(run.state, "Group Chat");
  EXPECT_EQ(CellsText(run.Screen(), 17, 19, 60),
            std::string(16, ' ') + "Group Chat" + std::string(16, ' '));
  EXPECT_EQ(CellsAttributes(run.Screen(), 17, 20, 59), AttributeRun("4F", 40));
}

TEST_F(WaitingScreenTest, CountersAreCentredInTheirFields) {
  struct Case {
    float counter, maximum;
    const char* counterField;
    const char* maximumField;
  };
  const Case cases[] = {
      {2, 30, "    2    ", "    30    "},
      {100, 999999, "   100   ", "  999999  "},
      {17, 12.5f, "   17    ", "   12.5   "},
      {3, 0.5f, "    3    ", "    .5    "},
      // Texts longer than their fields are cut to 9 and 10 characters.
      {123456789.0f, 0.00001234567f, "1.234568E", "1.234567E-"},
  };
  run.state.NodeNumber = 1;
  ShowWaitingScreen(run.state, WaitModeOf(WaitDirection::Down));
  for (const auto& c : cases) {
    ShowWaitCounters(run.state, c.counter, c.maximum);
    // The cells beside the fields stay blank: a field one wider would show there.
    EXPECT_EQ(CellsText(run.Screen(), 13, 14, 24), std::string(" ") + c.counterField + " ");
    EXPECT_EQ(CellsText(run.Screen(), 13, 52, 63), std::string(" ") + c.maximumField + " ");
  }
  EXPECT_EQ(CellsAttributes(run.Screen(), 13, 15, 23), AttributeRun("4F", 9));
}

}  // namespace
}  // namespace vigilor::testing
