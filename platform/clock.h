#ifndef MIRVANDO_PLATFORM_CLOCK_H_
#define MIRVANDO_PLATFORM_CLOCK_H_

#include "platform/file_system.h"

namespace mirvando {

/// The parts of the local date and time that the door records.
struct LocalTime {
  int Month = 1;   // 1 to 12
  int Day = 1;     // 1 to 31
  int Hour = 0;    // 0 to 23
  int Minute = 0;  // 0 to 59
};

/// The local clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  /// The whole local date and time with its offset from UTC, for what goes
  /// out to other systems (a message's date, its time zone).
  virtual LocalMoment moment() = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_CLOCK_H_
