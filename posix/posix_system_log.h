#ifndef MIRVANDO_POSIX_POSIX_SYSTEM_LOG_H_
#define MIRVANDO_POSIX_POSIX_SYSTEM_LOG_H_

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

/// The one writer to the system log: each line in its visible form, sent
/// to /dev/log as syslog(3) frames it (ident "mirvando", LOG_USER, the pid),
/// or appended to Mirvando.log where no daemon takes it within
/// kDaemonWaitMs. Writing never fails the run.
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
