#include "platform/posix_system_log.h"

#include <syslog.h>

namespace mirvando {

void PosixSystemLog::error(std::string_view line) {
  // The local terminal opens the log with the same ident when it has no
  // screen; opening it again here is harmless and keeps the two in step.
  static const bool opened = [] {
    ::openlog("mirvando", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  ::syslog(LOG_ERR, "%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace mirvando
