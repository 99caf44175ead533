#include "posix/posix_system_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "posix/posix_file_calls.h"
#include "posix/posix_time.h"
#include "text/visible_text.h"

// How the system log is written: each line is sent to the daemon's socket
// (/dev/log) as syslog(3) would send it, with the process id, so that the
// lines of several nodes can be told apart.
//
// Each line is taken in its visible form (text/visible_text.h: control
// bytes as ^X, bytes from 128 on as \xNN), so that no byte from a file or a
// caller reaches the log, or the terminal it is read on, raw.
//
// syslog() reports nothing back: with no daemon listening on /dev/log
// (containers, minimal systems) the line would be dropped. So the door sends
// the line itself (a datagram, or on a stream socket the message ended by a
// NUL, as syslog() frames it there), and where there is no socket, or it
// takes nothing of the line, the line is appended to Mirvando.log in the
// door's folder instead, as "date time text" (the local clock, "2026-12-24
// 13:45:07 ..."), one line each, in one write so that the lines of several
// processes never mix; a symbolic link in its place is not followed. Nothing
// of the daemon's socket blocks: a daemon that takes no connection (its
// backlog full) or no byte (it reads nothing) keeps a line a moment at most
// (kDaemonWaitMs, 250 ms), then the line goes to the file, and so do the
// run's later lines without asking that daemon again. When
// that file cannot be written either the line is lost: writing never fails
// the run.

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
  char stamp[80];  // room for any values of the fields, as the compiler counts them
  if (for_system_log) {
    std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  return stamp;
}

// How long one line may wait on the daemon, for a connection it does not
// accept (a stream listener with its backlog full) and for room it does not
// make (one that reads nothing). Past it the line goes to the file, and no
// later line of the run is offered to that daemon: a stuck daemon costs a
// run this once, never a wait for ever, with the list lock held or not.
constexpr long long kDaemonWaitMs = 250;

// A socket connected to the log, and its type.
struct LogSocket {
  int Fd = -1;
  int Type = SOCK_DGRAM;
};

// connect() on a socket that does not block: a listener with no room in
// its backlog answers EAGAIN, and is asked again after short pauses until
// `deadline_ms`. Gives 0 or the errno of the last try.
int connectBefore(int fd, const sockaddr_un& address, long long deadline_ms) {
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return 0;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    const long long left = deadline_ms - monotonicMs();
    if (error != EAGAIN || left <= 0) {
      return error;
    }
    sleepMs(std::min(left, 10LL));
  }
}

// The socket connected to the log at `path` by `deadline_ms`, not blocking;
// Fd -1 when there is none, with `stuck` set when a daemon is there but
// took no connection in time.
LogSocket connectToLog(const std::string& path, long long deadline_ms, bool& stuck) {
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
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      return log;
    }
    const int error = connectBefore(fd, address, deadline_ms);
    if (error == 0) {
      log.Fd = fd;
      log.Type = type;
      return log;
    }
    ::close(fd);
    stuck = error == EAGAIN;
    if (error != EPROTOTYPE) {
      return log;
    }
  }
  return log;
}

// Sends what is left of `message` while the socket takes it, waiting for
// room until `deadline_ms`; gives how much went, with `stuck` set when the
// socket made no room in time.
std::size_t sendBefore(int fd, const std::string& message, long long deadline_ms, bool& stuck) {
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t part =
        ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (part > 0) {
      sent += static_cast<std::size_t>(part);
      continue;
    }
    if (part < 0 && errno == EINTR) {
      continue;
    }
    const long long left = deadline_ms - monotonicMs();
    if (part == 0 || errno != EAGAIN || left <= 0) {
      stuck = part < 0 && errno == EAGAIN;
      break;
    }
    pollfd room{fd, POLLOUT, 0};
    if (::poll(&room, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      break;
    }
  }
  return sent;
}

// Sends `text` to the log daemon at `socket_path`; whether any of it went.
// On a stream socket, where the daemon cannot see where one message ends,
// the message ends with a NUL, as syslog(3) sends it there. Once part of a
// message has gone, what is left is sent while the socket takes it and
// never written anywhere else: the line must not appear twice.
bool sendToDaemon(const std::string& socket_path, int priority, const std::string& text,
                  bool& stuck) {
  const long long deadline = monotonicMs() + kDaemonWaitMs;
  const LogSocket log = connectToLog(socket_path, deadline, stuck);
  if (log.Fd < 0) {
    return false;
  }
  std::string message = "<" + std::to_string(LOG_USER | priority) + ">" + localStamp(true) +
                        " mirvando[" + std::to_string(::getpid()) + "]: " + text;
  if (log.Type == SOCK_STREAM) {
    message += '\0';
  }
  const std::size_t sent = sendBefore(log.Fd, message, deadline, stuck);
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
  if (daemon_stuck_ || !sendToDaemon(socket_path_, priority, text, daemon_stuck_)) {
    appendToFallback(text);
  }
}

// O_NOFOLLOW: the file is the door's own, in its folder; a symbolic link in
// its place is not followed out of it, and the line is lost instead.
void PosixSystemLog::appendToFallback(std::string_view line) const {
  std::string entry = localStamp(false) + " ";
  entry.append(line);
  entry += '\n';
  const int fd = openRetrying(fallback_path_,
                             O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return;
  }
  ssize_t written;
  do {
    written = ::write(fd, entry.data(), entry.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
}

bool systemLogListening(const std::string& socket_path) {
  bool stuck = false;
  const LogSocket log = connectToLog(socket_path, monotonicMs() + kDaemonWaitMs, stuck);
  if (log.Fd < 0) {
    return false;
  }
  ::close(log.Fd);
  return true;
}

}  // namespace mirvando
