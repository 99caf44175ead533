/*
 * Settles the sysop's screen by a chain of early returns in which the first source that applies
 * wins and supplies the reason.
 */
#include "inputs/local_screen_choice.h"

#include <optional>

#include "inputs/com_variable.h"

namespace mirvando {

LocalScreenChoice chooseLocalScreen(const Environment& environment,
                                    const PortLine& handed_over_line) {
  if (std::optional<std::string> local = environment.variable("MIRVANDO_LOCAL");
      local && !local->empty()) {
    if (*local == "none") {
      return {"", "MIRVANDO_LOCAL=none", true};
    }
    return {*local, "MIRVANDO_LOCAL=" + *local, true};
  }
  for (int port = 1; port <= 4; ++port) {
    const PortLine com = readComVariable(environment, port);
    if (com.inherited()) {
      return {"", com.Name + "=" + com.Value, false};
    }
  }
  // Any kind counts here, even a device path, whereas a port variable above takes the screen away
  // only when its line is inherited.
  if (handed_over_line.Kind != LineKind::Unset) {
    return {"", handed_over_line.Name + " " + handed_over_line.Value, false};
  }
  return {"/dev/tty", "the controlling terminal", false};
}

}  // namespace mirvando
