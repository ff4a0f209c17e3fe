// The exit codes the program ends with, by what they mean to the batch file that ran it. A
// run-time error that ends the run ends it with its own number (ErrorNumbers).
#pragma once

namespace vigilor::ExitCodes {

inline constexpr int NodeReached = 0;  // the node is in the state waited for
inline constexpr int Answered = 0;     // --help, --version, or a check that found no fault
// The run could not wait: the usage window, a node out of range, a file missing or damaged,
// no file sharing.
inline constexpr int Usage = 5;
inline constexpr int FileMissing = 5;
inline constexpr int NoFileSharing = 5;
inline constexpr int NotConfigured = 10;
inline constexpr int TimeLimit = 10;
inline constexpr int UserAbort = 15;
// The text of --help, --version or --check could not be written (a full disk, a closed
// output): the I/O error of the system's exit-code conventions (EX_IOERR), which no run-time
// error number is, so no verdict of the check can be taken for it.
inline constexpr int OutputFailed = 74;

}  // namespace vigilor::ExitCodes
