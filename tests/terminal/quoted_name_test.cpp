/*
 * Runs a table of names through QuotedName and compares each result with the exact bytes expected.
 * A name stays unquoted until it holds a byte to escape or already reads as quoted; then all of it
 * goes inside $'...', where backslashes and single quotes are escaped too. Source and output
 * coding together decide which bytes count.
 */
#include "terminal/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilor {
namespace {

struct NameCase {
  const char* what;
  std::string name;
  // With Utf8 output, a DosFile byte 0x99 becomes the glyph bytes C3 96, while a Host byte that is
  // no valid UTF-8 is escaped, as \xFF is.
  NameSource source;
  TextCoding coding;
  std::string shown;
};

TEST(QuotedNameTest, NamesWithBytesToEscapeAreQuotedAsTheShellReadsThemBack) {
  using enum NameSource;
  using enum TextCoding;
  // Literals are split after some hex escapes because "\x9b31m" would read 31 as more hex digits.
  // The explicit length 7 keeps the bytes after the embedded NUL.
  const NameCase cases[] = {
      {"plain path", "/srv/dos/c/PCB/NODE3", Host, Utf8, "/srv/dos/c/PCB/NODE3"},
      {"blanks and quotes stand", "/x/it's a \"dir\"", Host, Utf8, "/x/it's a \"dir\""},
      {"DOS path keeps its backslashes", "C:\\PCB\\NODE3", DosFile, Utf8, "C:\\PCB\\NODE3"},
      {"escape and bell", "/x/\x1b[5m\a", Host, Utf8, "$'/x/\\e[5m\\a'"},
      {"newline forges no line", "/x\nverdict: exit 0", Host, Utf8, "$'/x\\nverdict: exit 0'"},
      {"other C0 bytes and DEL", std::string("a\0b\x01\x7f\t\r", 7), Host, Utf8,
       "$'a\\x00b\\x01\\x7F\\t\\r'"},
      {"backslash and quote inside the quotes", "C:\\PCB\\N'\n", DosFile, Utf8,
       "$'C:\\\\PCB\\\\N\\'\\n'"},
      {"UTF-8 stands", "/srv/b\xc3\xa4r/\xe2\x94\x82", Host, Utf8, "/srv/b\xc3\xa4r/\xe2\x94\x82"},
      {"a C1 control is escaped by its bytes",
       "/x/\xc2\x9b"
       "31m",
       Host, Utf8, "$'/x/\\xC2\\x9B31m'"},
      {"bytes that are no UTF-8", "/x/\xff\xc3(\xe2\x82", Host, Utf8,
       "$'/x/\\xFF\\xC3(\\xE2\\x82'"},
      {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", Host, Utf8,
       "$'\\xC0\\xAF\\xED\\xA0\\x80'"},
      {"DOS bytes are their glyphs",
       "C:\\N\x99"
       "DE\xb3",
       DosFile, Utf8,
       "C:\\N\xc3\x96"
       "DE\xe2\x94\x82"},
      {"DOS glyphs inside the quotes", "N\x99\x1b", DosFile, Utf8, "$'N\xc3\x96\\e'"},
      {"code page 437 output keeps the high bytes", "N\x99\x9b\xff", Host, Cp437, "N\x99\x9b\xff"},
      {"code page 437 output escapes the controls", "N\x99\n\x7f", DosFile, Cp437,
       "$'N\x99\\n\\x7F'"},
      {"a name that reads as quoted is quoted", "$'x'", Host, Utf8, "$'$\\'x\\''"},
      {"empty", "", Host, Utf8, ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(QuotedName(c.name, c.source, c.coding), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace vigilor
