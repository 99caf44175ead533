#ifndef MIRVANDO_APP_RUN_DOOR_H_
#define MIRVANDO_APP_RUN_DOOR_H_

#include <optional>
#include <string>

namespace mirvando {

struct Platform;

/// What the command line tells a run.
struct RunOptions {
  /// --dropfile: this call's drop file, in place of settings line 2 (the
  /// BBS writes one per node and names it on the door's command line).
  std::optional<std::string> DropFilePath;
};

/// One whole call: settings, drop file, screening, the caller's row, both
/// list files, the showing of the list and the end of the run. Returns the
/// exit status for the BBS: 0, or 255 after an error that no handler took.
int runDoor(Platform& platform, const RunOptions& options = {});

}  // namespace mirvando

#endif  // MIRVANDO_APP_RUN_DOOR_H_
