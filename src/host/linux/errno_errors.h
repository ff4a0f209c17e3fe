// The run-time error that a host error number stands for: one table, whichever call met it
// (an open, a read, a directory listing), so that the same cause is the same error.
#pragma once

namespace vigilor::posix {

// The error number that the table gives error, otherwise the given one.
int RunTimeErrorOf(int error, int otherwise);
// Raises that error.
[[noreturn]] void RaiseForErrno(int error, int otherwise);

}  // namespace vigilor::posix
