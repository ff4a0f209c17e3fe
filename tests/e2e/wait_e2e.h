// Shared pieces of the end-to-end wait tests: the built program against a fixture BBS tree
// whose node-status file the node simulator changes while the program waits, in plain mode
// (standard output a pipe) or in a tmux pane of 80 x 25.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/run_binary.h"
#include "support/tmux_pane.h"

namespace vigilor::testing {

inline const std::string NodeSimulator = std::string(VIGILOR_TOOLS_DIR) + "/node_simulator";

// A text centred in 80 columns as the plain-mode screen shows it: trailing blanks cut.
inline std::string CentredLine(const std::string& text) {
  return std::string((80 - text.size()) / 2, ' ') + text;
}

// The node simulator, running a timed script in the background on the fixture's status file.
inline RunOptions SimulatorRun(const BbsFixture& bbs, std::vector<std::string> steps) {
  RunOptions options;
  options.program = NodeSimulator;
  options.arguments = {bbs.Package().Dir() + "/pcb/usernet.xxx"};
  options.arguments.insert(options.arguments.end(), steps.begin(), steps.end());
  return options;
}

// The built program, plain mode, on the fixture's package.
inline RunOptions WaitRun(const BbsFixture& bbs, const std::string& command) {
  RunOptions options = VigilorRun({command}, bbs.Environment(), bbs.Package().Dir());
  options.timeoutSeconds = 60;
  return options;
}

}  // namespace vigilor::testing
