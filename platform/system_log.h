#ifndef MIRVANDO_PLATFORM_SYSTEM_LOG_H_
#define MIRVANDO_PLATFORM_SYSTEM_LOG_H_

#include <string_view>

namespace mirvando {

/// Where the door's messages go, in the door's folder, when there is no
/// system log to take them.
inline constexpr const char* kMessageLogFileName = "Mirvando.log";

/// The system log, where a sysop finds after the call why a run failed, with
/// what the system said about it (the device, the path, the reason), and the
/// messages for the sysop that no local screen showed. The door's own
/// messages and its error log keep their fixed wording; this line is the one
/// with the details. Writing never fails the run; where no system log takes
/// the line it goes where the sysop still finds it (posix/posix_system_log.h).
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  /// Records one line at error priority.
  virtual void error(std::string_view line) = 0;
  /// Records one line at notice priority: a message or a note for the sysop.
  virtual void note(std::string_view line) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_SYSTEM_LOG_H_
