// The run-time error number a call raises, 0 when it raises none.
#pragma once

#include "dos/run_time_error.h"

namespace vigilor::testing {

int ErrorOf(const auto& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.ErrorNumber();
  }
  return 0;
}

}  // namespace vigilor::testing
