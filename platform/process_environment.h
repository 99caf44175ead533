#ifndef MIRVANDO_PLATFORM_PROCESS_ENVIRONMENT_H_
#define MIRVANDO_PLATFORM_PROCESS_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <vector>

namespace mirvando {

/// The process environment, in the order the process received it.
class Environment {
 public:
  virtual ~Environment() = default;
  /// Every "NAME=value" string, in order.
  virtual std::vector<std::string> strings() const = 0;
  /// The value of one variable, if it is set.
  virtual std::optional<std::string> variable(const std::string& name) const = 0;
};

/// Starts a program and waits for it to end.
class ProcessSpawner {
 public:
  virtual ~ProcessSpawner() = default;
  /// Runs `program` (a path, used as given: no search of PATH) with the
  /// arguments `args` (not counting the program name) and waits until it has
  /// ended; its exit status is not reported. The child's standard streams are
  /// /dev/null, so nothing it prints can reach the caller's line. Raises
  /// DoorError 53 when the program cannot be found, 7 when it cannot be
  /// started for lack of memory.
  virtual void runAndWait(const std::string& program, const std::vector<std::string>& args) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_PROCESS_ENVIRONMENT_H_
