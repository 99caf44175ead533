/*
 * Reads the monotonic clock in whole milliseconds and sleeps for a given number.
 */
#include "posix/posix_time.h"

#include <cerrno>
#include <ctime>

namespace mirvando {

long long monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void sleepMs(long long milliseconds) {
  timespec left{static_cast<std::time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000};
  // nanosleep() writes the unslept rest into `left`, so a retry sleeps only that.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace mirvando
