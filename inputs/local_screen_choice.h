#ifndef MIRVANDO_INPUTS_LOCAL_SCREEN_CHOICE_H_
#define MIRVANDO_INPUTS_LOCAL_SCREEN_CHOICE_H_

// Which terminal is the sysop's screen: the device MIRVANDO_LOCAL names
// ("none": no screen); unset or empty, the controlling terminal /dev/tty,
// except that there is no screen when a MIRVANDO_COMn variable holds "stdio"
// or "fd:N" (the process's terminal is then the caller's line), or when the
// drop file names the caller's line (the default screen steps aside for it,
// once the drop file is read). This is the one reading of that rule; the
// local terminal opens what it says, and the sysop's check tells it.

#include <string>

#include "platform/process_environment.h"
#include "platform/serial_port.h"

namespace mirvando {

struct LocalScreenChoice {
  std::string Device;  // the terminal to open; empty: no local screen
  std::string Reason;  // for the sysop: "MIRVANDO_COM1=stdio", "MIRVANDO_LOCAL=none", ...
  /// Whether MIRVANDO_LOCAL made the choice (else it is the default).
  bool Named = false;
};

/// `handed_over_line`: the caller's line the drop file names, as the serial
/// ports take it; Unset for none.
LocalScreenChoice chooseLocalScreen(const Environment& environment,
                                    const PortLine& handed_over_line = {});

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_LOCAL_SCREEN_CHOICE_H_
