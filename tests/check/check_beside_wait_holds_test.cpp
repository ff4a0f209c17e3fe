// The set-up check beside the wait on a tree whose files another process holds: a lock on the
// sharing byte of each kind (a classic lock is never seen by its own process, so the holder is
// another one), and dosemu2's marks of the opens that keep others out, on each of the five files
// a wait reads. Both must meet the hold where the wait meets it, at the open whose mode it
// refuses, and end as the wait does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "check/beside_wait.h"
#include "support/as_other_user.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"

namespace vigilor {
namespace {

using testing::BbsFixture;
using testing::LockHolder;
using testing::LockKind;
using testing::LockStyle;
using testing::MarkHolder;
using testing::MarkPlace;

// The ways another process keeps the file. The first four become a LockHolder, classic or open
// file description, that denies reading or writing; the last three become a MarkHolder with
// dosemu2's mark parts. A row prints the value as a number, so a new one in the middle renumbers
// those after it.
enum class Hold {
  ClassicDenyRead,
  ClassicDenyWrite,
  OfdDenyRead,
  OfdDenyWrite,
  MarksReadDenyWrite,       // a node that reads and keeps writers out
  MarksReadWriteDenyRead,   // a node that updates the file and keeps readers out
  MarksCompatibilityWrite,  // an old program's open in compatibility mode, writing
};

// One file, one hold on it, and the end expected of both the check and the wait.
struct HoldRow {
  const char* file;  // under the package directory
  Hold hold;
  int exitCode;
  // "DIR" stands for the package directory, "PID" for the holder's process.
  const char* cause;
};

// GoogleTest finds this through the row's own namespace and prints it with a failing parameter.
// The hold shows as its place in the enum: a row for Tolvane.cfg with OfdDenyWrite prints
// "Tolvane.cfg 3".
std::ostream& operator<<(std::ostream& out, const HoldRow& row) {
  return out << row.file << " " << static_cast<int>(row.hold);
}

// Holds the file until it goes.
class Holder {
 public:
  // Each case fills exactly one of lock_ and marks_, and Pid() relies on that. A new Hold value
  // needs a case here that does the same.
  Holder(const std::string& path, Hold hold) {
    switch (hold) {
      case Hold::ClassicDenyRead:
        // The name given here is what the rows expect in brackets after the process number, as in
        // "process PID (holder)".
        lock_.emplace(path, LockKind::DenyRead, LockStyle::Classic, "holder");
        break;
      case Hold::ClassicDenyWrite:
        lock_.emplace(path, LockKind::DenyWrite, LockStyle::Classic, "holder");
        break;
      case Hold::OfdDenyRead:
        // An open file description lock belongs to the open file and not to a process, so the
        // system names no process for it; the OfdDenyRead rows say "no process named" and carry no
        // PID.
        lock_.emplace(path, LockKind::DenyRead, LockStyle::OpenFileDescription, "holder");
        break;
      case Hold::OfdDenyWrite:
        lock_.emplace(path, LockKind::DenyWrite, LockStyle::OpenFileDescription, "holder");
        break;
      case Hold::MarksReadDenyWrite:
        Mark(path, testing::MarkParts::ReadDenyWrite);
        break;
      case Hold::MarksReadWriteDenyRead:
        Mark(path, testing::MarkParts::ReadWriteDenyRead);
        break;
      case Hold::MarksCompatibilityWrite:
        Mark(path, {"", ".compat", ".R", ".W"});
        break;
    }
  }
  // Reads lock_ first and falls back to marks_ without a test: one of the two is set once the
  // constructor is through.
  pid_t Pid() const { return lock_ ? lock_->Pid() : marks_->Pid(); }

 private:
  void Mark(const std::string& path, const std::vector<std::string>& parts) {
    place_ = std::make_unique<MarkPlace>(MarkPlace::Kind::PerUser);
    marks_.emplace(*place_, path, parts, LOCK_SH, "holder");
  }
  std::optional<LockHolder> lock_;
  // Filled before marks_, which is built from it. Members go in reverse order of declaration, so
  // with place_ above marks_ the marks are let go while their place still stands. It stays null
  // for the lock holds.
  std::unique_ptr<MarkPlace> place_;
  std::optional<MarkHolder> marks_;
};

class CheckBesideWaitHoldsLinuxTest : public ::testing::TestWithParam<HoldRow> {};

TEST_P(CheckBesideWaitHoldsLinuxTest, BothMeetTheHoldWhereTheWaitMeetsIt) {
  const HoldRow& row = GetParam();
  BbsFixture bbs;
  // Made after the tree, whose file it needs, and destroyed before it. It has to live to the end
  // of the test body, because the hold ends with it and the row would then meet a free file.
  const Holder holder(bbs.Package().Path(row.file), row.hold);
  std::string cause = row.cause;
  // Only the first PID is replaced, by the number of the running holder: with process 4242 the
  // text reads "held by process 4242 (holder)". Causes without the word, such as the empty ones,
  // stay as they are. DIR is left in the text for the call below.
  if (const std::size_t at = cause.find("PID"); at != std::string::npos) {
    cause.replace(at, 3, std::to_string(holder.Pid()));
  }
  // The holder has already arranged the tree, so the row carries no arranging function. Node 3 is
  // the one whose configuration the table holds, at pcb/node3/pcboard.dat.
  testing::ExpectBothEndAsTheRowSays({row.file, nullptr, 3, row.exitCode, cause}, bbs,
                                     bbs.Environment());
}

// Seven holds on each of five files, 35 rows. A lock that denies writing lets both end with 0 on
// every file, and a lock that denies reading stops both. MarksReadDenyWrite ends with 70 except on
// pcb/node3/pcboard.dat, where it is no hindrance. For the other refusals the file decides the
// code: Tolvane.cfg gives 70 and the rest give 5 with a "not found" text. The status file is named
// usernet.XXX where it is looked for and usernet.xxx where it is held.
INSTANTIATE_TEST_SUITE_P(
    Holds, CheckBesideWaitHoldsLinuxTest,
    ::testing::Values(
        HoldRow{"Tolvane.opt", Hold::ClassicDenyRead, 5,
                "DIR/Tolvane.opt not found: DIR/Tolvane.opt is held by process PID (holder) with a "
                "classic write lock on the share byte"},
        HoldRow{"Tolvane.opt", Hold::ClassicDenyWrite, 0, ""},
        HoldRow{"Tolvane.opt", Hold::OfdDenyRead, 5,
                "DIR/Tolvane.opt not found: DIR/Tolvane.opt is held by an open file description "
                "write lock on the share byte (no process named)"},
        HoldRow{"Tolvane.opt", Hold::OfdDenyWrite, 0, ""},
        HoldRow{"Tolvane.opt", Hold::MarksReadDenyWrite, 70,
                "DIR/Tolvane.opt is held by process PID (holder) with dosemu2's marks .noncompat, "
                ".denyW and .R: run-time error 70"},
        HoldRow{"Tolvane.opt", Hold::MarksReadWriteDenyRead, 5,
                "DIR/Tolvane.opt not found: DIR/Tolvane.opt is held by process PID (holder) with "
                "dosemu2's marks .noncompat, .denyR, .R and .W"},
        HoldRow{"Tolvane.opt", Hold::MarksCompatibilityWrite, 5,
                "DIR/Tolvane.opt not found: DIR/Tolvane.opt is held by process PID (holder) with "
                "dosemu2's marks .compat, .R and .W"},
        HoldRow{"Tolvane.dat", Hold::ClassicDenyRead, 5,
                "DIR/Tolvane.dat not found: DIR/Tolvane.dat is held by process PID (holder) with a "
                "classic write lock on the share byte"},
        HoldRow{"Tolvane.dat", Hold::ClassicDenyWrite, 0, ""},
        HoldRow{"Tolvane.dat", Hold::OfdDenyRead, 5,
                "DIR/Tolvane.dat not found: DIR/Tolvane.dat is held by an open file description "
                "write lock on the share byte (no process named)"},
        HoldRow{"Tolvane.dat", Hold::OfdDenyWrite, 0, ""},
        HoldRow{"Tolvane.dat", Hold::MarksReadDenyWrite, 70,
                "DIR/Tolvane.dat is held by process PID (holder) with dosemu2's marks .noncompat, "
                ".denyW and .R: run-time error 70"},
        HoldRow{"Tolvane.dat", Hold::MarksReadWriteDenyRead, 5,
                "DIR/Tolvane.dat not found: DIR/Tolvane.dat is held by process PID (holder) with "
                "dosemu2's marks .noncompat, .denyR, .R and .W"},
        HoldRow{"Tolvane.dat", Hold::MarksCompatibilityWrite, 5,
                "DIR/Tolvane.dat not found: DIR/Tolvane.dat is held by process PID (holder) with "
                "dosemu2's marks .compat, .R and .W"},
        HoldRow{"Tolvane.cfg", Hold::ClassicDenyRead, 70,
                "DIR/Tolvane.cfg is held by process PID (holder) with a classic write lock on the "
                "share byte: run-time error 70"},
        HoldRow{"Tolvane.cfg", Hold::ClassicDenyWrite, 0, ""},
        HoldRow{"Tolvane.cfg", Hold::OfdDenyRead, 70,
                "DIR/Tolvane.cfg is held by an open file description write lock on the share byte "
                "(no process named): run-time error 70"},
        HoldRow{"Tolvane.cfg", Hold::OfdDenyWrite, 0, ""},
        HoldRow{"Tolvane.cfg", Hold::MarksReadDenyWrite, 70,
                "DIR/Tolvane.cfg is held by process PID (holder) with dosemu2's marks .noncompat, "
                ".denyW and .R: run-time error 70"},
        HoldRow{"Tolvane.cfg", Hold::MarksReadWriteDenyRead, 70,
                "DIR/Tolvane.cfg is held by process PID (holder) with dosemu2's marks .noncompat, "
                ".denyR, .R and .W: run-time error 70"},
        HoldRow{"Tolvane.cfg", Hold::MarksCompatibilityWrite, 70,
                "DIR/Tolvane.cfg is held by process PID (holder) with dosemu2's marks .compat, .R "
                "and .W: run-time error 70"},
        HoldRow{"pcb/node3/pcboard.dat", Hold::ClassicDenyRead, 5,
                "DIR/pcb/node3/pcboard.dat not found: DIR/pcb/node3/pcboard.dat is held by process "
                "PID (holder) with a classic write lock on the share byte"},
        HoldRow{"pcb/node3/pcboard.dat", Hold::ClassicDenyWrite, 0, ""},
        HoldRow{"pcb/node3/pcboard.dat", Hold::OfdDenyRead, 5,
                "DIR/pcb/node3/pcboard.dat not found: DIR/pcb/node3/pcboard.dat is held by an open "
                "file description write lock on the share byte (no process named)"},
        HoldRow{"pcb/node3/pcboard.dat", Hold::OfdDenyWrite, 0, ""},
        HoldRow{"pcb/node3/pcboard.dat", Hold::MarksReadDenyWrite, 0, ""},
        HoldRow{"pcb/node3/pcboard.dat", Hold::MarksReadWriteDenyRead, 5,
                "DIR/pcb/node3/pcboard.dat not found: DIR/pcb/node3/pcboard.dat is held by process "
                "PID (holder) with dosemu2's marks .noncompat, .denyR, .R and .W"},
        HoldRow{"pcb/node3/pcboard.dat", Hold::MarksCompatibilityWrite, 5,
                "DIR/pcb/node3/pcboard.dat not found: DIR/pcb/node3/pcboard.dat is held by process "
                "PID (holder) with dosemu2's marks .compat, .R and .W"},
        HoldRow{"pcb/usernet.xxx", Hold::ClassicDenyRead, 5,
                "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is held by process PID "
                "(holder) with a classic write lock on the share byte"},
        HoldRow{"pcb/usernet.xxx", Hold::ClassicDenyWrite, 0, ""},
        HoldRow{"pcb/usernet.xxx", Hold::OfdDenyRead, 5,
                "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is held by an open file "
                "description write lock on the share byte (no process named)"},
        HoldRow{"pcb/usernet.xxx", Hold::OfdDenyWrite, 0, ""},
        HoldRow{"pcb/usernet.xxx", Hold::MarksReadDenyWrite, 70,
                "DIR/pcb/usernet.xxx is held by process PID (holder) with dosemu2's marks "
                ".noncompat, .denyW and .R: run-time error 70"},
        HoldRow{"pcb/usernet.xxx", Hold::MarksReadWriteDenyRead, 5,
                "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is held by process PID "
                "(holder) with dosemu2's marks .noncompat, .denyR, .R and .W"},
        HoldRow{"pcb/usernet.xxx", Hold::MarksCompatibilityWrite, 5,
                "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is held by process PID "
                "(holder) with dosemu2's marks .compat, .R and .W"}));

// A status file that only its owner may read, and the check and the wait run by another user:
// the file is there, and both say why it cannot be read.
TEST(CheckBesideWaitAsAnotherUserTest, AFileOnlyItsOwnerMayReadIsNamedWithTheRefusal) {
  // Changing to another user takes root's rights, and GTEST_SKIP leaves the test body at once, so
  // nothing below runs without them.
  if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
  BbsFixture bbs;
  // The other user must get through the package directory; were it closed to them, the refusal
  // would come there and not at the status file.
  ASSERT_EQ(chmod(bbs.Package().Dir().c_str(), 0755), 0);
  // Mode 0 gives no one a permission bit. Root reads past that, which is why the check and the
  // wait have to run as someone else to meet EACCES.
  ASSERT_EQ(chmod(bbs.Status().Path().c_str(), 0), 0);
  const std::string cause = testing::WithDir(
      "DIR/pcb/usernet.XXX not found: open DIR/pcb/usernet.xxx: Permission denied (EACCES)",
      bbs.Package().Dir());
  // Run in a child: nothing may leave it but its answer.
  EXPECT_TRUE(testing::AsOtherUser([&] {
    try {
      const testing::SideBySide result = testing::CheckBesideWait(bbs, bbs.Environment(), 3);
      // The child gives back a single yes or no, so both exit codes and both causes are folded
      // into it: one mismatch on either side makes it false.
      return result.check.exitCode == 5 && result.wait.exitCode == 5 &&
             testing::Says(result.check.cause, cause) && testing::Says(result.wait.cause, cause);
    } catch (...) {
      return false;
    }
  }));
}

}  // namespace
}  // namespace vigilor
