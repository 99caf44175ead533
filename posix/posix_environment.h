#ifndef MIRVANDO_POSIX_POSIX_ENVIRONMENT_H_
#define MIRVANDO_POSIX_POSIX_ENVIRONMENT_H_

// The process environment as the process received it (environ, in order),
// and the start of another program with posix_spawn. The child gets
// /dev/null as its standard streams, the door's environment, and the default
// action for SIGPIPE even when the door ignores it. While it runs, a stop
// request (posix_stop_request.h) ends it: SIGTERM, then SIGKILL after 200 ms.

#include <optional>
#include <string>
#include <vector>

#include "platform/process_environment.h"

namespace mirvando {

class PosixEnvironment : public Environment {
 public:
  std::vector<std::string> strings() const override;
  std::optional<std::string> variable(const std::string& name) const override;
};

class PosixSpawner : public ProcessSpawner {
 public:
  /// A program that is missing, not executable or not a program raises 53;
  /// lack of memory or processes raises 7.
  void runAndWait(const std::string& program, const std::vector<std::string>& args) override;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_ENVIRONMENT_H_
