#include "dos/host_errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#if defined(_WIN32)
#include <winerror.h>
#else
#include <cerrno>
#endif

#include "support/temp_tree.h"

namespace vigilor {
namespace {

struct Case {
  HostCall call;
  int error;
  int number;
};

// One table for every call: the same code can mean another error by the call it came from.
TEST(HostErrorsTest, ACodeIsTheNumberOfItsCall) {
#if defined(_WIN32)
  const Case cases[] = {
      {HostCall::Open, ERROR_ACCESS_DENIED, 75},
      {HostCall::Open, ERROR_SHARING_VIOLATION, 70},
      {HostCall::Read, ERROR_LOCK_VIOLATION, 70},
      {HostCall::Open, ERROR_FILE_NOT_FOUND, 53},
      {HostCall::Open, ERROR_PATH_NOT_FOUND, 76},
      {HostCall::Write, ERROR_DISK_FULL, 61},
      {HostCall::Open, ERROR_FILENAME_EXCED_RANGE, 64},
      {HostCall::Open, 99999, 75},
      {HostCall::Read, 99999, 57},
  };
#else
  const Case cases[] = {
      // From an open EACCES is a denied access; from a read or write of an open file another
      // program's lock refusing it, a conflict.
      {HostCall::Open, EACCES, 75},
      {HostCall::Read, EACCES, 70},
      {HostCall::Write, EAGAIN, 70},
      {HostCall::Lock, EAGAIN, 70},
      {HostCall::Open, EBUSY, 70},
      {HostCall::Open, ENOENT, 53},
      {HostCall::Stat, ENOENT, 76},
      {HostCall::Open, ENOTDIR, 76},
      {HostCall::Open, EMFILE, 67},
      {HostCall::Write, ENOSPC, 61},
      {HostCall::Read, EIO, 57},
      {HostCall::Open, ENXIO, 68},
      // A listing's error is the number an open of the same name gets.
      {HostCall::List, ENAMETOOLONG, 64},
      {HostCall::Open, ENAMETOOLONG, 64},
      {HostCall::List, EACCES, 75},
      {HostCall::List, ENOMEM, 7},
      // A code no row names: an open's refused access, any other call's device error.
      {HostCall::Open, EDOM, 75},
      {HostCall::Truncate, EDOM, 75},
      {HostCall::List, EDOM, 57},
      {HostCall::ShareTest, EDOM, 57},
  };
#endif
  for (const Case& c : cases) {
    const HostCause cause{c.call, "/p", c.error, HostFinding::None, {}};
    EXPECT_EQ(ErrorNumberOf(cause), c.number) << CallName(c.call) << " " << c.error;
  }
}

// A missing file is 53 only where the open would not have created it and its directory is
// there; every other missing name is 76.
TEST(HostErrorsTest, AMissingFileIsFileNotFoundOnlyWhereItsDirectoryIsThere) {
  // Another call's missing name is as its code says, whatever the context.
#if defined(_WIN32)
  const long missing = ERROR_FILE_NOT_FOUND;
  const int missingOnStat = 53;
#else
  const long missing = ENOENT;
  const int missingOnStat = 76;
#endif
  const testing::TempTree tree;
  const std::string inTree = tree.Path("NODE3.DAT");
  const std::string belowMissing = tree.Path("GONE/NODE3.DAT");
  struct OpenCase {
    HostCall call;
    std::string path;
    std::optional<OpenContext> open;
    int number;
  };
  const OpenCase cases[] = {
      {HostCall::Open, inTree, OpenContext{}, 53},
      {HostCall::Open, inTree, OpenContext{.createsMissing = true}, 76},
      {HostCall::Open, belowMissing, OpenContext{}, 76},
      {HostCall::Open, belowMissing, std::nullopt, 53},  // no open's context: the code alone
      {HostCall::Stat, inTree, OpenContext{}, missingOnStat},
  };
  for (const OpenCase& c : cases) {
    EXPECT_EQ(ErrorNumberOf({c.call, c.path, missing, HostFinding::None, {}}, c.open), c.number)
        << CallName(c.call) << " " << c.path << " " << c.open.has_value();
  }
}

TEST(HostErrorsTest, AFindingIsTheNumberOfWhatWasFound) {
  const std::pair<HostFinding, int> cases[] = {
      {HostFinding::SymbolicLink, 75}, {HostFinding::Directory, 75},     {HostFinding::Fifo, 75},
      {HostFinding::Device, 75},       {HostFinding::HeldByAnother, 70}, {HostFinding::NotOpen, 52},
  };
  for (const auto& [finding, number] : cases) {
    EXPECT_EQ(ErrorNumberOf({HostCall::Read, "/p", 0, finding, {}}), number)
        << static_cast<int>(finding);
  }
  const std::pair<DosFinding::Kind, int> ownCases[] = {
      {DosFinding::Kind::ReadByThisRun, 75},
      {DosFinding::Kind::EndsBeforeLine, 62},
      {DosFinding::Kind::UnmappedDrive, 76},
  };
  for (const auto& [kind, number] : ownCases) {
    EXPECT_EQ(ErrorNumberOf(DosFinding{kind, "/p", {}}), number) << static_cast<int>(kind);
  }
}

// The program's own findings read as the host's causes do.
TEST(HostErrorsTest, AFindingOfTheProgramsOwnReadsAsAHostToolSaysIt) {
  EXPECT_EQ(CauseText(DosFinding{DosFinding::Kind::EndsBeforeLine, "/n/PCBOARD.DAT", "99"}),
            "/n/PCBOARD.DAT ends after line 99");
  EXPECT_EQ(CauseText(DosFinding{DosFinding::Kind::UnmappedDrive, "E:\\PCB\\USERNET.XXX",
                                 "TOLVANE_DRIVES=C=/srv/dos/c"}),
            "E:\\PCB\\USERNET.XXX: drive E: is not mapped (TOLVANE_DRIVES=C=/srv/dos/c)");
}

TEST(HostErrorsTest, TheRunTimeErrorCarriesItsCause) {
  const HostCause cause{
      HostCall::Open, "/srv/c/PCB/NODE3/TOLVANE.ERR", 0, HostFinding::SymbolicLink, {}};
  const RunTimeError error = RunTimeErrorOf(cause);
  EXPECT_EQ(error.ErrorNumber(), 75);
  ASSERT_TRUE(error.Cause().has_value());
  EXPECT_EQ(CauseText(*error.Cause()), "/srv/c/PCB/NODE3/TOLVANE.ERR is a symbolic link");
}

}  // namespace
}  // namespace vigilor
