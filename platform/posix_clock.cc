/*
 * Breaks the current time down into local month, day, hour and minute; tm_mon counts from 0, hence
 * the + 1.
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

}  // namespace mirvando
