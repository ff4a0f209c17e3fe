// The one way from the host's answer to a run-time error: every host failure (host/host_error.h)
// is caught in OnHost alone and looked up in one table, by its call and the host's own code
// (errno on POSIX, the system error on Windows) or what the host's check found, and for an open
// by what the open would have done; the program's own findings (DosFinding) have their rows
// in the same table.
#pragma once

#include <optional>

#include "dos/run_time_error.h"
#include "host/host_error.h"

namespace vigilor {

// What an open adds to its failure: DOS reports a missing file as 53 (file not found) only
// where the open would not have created it and its directory is there, else as 76.
struct OpenContext {
  bool createsMissing = false;  // the open creates a file that is not there
};

// The run-time error number of the cause; for a failed open, with its context.
int ErrorNumberOf(const HostCause& cause, const std::optional<OpenContext>& open = std::nullopt);
int ErrorNumberOf(const DosFinding& finding);
// The run-time error of the cause, the cause with it.
RunTimeError RunTimeErrorOf(const HostCause& cause,
                            const std::optional<OpenContext>& open = std::nullopt);
RunTimeError RunTimeErrorOf(DosFinding finding);
// True when a listing failed because the directory is not there (or is no directory): no error
// of the listing's own, the name is left for its open to report.
bool IsMissingDirectory(const HostCause& cause);

// Runs a host call; a host failure is raised as the run-time error of its cause. The only place
// in dos/ that catches a HostFailure; an open passes its context.
template <class Call>
auto OnHost(Call&& call, const std::optional<OpenContext>& open = std::nullopt)
    -> decltype(call()) {
  try {
    return call();
  } catch (const HostFailure& failure) {
    throw RunTimeErrorOf(failure.Cause(), open);
  }
}

}  // namespace vigilor
