// The check reads the endings from their one place: no text of an ending or a screen, and none
// of the endings' numbers (their exit codes, the retries, the options record's length, the
// highest node), stands as a literal in src/check/.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nodewait/waiting_screen.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/wait_modes.h"

namespace vigilor {
namespace {

struct Literal {
  int line;
  std::string text;  // a string's contents, or a number as written
};

struct Literals {
  std::vector<Literal> strings;
  std::vector<Literal> numbers;
};

// The string and number literals of C++ source, comments skipped.
Literals LiteralsOf(std::string_view source) {
  Literals found;
  int line = 1;
  // One pass over the text. The loop has no step of its own, so each branch must move the position
  // forward or the scan would never end.
  for (std::size_t at = 0; at < source.size();) {
    const char c = source[at];
    if (c == '\n') {
      ++line;
      ++at;
    } else if (source.substr(at, 2) == "//") {
      // Stops on the line end and not past it, so that the next turn counts the line.
      at = source.find('\n', at);
      if (at == std::string_view::npos) break;
    } else if (source.substr(at, 2) == "/*") {
      // The search starts after the opening pair, so that its star cannot serve as the closing one
      // too. An unclosed comment takes the rest of the source.
      const std::size_t end = source.find("*/", at + 2);
      for (std::size_t i = at; i < end && i < source.size(); ++i) line += source[i] == '\n';
      at = end == std::string_view::npos ? source.size() : end + 2;
    } else if (c == '"' || c == '\'') {
      std::string text;
      for (++at; at < source.size() && source[at] != c; ++at) {
        // Drops the backslash and keeps the character after it, so an escaped quote goes into the
        // text and does not end it.
        if (source[at] == '\\' && at + 1 < source.size()) ++at;
        text.push_back(source[at]);
      }
      ++at;
      // Character literals are read the same way to step over them, but not kept.
      if (c == '"') found.strings.push_back({line, text});
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      std::size_t end = at;
      // Letters and separators belong to the number, so 0x46 and 285u stay whole.
      while (end < source.size() &&
             (std::isalnum(static_cast<unsigned char>(source[end])) != 0 || source[end] == '\'')) {
        ++end;
      }
      found.numbers.push_back({line, std::string(source.substr(at, end - at))});
      at = end;
    } else if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
      // Names are passed over whole; otherwise the 1 of v1 would count as a number.
      while (at < source.size() &&
             (std::isalnum(static_cast<unsigned char>(source[at])) != 0 || source[at] == '_')) {
        ++at;
      }
    } else {
      ++at;
    }
  }
  return found;
}

// A number literal's value (decimal, hex, octal; suffixes and separators ignored).
unsigned long long ValueOf(std::string number) {
  std::erase(number, '\'');
  // Base 0 goes by the prefix, and the reading stops at a suffix: "0x46" gives 70 and "285u" gives
  // 285.
  return std::strtoull(number.c_str(), nullptr, 0);
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Every text that the endings and the screens show as it stands.
std::vector<std::string> ScreenTexts() {
  std::vector<std::string> texts;
  for (const std::string_view text : AllEndingTexts()) texts.push_back(Trimmed(text));
  for (const WaitMode& mode : WaitModes) {
    for (const std::string_view text : {mode.windowTitle, mode.successText, mode.usageLine}) {
      texts.push_back(Trimmed(text));
    }
  }
  for (const std::string& text : UsageWindowLines()) texts.push_back(Trimmed(text));
  texts.push_back(Trimmed(CreditsLine));
  // An empty text is found in every string, so one left here would make each string literal a
  // fault.
  std::erase(texts, std::string());
  return texts;
}

// Compared by value, so 70 is met when written as 0x46 too, while 100 is not met by 10.
const std::set<unsigned long long> EndingNumbers{5, 10, 15, 40, 70, 285};

// Where a source holds an ending's text or number.
std::vector<std::string> EndingLiteralsIn(std::string_view source) {
  // Faults come strings first and then numbers, each group in line order, and the tests compare
  // them in that order.
  std::vector<std::string> faults;
  const Literals literals = LiteralsOf(source);
  const std::vector<std::string> texts = ScreenTexts();
  for (const Literal& literal : literals.strings) {
    for (const std::string& text : texts) {
      if (literal.text.find(text) != std::string::npos) {
        faults.push_back("line " + std::to_string(literal.line) + ": \"" + text + "\"");
      }
    }
  }
  for (const Literal& literal : literals.numbers) {
    if (EndingNumbers.contains(ValueOf(literal.text))) {
      faults.push_back("line " + std::to_string(literal.line) + ": " + literal.text);
    }
  }
  return faults;
}

TEST(CheckLiteralsTest, TheScanFindsEachKindOfEndingLiteral) {
  EXPECT_EQ(EndingLiteralsIn("f(\"shows \\\"Max time limit reached.  Aborting wait.\\\"\");"),
            std::vector<std::string>{"line 1: \"Max time limit reached.  Aborting wait.\""});
  EXPECT_EQ(EndingLiteralsIn("x(\"User Abort\");\nif (n > 10) return 0x46;\nint a = 285u;"),
            (std::vector<std::string>{"line 1: \"User Abort\"", "line 2: 10", "line 2: 0x46",
                                      "line 3: 285u"}));
  EXPECT_EQ(EndingLiteralsIn("Say(\"DOS Share / Novell not detected.\") // 40 tries"),
            std::vector<std::string>{});
  // None counts: 15 is in a comment, '5' is a character, v1 is a name, and 8 and 2 are not among
  // the endings' numbers.
  EXPECT_EQ(EndingLiteralsIn("/* 15 */ const int port = 8; char c = '5'; int v1 = 2;"),
            std::vector<std::string>{});
}

TEST(CheckLiteralsTest, NoEndingTextOrNumberStandsInTheChecksSources) {
  const std::filesystem::path folder = std::filesystem::path(VIGILOR_SOURCE_DIR) / "src" / "check";
  // directory_iterator throws on a missing folder, so the test stops here with the path named.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // Looks at the folder's own files, not at folders inside it.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(file), {}};
    // EXPECT_EQ lets the loop go on, so one run lists the faults of each source by its path.
    EXPECT_EQ(EndingLiteralsIn(source), std::vector<std::string>{}) << entry.path();
  }
}

}  // namespace
}  // namespace vigilor
