#include "host/posix/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vigilor {
namespace {

using posix::RetryAfterSignal;

// A call is made again only while it fails with EINTR; its result, or its own failure, is
// what the caller gets.
TEST(RetryAfterSignalTest, RepeatsACallInterruptedByASignalOnly) {
  const struct {
    int firstErrno;
    int expectedCalls;
    int expectedResult;
  } cases[] = {{EINTR, 2, 7}, {EAGAIN, 1, -1}, {0, 1, 7}};
  for (const auto& row : cases) {
    int calls = 0;
    const int result = RetryAfterSignal([&] {
      ++calls;
      if (calls == 1 && row.firstErrno != 0) {
        errno = row.firstErrno;
        return -1;
      }
      return 7;
    });
    EXPECT_EQ(calls, row.expectedCalls) << row.firstErrno;
    EXPECT_EQ(result, row.expectedResult) << row.firstErrno;
    if (row.firstErrno == EAGAIN) {
      EXPECT_EQ(errno, EAGAIN);
    }
  }
}

}  // namespace
}  // namespace vigilor
