#include "posix/posix_clock.h"

#include <ctime>

namespace mirvando {

// A 32-bit time_t ends in January 2038; 32-bit targets build with
// _TIME_BITS=64 (CMakeLists.txt) to get the 64-bit one.
static_assert(sizeof(std::time_t) >= 8, "the clock needs a 64-bit time_t");

std::optional<LocalMoment> localMomentAt(std::time_t seconds) {
  std::tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return std::nullopt;
  }
  return LocalMoment{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     static_cast<int>(parts.tm_gmtoff / 60)};
}

LocalTime PosixClock::now() {
  const LocalMoment local = moment();
  return LocalTime{local.Month, local.Day, local.Hour, local.Minute};
}

LocalMoment PosixClock::moment() {
  return localMomentAt(std::time(nullptr)).value_or(LocalMoment{});
}

}  // namespace mirvando
