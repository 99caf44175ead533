#ifndef MIRVANDO_APP_RUN_DOOR_H_
#define MIRVANDO_APP_RUN_DOOR_H_

namespace mirvando {

struct Platform;

/// One whole call: settings, drop file, screening, the caller's row, both
/// list files, the showing of the list and the end of the run. Returns the
/// exit status for the BBS: 0, or 255 after an error that no handler took.
int runDoor(Platform& platform);

}  // namespace mirvando

#endif  // MIRVANDO_APP_RUN_DOOR_H_
