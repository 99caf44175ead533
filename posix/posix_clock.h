#ifndef MIRVANDO_POSIX_POSIX_CLOCK_H_
#define MIRVANDO_POSIX_POSIX_CLOCK_H_

#include <ctime>
#include <optional>

#include "platform/clock.h"

namespace mirvando {

/// `seconds` in the local time zone, with its offset from UTC; nothing when
/// the system cannot convert it.
std::optional<LocalMoment> localMomentAt(std::time_t seconds);

/// The local wall clock, in the time zone of the process (TZ).
class PosixClock : public Clock {
 public:
  LocalTime now() override;
  LocalMoment moment() override;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_CLOCK_H_
