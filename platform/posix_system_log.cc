#include "platform/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>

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

bool systemLogListening() {
  // As syslog() itself: a datagram socket connected to /dev/log, or else a
  // stream one. A socket file nobody listens on refuses the connection.
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      continue;
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) {
      return true;
    }
  }
  return false;
}

}  // namespace mirvando
