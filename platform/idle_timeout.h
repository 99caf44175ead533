#ifndef MIRVANDO_PLATFORM_IDLE_TIMEOUT_H_
#define MIRVANDO_PLATFORM_IDLE_TIMEOUT_H_

// MIRVANDO_IDLE_TIMEOUT says how many seconds a wait for the caller's key may
// last before the caller counts as gone, so that an idle caller does not hold
// the node for ever. Unset or empty: 300. 0: the wait has no end. Any other
// text that is not a whole number of seconds (digits only) also gives 300,
// and the serial ports note it in the system log. Numbers above 999999999
// (some 31 years) are taken as that.

#include <string>

#include "platform/process_environment.h"

namespace mirvando {

inline constexpr int kDefaultIdleTimeoutSeconds = 300;

/// MIRVANDO_LOCK_TIMEOUT: how many whole seconds a run waits for another
/// node's hold on the list files. Unset or empty: 10.
inline constexpr int kDefaultLockTimeoutSeconds = 10;

struct IdleTimeout {
  int Seconds = kDefaultIdleTimeoutSeconds;  // 0: no limit
  bool Valid = true;  // false when the variable held something else; Seconds is then the default
  std::string Value;  // as set
};

/// What a variable of whole seconds says, by the rule above with its own
/// default: MIRVANDO_IDLE_TIMEOUT, MIRVANDO_LOCK_TIMEOUT.
IdleTimeout readSecondsVariable(const Environment& environment, const std::string& name,
                                int default_seconds);

/// What MIRVANDO_IDLE_TIMEOUT says.
inline IdleTimeout readIdleTimeout(const Environment& environment) {
  return readSecondsVariable(environment, "MIRVANDO_IDLE_TIMEOUT", kDefaultIdleTimeoutSeconds);
}

/// What MIRVANDO_LOCK_TIMEOUT says.
inline IdleTimeout readLockTimeout(const Environment& environment) {
  return readSecondsVariable(environment, "MIRVANDO_LOCK_TIMEOUT", kDefaultLockTimeoutSeconds);
}

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_IDLE_TIMEOUT_H_
