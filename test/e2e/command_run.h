#ifndef MIRVANDO_TEST_E2E_COMMAND_RUN_H_
#define MIRVANDO_TEST_E2E_COMMAND_RUN_H_

// Runs the real door binary with arguments, the way a sysop types a command
// in a shell: in a given folder, with a given environment (nothing of the
// test's own), standard input /dev/null, standard output and error each
// collected through a pipe. No controlling terminal: what a command prints
// must not depend on one.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace mirvando::e2e {

struct CommandResult {
  int ExitStatus = -1;  // -1 when killed or signalled
  bool TimedOut = false;
  std::string Out;
  std::string Err;
};

// Runs `words` (a program and its arguments) that way: `environment` is
// added to PATH, TZ, LANG and the sanitizer options.
CommandResult runCommand(const std::string& folder, const std::vector<std::string>& words,
                         const std::map<std::string, std::string>& environment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The door with `arguments`.
CommandResult runDoorCommand(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment = {},
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The report `mirvando --check` printed, its lines checked to fit 100
// columns, with each line the check broke joined again.
std::string joinedCheckReport(const std::string& printed);

// `mirvando --check` with `arguments` after it: every line it prints must fit
// 100 columns (a word longer than that, a long path, stays whole); `Out`
// holds the report with each line broken that way joined again, so that a
// test finds a line of the report as the check wrote it.
CommandResult runCheckCommand(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment = {});

// Everything in a folder, recursively: each name with its type, mode, size,
// modification time and content, one entry a line, so that two snapshots
// differ exactly when something in the folder changed.
std::string folderSnapshot(const std::string& folder);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_COMMAND_RUN_H_
