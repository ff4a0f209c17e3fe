// Shared pieces of the end-to-end wait tests: the built program against a fixture BBS tree
// whose node-status file the test changes while the program waits (support/change_later.h), in
// plain mode (standard output a pipe) or in a tmux pane of 80 x 25.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/run_binary.h"
#include "support/since_masked.h"
#include "support/tmux_pane.h"

namespace vigilor::testing {

// The node simulator, a tool of its own with its own tests.
inline const std::string NodeSimulator = std::string(VIGILOR_TOOLS_DIR) + "/node_simulator";

// A text centred in 80 columns as the plain-mode screen shows it: trailing blanks cut.
inline std::string CentredLine(const std::string& text) {
  return std::string((80 - text.size()) / 2, ' ') + text;
}

// The built program, plain mode, on the fixture's package.
inline RunOptions WaitRun(const BbsFixture& bbs, const std::string& command) {
  RunOptions options = VigilorRun({command}, bbs.Environment(), bbs.Package().Dir());
  options.timeoutSeconds = 60;
  return options;
}

}  // namespace vigilor::testing
