// The run-time error number a call raises, 0 when it raises none. A host failure counts as the
// run-time error that dos/ makes of its cause.
#pragma once

#include "dos/host_errors.h"
#include "dos/run_time_error.h"

namespace vigilor::testing {

int ErrorOf(const auto& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.ErrorNumber();
  } catch (const HostFailure& failure) {
    return ErrorNumberOf(failure.Cause());
  }
  return 0;
}

}  // namespace vigilor::testing
