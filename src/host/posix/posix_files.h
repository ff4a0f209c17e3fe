// What the POSIX host's files share with its member's sharing code and with the case-blind
// lookup of names: one table of errno values, whichever call met the error.
#pragma once

namespace vigilor::posix {

// Raises the run-time error that errno error stands for, otherwise the given one.
[[noreturn]] void RaiseForErrno(int error, int otherwise);

}  // namespace vigilor::posix
