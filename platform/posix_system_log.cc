#include "platform/posix_system_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace mirvando {

void PosixSystemLog::error(std::string_view line) { record(LOG_ERR, line); }

void PosixSystemLog::note(std::string_view line) { record(LOG_NOTICE, line); }

namespace {

// The local time as "Dec 24 13:45:07" (the system log's own form, month
// names never translated) or as "2026-12-24 13:45:07".
std::string localStamp(bool for_system_log) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local) == nullptr) {
    return for_system_log ? "Jan  1 00:00:00" : "0000-00-00 00:00:00";
  }
  char stamp[32];
  if (for_system_log) {
    std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  return stamp;
}

// The descriptor of a socket connected to the log at `path`, or -1.
int connectToLog(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) {
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Datagrams, as syslog daemons take them; a stream socket where that is
  // what listens.
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return fd;
    }
    const int error = errno;
    ::close(fd);
    if (error != EPROTOTYPE) {
      return -1;
    }
  }
  return -1;
}

}  // namespace

// syslog(3) says nothing of a line it could not hand over, so the door
// speaks the log's protocol itself (what syslog() sends: "<priority>time
// ident[pid]: text", facility LOG_USER) and knows when no daemon took it.
void PosixSystemLog::record(int priority, std::string_view line) {
  const int fd = connectToLog(socket_path_);
  if (fd >= 0) {
    std::string message = "<" + std::to_string(LOG_USER | priority) + ">" + localStamp(true) +
                          " mirvando[" + std::to_string(::getpid()) + "]: ";
    message.append(line);
    ssize_t sent;
    do {
      sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    if (sent == static_cast<ssize_t>(message.size())) {
      return;
    }
  }
  appendToFallback(line);
}

void PosixSystemLog::appendToFallback(std::string_view line) const {
  std::string entry = localStamp(false) + " ";
  const std::size_t text_start = entry.size();
  entry.append(line);
  for (std::size_t i = text_start; i < entry.size(); ++i) {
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

bool systemLogListening() {
  const int fd = connectToLog("/dev/log");
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace mirvando
