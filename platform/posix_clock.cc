/*
 * Reads the system time and breaks it down in the local time zone; when that fails, the callers
 * get the structs' default values.
 */
#include "platform/posix_clock.h"

#include <ctime>

namespace mirvando {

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
  // tm counts years from 1900 and months from 0; tm_gmtoff is in seconds, so 3600 becomes +60.
  return LocalMoment{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     static_cast<int>(parts.tm_gmtoff / 60)};
}

}  // namespace mirvando
