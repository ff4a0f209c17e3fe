// DOS names on the Windows host: the system's own paths, UNC names included, with no DOS
// length limit; a name past the system's own limit is handed over in the "\\?\" form.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos_path.h"

namespace vigilor {
namespace {

TEST(WindowsDosPathTest, UncNamesAreHostPathsJoinedWithABackslash) {
  const struct {
    const char* name;
    bool hostPath;
    char separator;
  } cases[] = {
      {"\\\\server\\share\\TOLVANE", true, '\\'},
      {"\\\\?\\C:\\TOLVANE", true, '\\'},
      {"/srv/tolvane", true, '/'},
      {"C:\\TOLVANE", false, 0},
      {"\\TOLVANE", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsHostPath(c.name), c.hostPath);
    if (c.hostPath) {
      EXPECT_EQ(HostPathSeparator(c.name), c.separator);
    }
    EXPECT_EQ(TestedNamePart(std::string(c.name) + std::string(100, 'x')).size(),
              std::string(c.name).size() + 100);
  }
}

TEST(WindowsDosPathTest, ANameOverTheSystemLimitIsGivenInItsLongForm) {
  const std::string directories = "\\" + std::string(100, 'a') + "/" + std::string(100, 'b') +
                                  "\\" + std::string(100, 'c') + "\\FILE.DAT";
  const Environment environment({});
  EXPECT_EQ(ToHostPath("C:\\SHORT\\FILE.DAT", environment).path, "C:\\SHORT\\FILE.DAT");
  // Made absolute with one kind of separator, since the long form is taken as it stands.
  const std::string longForm = "\\\\?\\C:\\" + std::string(100, 'a') + "\\" +
                               std::string(100, 'b') + "\\" + std::string(100, 'c') + "\\FILE.DAT";
  EXPECT_EQ(ToHostPath("C:" + directories, environment).path, longForm);
  EXPECT_EQ(ToHostPath("\\\\server\\share" + directories, environment).path,
            "\\\\?\\UNC\\server\\share" + longForm.substr(6));
  EXPECT_EQ(ToHostPath(longForm, environment).path, longForm);
}

}  // namespace
}  // namespace vigilor
