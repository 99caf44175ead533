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

#include "text/visible_text.h"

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
  char stamp[64];  // room for any int the fields could hold
  if (for_system_log) {
    std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  return stamp;
}

// A socket connected to the log, and its type.
struct LogSocket {
  int Fd = -1;
  int Type = SOCK_DGRAM;
};

// The socket connected to the log at `path`; Fd -1 when there is none.
LogSocket connectToLog(const std::string& path) {
  LogSocket log;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) {
    return log;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Datagrams, as syslog daemons take them; a stream socket where that is
  // what listens.
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return log;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      log.Fd = fd;
      log.Type = type;
      return log;
    }
    const int error = errno;
    ::close(fd);
    if (error != EPROTOTYPE) {
      return log;
    }
  }
  return log;
}

// Sends `text` to the log daemon at `socket_path`; whether any of it went.
// On a stream socket, where the daemon cannot see where one message ends,
// the message ends with a NUL, as syslog(3) sends it there. Once part of a
// message has gone, what is left is sent while the socket takes it and
// never written anywhere else: the line must not appear twice.
bool sendToDaemon(const std::string& socket_path, int priority, const std::string& text) {
  const LogSocket log = connectToLog(socket_path);
  if (log.Fd < 0) {
    return false;
  }
  std::string message = "<" + std::to_string(LOG_USER | priority) + ">" + localStamp(true) +
                        " mirvando[" + std::to_string(::getpid()) + "]: " + text;
  if (log.Type == SOCK_STREAM) {
    message += '\0';
  }
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t part =
        ::send(log.Fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (part < 0 && errno == EINTR) {
      continue;
    }
    if (part <= 0) {
      break;
    }
    sent += static_cast<std::size_t>(part);
  }
  ::close(log.Fd);
  return sent > 0;
}

}  // namespace

// syslog(3) says nothing of a line it could not hand over, so the door
// speaks the log's protocol itself (what syslog() sends: "<priority>time
// ident[pid]: text", facility LOG_USER) and knows when no daemon took it.
// The line is shown visibly first, for the daemon and the file alike: it may
// hold a name or a path from a file, and no byte of it may act on the
// terminal the sysop reads the log on.
void PosixSystemLog::record(int priority, std::string_view line) {
  const std::string text = visibleText(line);
  if (!sendToDaemon(socket_path_, priority, text)) {
    appendToFallback(text);
  }
}

void PosixSystemLog::appendToFallback(std::string_view line) const {
  std::string entry = localStamp(false) + " ";
  entry.append(line);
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
  const LogSocket log = connectToLog("/dev/log");
  if (log.Fd < 0) {
    return false;
  }
  ::close(log.Fd);
  return true;
}

}  // namespace mirvando
