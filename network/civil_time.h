#ifndef MIRVANDO_NETWORK_CIVIL_TIME_H_
#define MIRVANDO_NETWORK_CIVIL_TIME_H_

// Seconds since 1970 and calendar dates, both ways, on the proleptic
// Gregorian calendar with no leap seconds (what Unix time counts).

#include "platform/file_system.h"

namespace mirvando {

/// The seconds since 1970-01-01 00:00 of the date and time `moment` writes,
/// its offset from UTC not looked at.
long long secondsOfMoment(const LocalMoment& moment);

/// The date and time that lies `seconds` after 1970-01-01 00:00 (offset 0).
LocalMoment momentOfSeconds(long long seconds);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_CIVIL_TIME_H_
