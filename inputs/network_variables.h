#ifndef MIRVANDO_INPUTS_NETWORK_VARIABLES_H_
#define MIRVANDO_INPUTS_NETWORK_VARIABLES_H_

#include <string>

#include "platform/process_environment.h"

namespace mirvando {

// The board's part in an InterBBS last-callers echo, named by the wrapper's
// environment. Only the texts are read here (values keep their bytes; blanks
// around the show flag do not count); whether the address has the network's
// form is the message code's to say.

/// The echo's JAM area, its path without the extension; unset or empty: the
/// board takes no part, and a run does exactly what it does without.
inline constexpr char kNetworkAreaVariable[] = "MIRVANDO_NETWORK_AREA";
/// The board's address in the network, zone:net/node or zone:net/node.point.
inline constexpr char kNetworkAddressVariable[] = "MIRVANDO_NETWORK_ADDRESS";
/// The board's telnet address, sent with each call.
inline constexpr char kNetworkTelnetVariable[] = "MIRVANDO_NETWORK_TELNET";
/// Y (or y): callers see the network's list after the board's own.
inline constexpr char kNetworkShowVariable[] = "MIRVANDO_NETWORK_SHOW";
/// The network list's colour file; kDefaultNetworkListName beside the colour list.
inline constexpr char kNetworkListVariable[] = "MIRVANDO_NETWORK_LIST";
/// Its plain file; kDefaultNetworkPlainListName beside the plain list.
inline constexpr char kNetworkPlainListVariable[] = "MIRVANDO_NETWORK_PLAIN_LIST";

inline constexpr char kDefaultNetworkListName[] = "NETCALL.ANS";
inline constexpr char kDefaultNetworkPlainListName[] = "NETCALL.TXT";

struct NetworkSetup {
  std::string Area;     // empty: no network
  std::string Address;  // as set
  std::string Telnet;   // as set
  bool Show = false;
  std::string ShowValue;  // as set
  bool ShowValid = true;  // false when set to something other than Y, N or nothing
  std::string ListPath;       // the colour file of the network's list
  std::string PlainListPath;  // its plain file

  bool named() const { return !Area.empty(); }
};

/// What the variables say, for a board whose own lists are `history_path`
/// (colour) and `plain_list_path` (settings lines 4 and 3).
NetworkSetup readNetworkSetup(const Environment& environment, const std::string& history_path,
                              const std::string& plain_list_path);

/// The line for the system log about a show flag that is neither Y nor N.
std::string invalidNetworkShowNote(const NetworkSetup& setup);

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_NETWORK_VARIABLES_H_
