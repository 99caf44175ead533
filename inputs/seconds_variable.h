#ifndef MIRVANDO_INPUTS_SECONDS_VARIABLE_H_
#define MIRVANDO_INPUTS_SECONDS_VARIABLE_H_

#include <string>

#include "platform/process_environment.h"

namespace mirvando {

inline constexpr int kDefaultIdleTimeoutSeconds = 300;
inline constexpr int kDefaultLockTimeoutSeconds = 10;

struct SecondsVariable {
  std::string Name;
  int Seconds = 0;    // 0: no limit
  bool Valid = true;  // false when the variable held something else; Seconds is then the default
  std::string Value;  // as set
};

/// What a variable of whole seconds says: unset or empty, `default_seconds`;
/// 0, no end; digits only, that many seconds (any above 999999999, some 31
/// years, as 999999999); anything else the default, not valid, for the
/// note `invalidSecondsNote`.
SecondsVariable readSecondsVariable(const Environment& environment, const std::string& name,
                                    int default_seconds);

/// What MIRVANDO_IDLE_TIMEOUT says: how long a wait for the caller (a key,
/// or room on the line) lasts before the caller counts as gone.
inline SecondsVariable readIdleTimeout(const Environment& environment) {
  return readSecondsVariable(environment, "MIRVANDO_IDLE_TIMEOUT", kDefaultIdleTimeoutSeconds);
}

/// What MIRVANDO_LOCK_TIMEOUT says: how long a wait on another node's hold
/// on the list files lasts before it is the sharing failure.
inline SecondsVariable readLockTimeout(const Environment& environment) {
  return readSecondsVariable(environment, "MIRVANDO_LOCK_TIMEOUT", kDefaultLockTimeoutSeconds);
}

/// The variable's wait in milliseconds, as far as an int holds (0: no limit).
int millisecondsOf(const SecondsVariable& variable);

/// The line for the system log about a variable that is not a whole number
/// of seconds; `waiting_for` says what the default is used for.
std::string invalidSecondsNote(const SecondsVariable& variable, const std::string& waiting_for);

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_SECONDS_VARIABLE_H_
