#ifndef MIRVANDO_APP_NETWORK_STEPS_H_
#define MIRVANDO_APP_NETWORK_STEPS_H_

// The run's part in an InterBBS last-callers echo (inputs/network_variables.h):
// after a call the board's list records, one message about it goes to the
// echo's JAM area; then the network's list is made from the area's newest
// messages and written to its own two files. None of this may cost the caller
// the call: each step catches its own failures, tells the system log in one
// line and lets the run go on as if the board took no part. The board's own
// list is written and its lock let go before any of it, so an area held by a
// tosser, or damaged, never holds up the list or other nodes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "callers/network_list.h"

namespace mirvando {

struct NetworkSetup;
struct Platform;

/// What goes out about a caller: the name and location as the board's own
/// list records them (harmless, code page 437), and the board.
struct NetworkCaller {
  std::string Alias;
  std::string Location;
  std::string BbsName;
};

/// Appends the message about this call to the area. Never raises; a post
/// that cannot be made (no valid address, the lock not had in time, a full
/// disk, a damaged area) is dropped with one line in the system log.
void postToNetwork(Platform& platform, const NetworkSetup& setup, const NetworkCaller& caller,
                   int lock_timeout_ms);

/// The rows of the network's list: the newest calls of the area, at most
/// `most_rows`. Never raises; an area that cannot be read gives nothing,
/// with a line in the system log, and the network's list is left as it was.
std::optional<std::vector<NetworkRow>> readNetworkRows(Platform& platform,
                                                       const NetworkSetup& setup,
                                                       std::size_t most_rows);

/// Writes the network list's colour and plain files, holding the colour
/// file's lock as the board's own list is held. False, with a line in the
/// system log, when they could not be written.
bool writeNetworkLists(Platform& platform, const NetworkSetup& setup, const NetworkListLook& look,
                       const std::vector<NetworkRow>& rows, int lock_timeout_ms);

}  // namespace mirvando

#endif  // MIRVANDO_APP_NETWORK_STEPS_H_
