// Where the host's opens look for dosemu2's marks (the machine's /tmp unless a test says
// otherwise), for the in-process tests and benchmarks that make marks in a tree of their own.
// The one way into the Linux half's marks code from outside the host's own tests.
#pragma once

#include <string>

namespace vigilor::testing {

// Returns the root it replaces.
std::string UseMarksRoot(std::string root);

}  // namespace vigilor::testing
