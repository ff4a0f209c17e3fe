// A sharing conflict that ends a wait: the BBS puts a new node-status file in place of the
// open one while a node holds it with deny read, so every fresh open conflicts. Real files
// and a real lock from a second process; the fake clock runs the 40 retries at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "nodewait/node_wait.h"
#include "nodewait/wait_harness.h"
#include "support/bbs_fixture.h"
#include "support/lock_holder.h"

namespace vigilor::testing {
namespace {

TEST(WaitConflictTest, FortyFailedRetriesDuringTheWaitSayWhyOnTheFinalScreen) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  WaitHarness run(bbs.Environment());
  std::unique_ptr<LockHolder> lock;
  run.host.ScheduleAction(run.AtStep(3.5), [&] {
    NodeStatusFile fresh(bbs.Package().Path("pcb/usernet.new"), 10, 128);
    fresh.SetNode(1, true, 'E');
    lock = std::make_unique<LockHolder>(fresh.Path(), LockKind::DenyRead);
    std::filesystem::rename(fresh.Path(), bbs.Status().Path());
  });
  EXPECT_EQ(run.WaitDown(1, 600), 70);
  EXPECT_EQ(RowText(run.Screen(), 23),
            std::string(27, ' ') + "Tried 40 Times.  Aborting." + std::string(27, ' '));
  EXPECT_EQ(RowAttributes(run.Screen(), 23).substr(0, 2), "0F");
}

}  // namespace
}  // namespace vigilor::testing
