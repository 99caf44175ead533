#include "posix/posix_clock.h"

#include <ctime>

namespace mirvando {

// A 32-bit time_t ends in January 2038; 32-bit targets build with
// _TIME_BITS=64 (CMakeLists.txt) to get the 64-bit one.
static_assert(sizeof(std::time_t) >= 8, "the clock needs a 64-bit time_t");

LocalTime PosixClock::now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return LocalTime{};
  }
  return LocalTime{parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

LocalMoment PosixClock::moment() {
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return LocalMoment{};
  }
  return LocalMoment{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     static_cast<int>(parts.tm_gmtoff / 60)};
}

}  // namespace mirvando
