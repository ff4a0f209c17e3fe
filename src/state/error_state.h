// What the run-time error handler keeps for one run: the codes that operations set for its
// reports, the two lines of the error box, and each unit's retry count.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vigilor {

enum class ErrorUnit { StartUp = 0, Configuration = 1, Wait = 2 };

struct ErrorState {
  std::int16_t LocationCode = 0;
  std::int16_t FileCode = 0;
  std::string ErrorText1;
  std::string ErrorText2;
  ErrorUnit activeUnit = ErrorUnit::StartUp;
  std::array<std::int16_t, 3> retryCount{};  // per unit, never reset
};

}  // namespace vigilor
