// Forced into every source of the strict-POSIX build of host/posix/ (an object library that
// is compiled, never linked): libstdc++'s own headers (<mutex>, the atomic waits of <memory>)
// call two GNU functions that glibc declares only with _GNU_SOURCE. They are declared here for
// the library alone, without a system header, so that each source still chooses its own
// feature macros; host/posix/ calls neither.
#pragma once

extern "C" {
long int syscall(long int number, ...) noexcept;
int pthread_cond_clockwait(void* condition, void* mutex, int clock, const void* deadline);
}
