#ifndef MIRVANDO_POSIX_POSIX_CLOCK_H_
#define MIRVANDO_POSIX_POSIX_CLOCK_H_

#include "platform/clock.h"

namespace mirvando {

/// The local wall clock, in the time zone of the process (TZ).
class PosixClock : public Clock {
 public:
  LocalTime now() override;
  LocalMoment moment() override;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_CLOCK_H_
