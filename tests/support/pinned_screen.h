// Screens pinned in files: tests/e2e/screens/<name>.txt holds the 25 rows of text as shown
// (trailing blanks cut), <name>.attr 25 rows of 80 attribute letters (legend in the README
// there). ExpectScreen compares a pane's screen with both files and prints every row that
// differs, with a caret under its first differing cell. With VIGILOR_UPDATE_SCREENS=1 in the
// environment it writes the files instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/tmux_pane.h"

namespace vigilor::testing {

// One letter for each attribute the screens use; the legend in tests/e2e/screens/README.md.
struct AttributeLetter {
  std::uint8_t attribute;
  char letter;
};
inline constexpr AttributeLetter AttributeLetters[] = {
    {0x07, '.'},  // light grey on black: the terminal's own colours
    {0x0F, 'w'},  // white on black
    {0x08, 's'},  // dark grey on black: the drop shadow
    {0x70, 'g'},  // black on light grey: window text
    {0x74, 'r'},  // red on light grey: window frame
    {0x7F, 'W'},  // white on light grey: window title
    {0x71, 'b'},  // blue on light grey
    {0x1F, 'B'},  // white on blue
    {0x1E, 'Y'},  // yellow on blue
    {0x4F, 'R'},  // white on red
};
inline constexpr char UnknownAttributeLetter = '?';

inline char LetterOf(std::uint8_t attribute) {
  for (const AttributeLetter& entry : AttributeLetters) {
    if (entry.attribute == attribute) return entry.letter;
  }
  return UnknownAttributeLetter;
}

inline std::vector<std::string> ScreenTextRows(const PaneScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= PaneRows; ++row) rows.push_back(screen.Text(row));
  return rows;
}

inline std::vector<std::string> ScreenAttributeRows(const PaneScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= PaneRows; ++row) {
    std::string letters;
    for (int column = 1; column <= PaneColumns; ++column) {
      letters += LetterOf(screen.At(row, column).attribute);
    }
    rows.push_back(letters);
  }
  return rows;
}

// Attributes of the screen that have no letter yet, as "0x3C at row 5 column 7; ...".
inline std::string AttributesWithoutLetter(const PaneScreen& screen) {
  std::ostringstream found;
  for (int row = 1; row <= PaneRows; ++row) {
    for (int column = 1; column <= PaneColumns; ++column) {
      const std::uint8_t attribute = screen.At(row, column).attribute;
      if (LetterOf(attribute) != UnknownAttributeLetter) continue;
      found << "0x" << std::hex << static_cast<int>(attribute) << std::dec << " at row " << row
            << " column " << column << "; ";
    }
  }
  return found.str();
}

inline std::string PinnedScreenPath(const std::string& name, const std::string& extension) {
  return std::string(VIGILOR_SOURCE_DIR) + "/tests/e2e/screens/" + name + extension;
}

inline std::vector<std::string> ReadRows(const std::string& path) {
  std::vector<std::string> rows;
  std::ifstream in(path);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

inline void WriteRows(const std::string& path, const std::vector<std::string>& rows) {
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& row : rows) out << row << '\n';
}

// The cell (0-based) where two rows first differ, counted in code points.
inline std::size_t FirstDifferingCell(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  std::size_t atActual = 0;
  std::size_t cell = 0;
  while (at < expected.size() && atActual < actual.size()) {
    const std::size_t start = at;
    const std::size_t startActual = atActual;
    NextCodePoint(expected, at);
    NextCodePoint(actual, atActual);
    if (expected.compare(start, at - start, actual, startActual, atActual - startActual) != 0) {
      break;
    }
    ++cell;
  }
  return cell;
}

// Each differing row: expected, actual and a caret under the first differing cell.
inline std::string RowDifferences(const std::vector<std::string>& expected,
                                  const std::vector<std::string>& actual) {
  std::ostringstream report;
  for (std::size_t row = 0; row < std::max(expected.size(), actual.size()); ++row) {
    const std::string want = row < expected.size() ? expected[row] : "";
    const std::string got = row < actual.size() ? actual[row] : "";
    if (want == got) continue;
    const std::size_t cell = FirstDifferingCell(want, got);
    report << "row " << row + 1 << ", column " << cell + 1 << ":\n"
           << "  expected |" << want << "|\n"
           << "  actual   |" << got << "|\n"
           << "            " << std::string(cell, ' ') << "^\n";
  }
  return report.str();
}

inline bool UpdatingScreens() {
  const char* update = std::getenv("VIGILOR_UPDATE_SCREENS");
  return update != nullptr && std::string_view(update) == "1";
}

inline void ExpectScreen(const PaneScreen& screen, const std::string& name) {
  const std::string unknown = AttributesWithoutLetter(screen);
  if (!unknown.empty())
    ADD_FAILURE() << "screen " << name << ": attributes without a letter (shown as '"
                  << UnknownAttributeLetter << "'): " << unknown
                  << "give them one in support/pinned_screen.h and the legend";
  const std::vector<std::string> text = ScreenTextRows(screen);
  const std::vector<std::string> attributes = ScreenAttributeRows(screen);
  if (UpdatingScreens()) {
    WriteRows(PinnedScreenPath(name, ".txt"), text);
    WriteRows(PinnedScreenPath(name, ".attr"), attributes);
    std::cout << "wrote the screen " << name << "\n";
    return;
  }
  for (const auto& [extension, rows] : {std::pair{".txt", text}, std::pair{".attr", attributes}}) {
    const std::string differences =
        RowDifferences(ReadRows(PinnedScreenPath(name, extension)), rows);
    if (!differences.empty()) {
      ADD_FAILURE() << "screen " << name << extension << " differs (VIGILOR_UPDATE_SCREENS=1 "
                    << "rewrites it):\n"
                    << differences;
    }
  }
}

inline void ExpectScreen(TmuxPane& pane, const std::string& name) {
  ExpectScreen(pane.Screen(), name);
}

}  // namespace vigilor::testing
