#include "platform/posix_system_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirvando {

void PosixSystemLog::error(std::string_view line) { record(LOG_ERR, line); }

void PosixSystemLog::note(std::string_view line) { record(LOG_NOTICE, line); }

void PosixSystemLog::record(int priority, std::string_view line) {
  if (!systemLogListens()) {
    appendToFallback(line);
    return;
  }
  static const bool opened = [] {
    ::openlog("mirvando", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  ::syslog(priority, "%.*s", static_cast<int>(line.size()), line.data());
}

// A daemon listens where a datagram socket can be reached at the log's path
// (rsyslog, journald's /dev/log); syslog() itself would not say.
bool PosixSystemLog::systemLogListens() const {
  sockaddr_un address{};
  if (socket_path_.size() >= sizeof address.sun_path) {
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return false;
    }
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    if (connected == 0) {
      return true;
    }
    if (error != EPROTOTYPE) {
      return false;
    }
  }
  return false;
}

void PosixSystemLog::appendToFallback(std::string_view line) const {
  char stamp[32] = "";
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local) != nullptr) {
    ::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  }
  std::string entry = stamp;
  entry.append(line);
  for (std::size_t i = std::strlen(stamp); i < entry.size(); ++i) {
    if (entry[i] == '\n' || entry[i] == '\r') {
      entry[i] = ' ';
    }
  }
  entry += '\n';
  int fd;
  do {
    fd = ::open(fallback_path_.c_str(),
                O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return;
  }
  ssize_t written;
  do {
    written = ::write(fd, entry.data(), entry.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
}

}  // namespace mirvando
