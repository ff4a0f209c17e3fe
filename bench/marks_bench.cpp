// What the marks of dosemu2 cost an open. 1000 held marks of 200 other files (five parts of an
// open each, held by a second process as dosemu2 holds them) and the four marks of a node that
// holds the opened file deny write; the program's open of that file for reading, as Tolvane.cfg
// is opened, looks at them all. Reports the median and the slowest of 500 opens, with no marks
// and with the 1000, and exits 1 when an open with the marks takes 5 ms or more at the median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace {

using Clock = std::chrono::steady_clock;
using vigilor::testing::MarkHolder;
using vigilor::testing::MarkPlace;
namespace MarkParts = vigilor::testing::MarkParts;

constexpr int Opens = 500;
constexpr int OtherFiles = 200;
constexpr double TargetMilliseconds = 5.0;

struct Timing {
  double median;
  double slowest;
};

Timing TimeOpens(vigilor::FileChannels& files, const std::string& name) {
  std::vector<double> milliseconds;
  for (int i = 0; i < Opens; ++i) {
    const auto start = Clock::now();
    files.OpenFile(name, 1, 87, vigilor::FileModes::RandomReadShared);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    files.CloseFile(1);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  return {milliseconds[milliseconds.size() / 2], milliseconds.back()};
}

}  // namespace

int RunBench() {
  vigilor::testing::TempTree tree;
  const std::string name = tree.Write("Tolvane.cfg", std::string(std::size_t{87} * 10, 'x'));
  const vigilor::Environment environment{{}};
  vigilor::FileChannels files(environment);
  const Timing bare = TimeOpens(files, name);

  std::vector<std::string> others;
  for (int i = 0; i < OtherFiles; ++i) {
    others.push_back(tree.Write("node" + std::to_string(i) + "/USERNET.XXX", "status"));
  }
  MarkPlace place(MarkPlace::Kind::PerUser);
  const MarkHolder otherOpens(place, others, MarkParts::ReadWriteDenyRead);
  const MarkHolder node(place, name, MarkParts::ReadDenyWrite);
  const std::size_t marks = otherOpens.Marks().size() + node.Marks().size();
  const Timing marked = TimeOpens(files, name);

  std::printf("open for reading, %d times      median     slowest\n", Opens);
  std::printf("  no marks                  %7.3f ms  %7.3f ms\n", bare.median, bare.slowest);
  std::printf("  %zu held marks          %7.3f ms  %7.3f ms\n", marks, marked.median,
              marked.slowest);
  const bool met = marked.median < TargetMilliseconds;
  std::printf("target: under %.0f ms with the marks: %s\n", TargetMilliseconds,
              met ? "met" : "MISSED");
  return met ? 0 : 1;
}

int main() {
  try {
    return RunBench();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "marks_bench: %s\n", error.what());
    return 2;
  }
}
