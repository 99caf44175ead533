#ifndef MIRVANDO_POSIX_POSIX_SYSTEM_LOG_H_
#define MIRVANDO_POSIX_POSIX_SYSTEM_LOG_H_

// The system log on Linux: each line is sent to the daemon's socket
// (/dev/log) as syslog(3) would send it, ident "mirvando", facility LOG_USER,
// with the process id, so that the lines of several nodes can be told apart.
// This is the one place that writes to the system log.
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

#include <string>
#include <string_view>

#include "platform/system_log.h"

namespace mirvando {

/// The socket the system log is sent to.
inline constexpr const char* kSystemLogSocket = "/dev/log";

/// Whether a log daemon listens on `socket_path` and takes a connection
/// within a moment (one that takes none is no system log either: the
/// lines go to the file).
bool systemLogListening(const std::string& socket_path = kSystemLogSocket);

class PosixSystemLog : public SystemLog {
 public:
  /// `socket_path`: the system log's socket; `fallback_path`: the file for
  /// the lines it does not take.
  explicit PosixSystemLog(std::string socket_path = kSystemLogSocket,
                          std::string fallback_path = kMessageLogFileName)
      : socket_path_(std::move(socket_path)), fallback_path_(std::move(fallback_path)) {}

  void error(std::string_view line) override;
  void note(std::string_view line) override;

 private:
  void record(int priority, std::string_view line);
  void appendToFallback(std::string_view line) const;

  std::string socket_path_;
  std::string fallback_path_;
  // Set once the daemon has taken no connection or no byte within the
  // moment a line may wait: the run's later lines go to the file at once.
  bool daemon_stuck_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_SYSTEM_LOG_H_
