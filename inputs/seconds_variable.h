#ifndef MIRVANDO_INPUTS_SECONDS_VARIABLE_H_
#define MIRVANDO_INPUTS_SECONDS_VARIABLE_H_

// The environment variables that give a wait in whole seconds, read by one
// rule. MIRVANDO_IDLE_TIMEOUT says how long a wait for the caller (a key, or
// room on the line for the bytes sent) may last before the caller counts as
// gone, so that a caller who sends or reads nothing does not hold the node
// for ever; MIRVANDO_LOCK_TIMEOUT how long any wait on another node's hold on
// the list files may last (the list lock and the list's temporary file)
// before it is the sharing failure. Unset or empty: the default. 0: the wait
// has no end. Any other text that is not a whole number of seconds (digits
// only) also gives the default, with the note `invalidSecondsNote` for the
// system log. Numbers above 999999999 (some 31 years) are taken as that.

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

/// What a variable of whole seconds says, by the rule above with its own
/// default.
SecondsVariable readSecondsVariable(const Environment& environment, const std::string& name,
                                    int default_seconds);

/// What MIRVANDO_IDLE_TIMEOUT says.
inline SecondsVariable readIdleTimeout(const Environment& environment) {
  return readSecondsVariable(environment, "MIRVANDO_IDLE_TIMEOUT", kDefaultIdleTimeoutSeconds);
}

/// What MIRVANDO_LOCK_TIMEOUT says.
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
