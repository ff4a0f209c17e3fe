/*
 * Checks how the package directory and the no-share flag are worked out from environment strings.
 * FindIn builds a fake program over a given environment, runs FindPackageDirectory and returns
 * both results. A table covers the TOLVANE variable, whose directories need not exist on disk, and
 * the PathSearch fixture lays out real directories for the fallback through PATH, where an entry
 * counts only if it holds both package files.
 */
#include "config/package_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_program.h"
#include "support/package_fixture.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::PackageFixture;

// Holds copies of the two results, since the program they come from is destroyed when FindIn
// returns.
struct Lookup {
  std::string packageDir;
  bool noShare;
};

// Names matched as DOS matches them unless told otherwise, whatever this host's rule.
Lookup FindIn(std::vector<std::string> environment, NameMatching names = NameMatching::Exact) {
  FakeProgram program(std::move(environment), {}, names);
  FindPackageDirectory(program.state);
  return {program.state.PackageDir, program.state.NoShareFlag};
}

struct TolvaneCase {
  const char* entry;
  const char* packageDir;
  bool noShare;
};

// Values are split at semicolons, blanks and tabs around a part are dropped, and the first usable
// directory wins. A drive path is put in upper case, a path with a leading slash keeps its case,
// and both gain a closing separator if they lack one. Empty parts do not count, so NS is the
// second part of "C:\PKG;;;NS" and is seen, but in "A;B;C;NS" it is the fourth and is passed over.
constexpr TolvaneCase kTolvaneValues[] = {
    {"TOLVANE=c:\\tools\\pkg", "C:\\TOOLS\\PKG\\", false},
    {"TOLVANE=C:\\TOOLS\\PKG\\", "C:\\TOOLS\\PKG\\", false},
    {"TOLVANE=NS;C:\\PKG", "C:\\PKG\\", true},
    {"TOLVANE=C:\\PKG;NS", "C:\\PKG\\", true},
    {"TOLVANE= ns\t; c:\\pkg ", "C:\\PKG\\", true},
    {"TOLVANE=C:\\PKG;;;NS", "C:\\PKG\\", true},
    {"TOLVANE=C:\\ONE;D:\\TWO", "C:\\ONE\\", false},
    {"TOLVANE=NS", "", true},
    {"TOLVANE=\\PKG", "", false},
    {"TOLVANE=PKG", "", false},
    {"TOLVANE=A;B;C;NS", "", false},
    {"TOLVANE=A;B;C;D:\\PKG", "", false},
    {"TOLVANE=/srv/Tolvane", "/srv/Tolvane/", false},
    {"TOLVANE=/srv/Tolvane/;ns", "/srv/Tolvane/", true},
    {"TOLVANE=NS;C:\\PKG;/srv/pkg", "C:\\PKG\\", true},
    // The name test ignores case, but the value is looked up under the upper-case name.
    {"tolvane=C:\\PKG;NS", "", false},
    {"OTHER=C:\\PKG", "", false},
};

TEST(FindPackageDirectory, TolvaneVariableValues) {
  for (const TolvaneCase& row : kTolvaneValues) {
    SCOPED_TRACE(row.entry);
    const Lookup found = FindIn({row.entry});
    EXPECT_EQ(found.packageDir, row.packageDir);
    EXPECT_EQ(found.noShare, row.noShare);
  }
}

// Where the host keeps names as typed and matches them without regard to case (Windows), the
// variable is found whatever its spelling.
TEST(FindPackageDirectory, TolvaneSpelledInAnyCaseWhereTheHostIgnoresCase) {
  for (const char* entry : {"Tolvane=c:\\pkg;NS", "tolvane=c:\\pkg;NS", "TOLVANE=c:\\pkg;NS"}) {
    SCOPED_TRACE(entry);
    const Lookup found = FindIn({entry}, NameMatching::IgnoringCase);
    EXPECT_EQ(found.packageDir, "C:\\PKG\\");
    EXPECT_TRUE(found.noShare);
  }
}

TEST(FindPackageDirectory, FoundDirectoryIsNeverCleared) {
  FakeProgram program({"TOLVANE=NS"});
  // NS names no directory and there is no PATH, so the search finds nothing. The earlier value
  // must survive that, while the flag is still set.
  program.state.PackageDir = "C:\\EARLIER\\";
  FindPackageDirectory(program.state);
  EXPECT_EQ(program.state.PackageDir, "C:\\EARLIER\\");
  EXPECT_TRUE(program.state.NoShareFlag);
}

// Two directories hold one file each and must be passed over, two hold both so that their order
// can be tested, and one has the names in another case.
class PathSearch : public ::testing::Test {
 protected:
  PathSearch() {
    package.WriteExe("exe-only/Tolvane.exe");
    package.WriteText({}, "dat-only/Tolvane.dat");
    for (const char* both : {"first", "second"}) {
      package.WriteExe(std::string(both) + "/Tolvane.exe");
      package.WriteText({}, std::string(both) + "/Tolvane.dat");
    }
    package.WriteExe("upper/TOLVANE.EXE");
    package.WriteText({}, "upper/tolvane.DAT");
  }
  std::string In(const std::string& name) const { return package.Path(name); }
  static std::string Found(const std::string& directory) { return testing::AsDirectory(directory); }
  const std::string sep = std::string(1, PathListSeparator());  // between PATH entries

  PackageFixture package;
};

TEST_F(PathSearch, FirstDirectoryHoldingBothFilesWins) {
  // The doubled separator makes an empty entry, which must not stop the search. "second" stands
  // ahead of "first" and already ends in a separator, which must not be doubled in the result.
  const std::string path = "PATH=" + In("exe-only") + sep + In("dat-only") + sep + sep +
                           Found(In("second")) + sep + In("first");
  EXPECT_EQ(FindIn({path}).packageDir, Found(In("second")));
}

TEST_F(PathSearch, NamesMatchWhateverTheirCaseOnDisk) {
  EXPECT_EQ(FindIn({"PATH=" + In("upper")}).packageDir, Found(In("upper")));
}

TEST_F(PathSearch, OnlyTheFirst25EntriesAreSearched) {
  std::string entries;
  // With 24 missing entries ahead of it "first" is entry 25, the last one searched; "missing25"
  // pushes it to 26 and out of reach.
  for (int n = 1; n <= 24; ++n) entries += In("missing" + std::to_string(n)) + sep;
  EXPECT_EQ(FindIn({"PATH=" + entries + In("first")}).packageDir, Found(In("first")));
  EXPECT_EQ(FindIn({"PATH=" + entries + In("missing25") + sep + In("first")}).packageDir, "");
}

TEST_F(PathSearch, UsedOnlyWhenTolvaneNamesNoDirectory) {
  const std::string path = "PATH=" + In("first");
  EXPECT_EQ(FindIn({"TOLVANE=C:\\PKG", path}).packageDir, "C:\\PKG\\");
  // NS alone sets the flag and still lets PATH be searched, and PATH may stand before TOLVANE in
  // the environment.
  const Lookup found = FindIn({path, "TOLVANE=NS"});
  EXPECT_EQ(found.packageDir, Found(In("first")));
  EXPECT_TRUE(found.noShare);
  EXPECT_EQ(FindIn({"path=" + In("first")}).packageDir, "");
}

TEST_F(PathSearch, PathSpelledInAnyCaseWhereTheHostIgnoresCase) {
  for (const char* name : {"Path=", "path=", "PATH="}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindIn({name + In("first")}, NameMatching::IgnoringCase).packageDir,
              Found(In("first")));
  }
  // PATHEXT begins with PATH, so a match on the prefix alone would wrongly find the directory.
  EXPECT_EQ(FindIn({"PATHEXT=" + In("first")}, NameMatching::IgnoringCase).packageDir, "");
}

}  // namespace
}  // namespace vigilor
