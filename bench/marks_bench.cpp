// What the marks of dosemu2 cost an open. 1000 held marks of 200 other files (five parts of an
// open each, held by a second process as dosemu2 holds them) and the four marks of a node that
// holds the opened file deny write; the program's open of that file for reading, as Tolvane.cfg
// is opened, looks at them all. Then 40,000 shared flocks that have nothing to do with the
// marks, held by helper processes, as on a machine whose other programs lock a lot: an open of
// a file that no mark names must cost what it cost without them, and an open of the file the
// node holds costs what the kernel takes to write out /proc/locks. Reports the median and the
// slowest of 500 opens (of 3 where a read of /proc/locks is slow), and exits 1 when an open with
// the 1000 marks takes 5 ms or more at the median, or when the 40,000 flocks make an open of an
// unmarked file more than 10 % slower.
//
// While the 40,000 flocks are held, every program on the machine that reads /proc/locks is
// slowed as much: run it where that harms no one.
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "support/holding_process.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace {

using Clock = std::chrono::steady_clock;
using vigilor::testing::HoldingProcess;
using vigilor::testing::MarkHolder;
using vigilor::testing::MarkPlace;
namespace MarkParts = vigilor::testing::MarkParts;

constexpr int Opens = 500;
constexpr int SlowOpens = 3;
constexpr int OtherFiles = 200;
constexpr int DefaultUnrelatedFlocks = 40000;
constexpr double TargetMilliseconds = 5.0;
constexpr double UnrelatedFlocksTarget = 1.10;

struct Timing {
  double median;
  double slowest;
};

Timing TimeOpens(vigilor::FileChannels& files, const std::string& name, int opens) {
  std::vector<double> milliseconds;
  for (int i = 0; i < opens; ++i) {
    const auto start = Clock::now();
    files.OpenFile(name, 1, 87, vigilor::FileModes::RandomReadShared);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    files.CloseFile(1);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  return {milliseconds[milliseconds.size() / 2], milliseconds.back()};
}

// Shared flocks on one file, each through an open of its own, spread over as many processes as
// their limit on open files asks for.
std::vector<std::unique_ptr<HoldingProcess>> HoldFlocks(const std::string& file, int count) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  constexpr rlim_t Spare = 64;  // the descriptors a process has besides its flocks
  const int perProcess = static_cast<int>(std::min<rlim_t>(limit.rlim_max, 10000 + Spare) - Spare);
  std::vector<std::unique_ptr<HoldingProcess>> holders;
  for (int held = 0; held < count; held += perProcess) {
    const int these = std::min(perProcess, count - held);
    holders.push_back(std::make_unique<HoldingProcess>(
        [&file, these] {
          rlimit own{};
          getrlimit(RLIMIT_NOFILE, &own);
          own.rlim_cur = own.rlim_max;
          setrlimit(RLIMIT_NOFILE, &own);
          for (int i = 0; i < these; ++i) {
            const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0 || flock(descriptor, LOCK_SH) != 0) return false;
          }
          return true;
        },
        [] {}, std::to_string(these) + " flocks"));
  }
  return holders;
}

void Report(const char* what, const Timing& timing) {
  std::printf("  %-44s %9.3f ms %9.3f ms\n", what, timing.median, timing.slowest);
}

}  // namespace

int RunBench(int unrelatedFlocks) {
  vigilor::testing::TempTree tree;
  const std::string name = tree.Write("Tolvane.cfg", std::string(std::size_t{87} * 10, 'x'));
  const vigilor::Environment environment{{}};
  vigilor::FileChannels files(environment);
  const Timing bare = TimeOpens(files, name, Opens);

  std::vector<std::string> others;
  for (int i = 0; i < OtherFiles; ++i) {
    others.push_back(tree.Write("node" + std::to_string(i) + "/USERNET.XXX", "status"));
  }
  MarkPlace place(MarkPlace::Kind::PerUser);
  const MarkHolder otherOpens(place, others, MarkParts::ReadWriteDenyRead);
  const Timing unmarked = TimeOpens(files, name, Opens);
  auto node = std::make_unique<MarkHolder>(place, name, MarkParts::ReadDenyWrite);
  const std::size_t marks = otherOpens.Marks().size() + node->Marks().size();
  const Timing marked = TimeOpens(files, name, Opens);

  auto flocks = HoldFlocks(tree.Write("unrelated", ""), unrelatedFlocks);
  const Timing markedAmongFlocks = TimeOpens(files, name, SlowOpens);
  node.reset();
  const Timing unmarkedAmongFlocks = TimeOpens(files, name, Opens);
  flocks.clear();
  // Measured again once they are gone: on a busy machine the opens' cost drifts, and the
  // flocks are weighed against the mean of the runs before and after.
  const Timing unmarkedAfter = TimeOpens(files, name, Opens);

  std::printf("open for reading, %d times                         median     slowest\n", Opens);
  Report("no marks", bare);
  Report("1000 marks of other files", unmarked);
  Report((std::to_string(marks) + " held marks, four of them the file's").c_str(), marked);
  const std::string flocksText = std::to_string(unrelatedFlocks) + " flocks";
  Report(("1000 marks of other files, " + flocksText).c_str(), unmarkedAmongFlocks);
  Report("1000 marks of other files, the flocks gone", unmarkedAfter);
  Report(("the file's held marks, " + flocksText + " (" + std::to_string(SlowOpens) + " opens)")
             .c_str(),
         markedAmongFlocks);
  const bool met = marked.median < TargetMilliseconds;
  const double ratio = unmarkedAmongFlocks.median / ((unmarked.median + unmarkedAfter.median) / 2);
  const bool unaffected = ratio <= UnrelatedFlocksTarget;
  std::printf("target: under %.0f ms with the marks: %s\n", TargetMilliseconds,
              met ? "met" : "MISSED");
  std::printf("target: %d unrelated flocks at most 10 %% slower: %+.1f %% %s\n", unrelatedFlocks,
              (ratio - 1) * 100, unaffected ? "met" : "MISSED");
  return met && unaffected ? 0 : 1;
}

// The number of unrelated flocks may be given (a smaller one harms other programs less).
int main(int argc, char** argv) {
  try {
    return RunBench(argc > 1 ? std::stoi(argv[1]) : DefaultUnrelatedFlocks);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "marks_bench: %s\n", error.what());
    return 2;
  }
}
