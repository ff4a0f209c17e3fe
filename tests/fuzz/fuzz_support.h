// What the fuzz targets share: the input cut into lines, one package and BBS tree per process,
// and program runs in-process on the fake host, where any exit code or run-time error is a
// proper ending and only a crash, a sanitizer report, a hang or a broken check is a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/package_text_file.h"
#include "control/main_sequence.h"
#include "dos/run_time_error.h"
#include "support/bbs_fixture.h"
#include "support/fake_program.h"
#include "support/package_fixture.h"

namespace vigilor::fuzzing {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The pieces between line feeds, at most maxPieces: the last one holds the rest.
inline std::vector<std::string> Lines(std::string_view text, std::size_t maxPieces) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < maxPieces) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.emplace_back(text);
  return pieces;
}

// A property the target checks does not hold: stop with the input kept as a crash.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

// Ten configured nodes in C:\PCB\NODE<n>, each PCBOARD.DAT naming the shared status file
// C:\PCB\USERNET (TOLVANE_DRIVES maps C to the tree's root). Nodes 1-5 are up, 6-10 down.
// A target rewrites one file with its input before every run and leaves the others alone.
class FuzzTree {
 public:
  static constexpr int Nodes = 10;
  static constexpr const char* StatusFile = "pcb/usernet.xxx";

  static FuzzTree& Get() {
    static FuzzTree tree;
    return tree;
  }

  std::string Root() const { return package_.Dir(); }
  std::vector<std::string> Environment() const {
    return {"TOLVANE=" + Root(), "TOLVANE_DRIVES=C=" + Root()};
  }
  void Write(const std::string& name, std::string_view bytes) const {
    package_.WriteFile(name, std::string(bytes));
  }
  std::string Read(const std::string& name) const { return package_.ReadFile(name); }
  // A file the program must never write still holds what the target put there.
  void ExpectUnchanged(const std::string& name, std::string_view bytes) const {
    if (Read(name) != bytes) Finding("the program wrote a file it only reads");
  }
  // Every file of the BBS (the PCBOARD.DATs and the status file) and of the package but the one
  // under test still holds what the tree was made with.
  void ExpectOthersUnchanged(const std::string& tested) const {
    for (const auto& [name, bytes] : made_) {
      if (name != tested) ExpectUnchanged(name, bytes);
    }
  }

 private:
  FuzzTree() : status_(package_.Path(StatusFile), Nodes, 128) {
    std::vector<std::string> nodeDirs;
    for (int node = 1; node <= Nodes; ++node) {
      nodeDirs.push_back("C:\\PCB\\NODE" + std::to_string(node));
      package_.WriteFile("pcb/node" + std::to_string(node) + "/pcboard.dat",
                         testing::BbsConfigText("C:\\PCB\\USERNET"));
      status_.SetNode(node, node <= 5, node <= 5 ? ' ' : '\0');
    }
    package_.WriteConfiguredPackage({}, nodeDirs);
    package_.WriteExe();
    // The runs work in drive C's root, as a node would: names without a drive, and the error
    // log of a run that has no node directory yet, stay inside the tree.
    std::filesystem::current_path(package_.Dir());
    for (const char* name : {"Tolvane.opt", "Tolvane.cfg", "Tolvane.dat", StatusFile}) {
      made_.emplace_back(name, Read(name));
    }
    for (int node = 1; node <= Nodes; ++node) {
      const std::string name = "pcb/node" + std::to_string(node) + "/pcboard.dat";
      made_.emplace_back(name, Read(name));
    }
  }

  testing::PackageFixture package_;
  testing::NodeStatusFile status_;
  std::vector<std::pair<std::string, std::string>> made_;
};

// One program on the fake host, its windows and mouse set up as start-up leaves them.
class FuzzProgram : public testing::FakeProgram {
 public:
  explicit FuzzProgram(std::vector<std::string> environment,
                       std::vector<std::string> arguments = {})
      : testing::FakeProgram(std::move(environment), std::move(arguments)) {
    state.mouse.ResetMouse();
    state.windows.InitWindows();
  }

  // Runs an operation to its end: it may return, end the program or raise a run-time error.
  template <class Operation>
  void Run(Operation&& operation) {
    try {
      operation();
    } catch (const ProgramExit&) {
    } catch (const RunTimeError&) {
    }
  }
};

// The whole program, as main runs it, with the tree's environment and the arguments.
inline void RunWholeProgram(std::vector<std::string> arguments) {
  testing::FakeProgram program(FuzzTree::Get().Environment(), std::move(arguments));
  RunProgram(program.state);
}

// The file of the tree holds the input; the whole program runs once for each command line, and
// the file must still hold the input afterwards.
inline void RunOnFile(const std::string& name, std::string_view bytes,
                      std::initializer_list<std::vector<std::string>> commandLines) {
  const FuzzTree& tree = FuzzTree::Get();
  tree.Write(name, bytes);
  for (const auto& arguments : commandLines) RunWholeProgram(arguments);
  tree.ExpectUnchanged(name, bytes);
  tree.ExpectOthersUnchanged(name);
}

}  // namespace vigilor::fuzzing
