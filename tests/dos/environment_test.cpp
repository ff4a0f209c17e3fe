/*
 * Looks up entries of an Environment by name and by number, under both name-matching rules, and
 * joins program arguments into a command tail. Several tests share one constant environment with
 * exact matching. A name that is absent gives an empty text, while a malformed name or entry
 * number 0 raises error 5, which ErrorOf turns into a value to compare.
 */
#include "dos/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "dos/run_time_error.h"
#include "support/error_of.h"

namespace vigilor {
namespace {

using testing::ErrorOf;

// The order counts, since the numbering test reads entries 1 and 4 from this list.
const Environment kEnvironment({"PATH=C:\\DOS", "TOLVANE=C:\\TOLVANE;NS", "EMPTY=", "A=B=C"},
                               NameMatching::Exact);

// A name must match as a whole, so "PAT" does not find PATH. The value starts after the first
// equals sign, which makes A's value "B=C". An empty value and a missing name look the same to the
// caller.
TEST(EnvironmentTest, ValueMatchesTheNameExactly) {
  EXPECT_EQ(kEnvironment.EnvironmentValue("PATH"), "C:\\DOS");
  EXPECT_EQ(kEnvironment.EnvironmentValue("path"), "");
  EXPECT_EQ(kEnvironment.EnvironmentValue("PAT"), "");
  EXPECT_EQ(kEnvironment.EnvironmentValue("TOLVANE"), "C:\\TOLVANE;NS");
  EXPECT_EQ(kEnvironment.EnvironmentValue("EMPTY"), "");
  EXPECT_EQ(kEnvironment.EnvironmentValue("A"), "B=C");
}

// Under IgnoringCase either side may differ in case, the entry or the name asked for. PATHEXT
// guards against taking a prefix for a match.
TEST(EnvironmentTest, NamesMatchByTheRuleGiven) {
  const struct {
    const char* entry;
    const char* name;
    const char* exact;
    const char* ignoringCase;
  } cases[] = {
      {"Path=C:\\WINDOWS", "PATH", "", "C:\\WINDOWS"},
      {"path=C:\\WINDOWS", "PATH", "", "C:\\WINDOWS"},
      {"PATH=C:\\WINDOWS", "Path", "", "C:\\WINDOWS"},
      {"Tolvane=C:\\PKG", "TOLVANE", "", "C:\\PKG"},
      {"tolvane=C:\\PKG", "TOLVANE", "", "C:\\PKG"},
      {"TOLVANE=C:\\PKG", "TOLVANE", "C:\\PKG", "C:\\PKG"},
      {"PATHEXT=.COM", "PATH", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(Environment({c.entry}, NameMatching::Exact).EnvironmentValue(c.name), c.exact);
    EXPECT_EQ(Environment({c.entry}, NameMatching::IgnoringCase).EnvironmentValue(c.name),
              c.ignoringCase);
  }
  // The first match wins, as in the exact search.
  EXPECT_EQ(Environment({"path=A", "PATH=B"}, NameMatching::IgnoringCase).EnvironmentValue("PATH"),
            "A");
}

// "A=B" is refused although an entry A exists: the name is checked before any match can count.
TEST(EnvironmentTest, BadNamesAreError5) {
  for (const char* name : {"", "PA TH", "A=B", "="}) {
    EXPECT_EQ(ErrorOf([&] { kEnvironment.EnvironmentValue(name); }), 5) << name;
  }
}

TEST(EnvironmentTest, EntriesAreNumberedFromOne) {
  EXPECT_EQ(kEnvironment.EnvironmentEntry(1), "PATH=C:\\DOS");
  EXPECT_EQ(kEnvironment.EnvironmentEntry(4), "A=B=C");
  // One past the last entry is an empty text and not an error, so a caller can count upwards until
  // it gets one.
  EXPECT_EQ(kEnvironment.EnvironmentEntry(5), "");
  EXPECT_EQ(ErrorOf([] { kEnvironment.EnvironmentEntry(0); }), 5);
}

TEST(EnvironmentTest, FromProcessSeesTheProcessEnvironment) {
  // putenv, since not every host's C library has setenv; the entry must outlive the call.
  static char entry[] = "VIGILOR_ENVIRONMENT_TEST=Mixed Case";
  putenv(entry);
  EXPECT_EQ(Environment::FromProcess().EnvironmentValue("VIGILOR_ENVIRONMENT_TEST"), "Mixed Case");
}

// Arguments are joined with one blank, and blanks are then dropped at the front but kept at the
// end. An empty first argument therefore leaves no trace, and a carriage return ends the tail:
// "a\rb" becomes "A".
TEST(CommandTailTest, JoinsSkipsLeadingBlanksAndUpperCases) {
  const struct {
    std::vector<std::string> arguments;
    const char* tail;
  } cases[] = {
      {{"  /waitdown:3:10 "}, "/WAITDOWN:3:10 "},
      {{"/WaitUp:2", "600"}, "/WAITUP:2 600"},
      {{"", "x"}, "X"},
      {{}, ""},
      {{"a\rb"}, "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandTail(c.arguments), c.tail);
}

}  // namespace
}  // namespace vigilor
