#ifndef MIRVANDO_PLATFORM_POSIX_SYSTEM_LOG_H_
#define MIRVANDO_PLATFORM_POSIX_SYSTEM_LOG_H_

// The system log on Linux: syslog(3), ident "mirvando", facility LOG_USER,
// with the process id, so that the lines of several nodes can be told apart.
// syslog() reports nothing back: with no daemon listening on /dev/log the
// line is dropped and the door goes on.

#include <string_view>

#include "platform/system_log.h"

namespace mirvando {

/// Whether a log daemon listens on /dev/log, the socket syslog() writes to.
bool systemLogListening();

class PosixSystemLog : public SystemLog {
 public:
  void error(std::string_view line) override;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_POSIX_SYSTEM_LOG_H_
