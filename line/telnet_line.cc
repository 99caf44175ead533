/*
 * Escapes each write and passes it to the line underneath in one call.
 */
#include "line/telnet_line.h"

namespace mirvando {

void TelnetLine::write(std::string_view bytes) {
  // Emptied first, since appendTelnetEscaped adds to what is there.
  escaped_.clear();
  appendTelnetEscaped(escaped_, bytes);
  line().write(escaped_);
}

}  // namespace mirvando
