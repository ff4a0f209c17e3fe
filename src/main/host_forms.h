// The host's own forms of the command line (--help, --version, --check NODE), answered before
// the console is taken, so that none of them draws or takes the terminal.
#pragma once

#include <optional>

namespace vigilor {

// The exit code of the form the program's words make, once its text is written to standard
// output or standard error; none when the words are a command tail for the program itself.
std::optional<int> AnswerHostForm(int argc, char** argv);

}  // namespace vigilor
