// The one way from the host's answer to a run-time error number: every host failure's cause
// (host/host_error.h) is looked up here, by its call and the host's own code (errno on POSIX,
// the system error on Windows), or by what the program's own check found.
#pragma once

#include "dos/run_time_error.h"
#include "host/host_error.h"

namespace vigilor {

// The run-time error number of the cause.
int ErrorNumberOf(const HostCause& cause);
// The run-time error of the cause, the cause with it.
RunTimeError RunTimeErrorOf(const HostCause& cause);
// True when a listing failed because the directory is not there (or is no directory): no error
// of the listing's own, the name is left for its open to report.
bool IsMissingDirectory(const HostCause& cause);

// Runs a host call; a host failure is raised as the run-time error of its cause.
template <class Call>
auto OnHost(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const HostFailure& failure) {
    throw RunTimeErrorOf(failure.Cause());
  }
}

}  // namespace vigilor
