// The set-up check and the wait side by side on one tree: the check's verdict, then a whole run
// of the program (its own entry, on the fake host and clock) waiting for the node to go down.
// A row says the exit code and a part of the cause that both must give: the check's verdict
// line, and the wait's lines on standard error or its final screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/setup_check.h"
#include "control/main_sequence.h"
#include "support/bbs_fixture.h"
#include "support/fake_program.h"
#include "support/sanitizers.h"
#include "support/screen_text.h"

namespace vigilor::testing {

struct Ending {
  int exitCode = 0;
  std::string cause;
};

// "DIR" in a row's text stands for the package directory.
inline std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at = 0; (at = text.find("DIR", at)) != std::string::npos; at += dir.size()) {
    text.replace(at, 3, dir);
  }
  return text;
}

struct TreeRow {
  const char* name;
  std::function<void(BbsFixture&, std::vector<std::string>&)> arrange;
  int node = 3;
  int exitCode = 0;
  // A part of the check's verdict and of what the wait says ("[...]" stands for any text); empty
  // where the wait says nothing but its exit code.
  std::string cause;
  BbsSettings settings{};
  // No descriptor free while both run: every open fails with too many open files.
  bool noFreeDescriptor = false;
};

inline std::ostream& operator<<(std::ostream& out, const TreeRow& row) {
  return out << row.name;
}

struct SideBySide {
  Ending check;
  std::vector<std::string> report;
  Ending wait;
};

// The check first: the wait may create Tolvane.cfg or write its log.
// While it lives, the process may open no more descriptors than it has open now.
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = dup(0);
    close(lowestFree);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
  NoFreeDescriptor(const NoFreeDescriptor&) = delete;
  NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

 private:
  struct rlimit saved_ {};
};

// Every entry of the tree: a file's bytes and time, a link's target, any other kind by its
// type, so that a file or link made, changed or removed shows. Links are not followed.
inline std::map<std::string, std::string> EntriesOf(const BbsFixture& bbs) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  const fs::path root = bbs.Package().Dir();
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(root, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const fs::path& path = entry->path();
    const fs::file_status status = fs::symlink_status(path, error);
    std::string& seen = entries[path.lexically_relative(root).string()];
    if (fs::is_symlink(status)) {
      seen = "-> " + fs::read_symlink(path, error).string();
    } else if (fs::is_regular_file(status)) {
      const auto time = fs::last_write_time(path, error).time_since_epoch().count();
      std::ifstream file(path, std::ios::binary);
      seen.assign(std::istreambuf_iterator<char>(file), {});
      seen += (file.bad() ? "@unreadable@" : "@") + std::to_string(time);
    } else {
      seen = "type " + std::to_string(static_cast<int>(status.type()));
    }
  }
  return entries;
}

// The check writes nothing: every file of the tree keeps its bytes and its time.
inline SideBySide CheckBesideWait(const BbsFixture& bbs,
                                  const std::vector<std::string>& environment, int node,
                                  bool noFreeDescriptor = false) {
  SideBySide result;
  FakeProgram program(environment, {"/WaitDown:" + std::to_string(node) + ":100"});
  const std::map<std::string, std::string> before = EntriesOf(bbs);
  std::optional<NoFreeDescriptor> limit;
  if (noFreeDescriptor) limit.emplace();
  const SetupReport report =
      CheckSetUp(program.services.environment, static_cast<std::int16_t>(node));
  limit.reset();
  EXPECT_EQ(EntriesOf(bbs), before) << "the check changed the tree";
  if (noFreeDescriptor) limit.emplace();
  result.report = report.lines;
  result.check = {report.exitCode, report.lines.empty() ? "" : report.lines.back()};
  const ProgramEnd outcome = RunProgram(program.state);
  std::string said = outcome.diagnostic;
  for (const std::string& row : ScreenRowsText(program.Screen())) said += "\n" + row;
  result.wait = {outcome.exitCode, said};
  return result;
}

inline std::string ReportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// True when text holds the parts of cause between its "[...]" in their order.
inline bool Says(const std::string& text, const std::string& cause) {
  std::size_t at = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = cause.find("[...]", start);
    const std::string part = cause.substr(start, end == std::string::npos ? end : end - start);
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
    if (end == std::string::npos) return true;
    start = end + 5;
  }
}

// Both must end as the row says.
inline void ExpectBothEndAsTheRowSays(const TreeRow& row, const BbsFixture& bbs,
                                      const std::vector<std::string>& environment) {
  if (row.noFreeDescriptor && BuiltWithSanitizers) GTEST_SKIP() << NoFreeDescriptorsUnderSanitizers;
  const SideBySide result = CheckBesideWait(bbs, environment, row.node, row.noFreeDescriptor);
  const std::string cause = WithDir(row.cause, bbs.Package().Dir());
  EXPECT_EQ(result.check.exitCode, row.exitCode) << ReportText(result.report);
  EXPECT_EQ(result.wait.exitCode, row.exitCode) << result.wait.cause;
  EXPECT_TRUE(result.check.cause.starts_with("verdict: exit " + std::to_string(row.exitCode)))
      << result.check.cause;
  EXPECT_TRUE(Says(result.check.cause, cause)) << cause << "\n" << ReportText(result.report);
  EXPECT_TRUE(Says(result.wait.cause, cause)) << cause << "\n" << result.wait.cause;
}

}  // namespace vigilor::testing
