#ifndef MIRVANDO_NETWORK_FTN_ADDRESS_H_
#define MIRVANDO_NETWORK_FTN_ADDRESS_H_

// A board's address in a FidoNet-technology network: zone:net/node, and
// .point for a point system (21:1/100, 21:1/100.2).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvando {

struct FtnAddress {
  std::uint16_t Zone = 0;   // 1 to 32767
  std::uint16_t Net = 0;    // 0 to 32767
  std::uint16_t Node = 0;   // 0 to 32767
  std::uint16_t Point = 0;  // 0 to 32767; 0 is the node itself
  bool operator==(const FtnAddress&) const = default;
};

/// The address `text` writes as `zone:net/node` or `zone:net/node.point`:
/// decimal digits only (no blanks, no sign, no @domain), each number in its
/// range above, zone at least 1. Nothing for any other text.
std::optional<FtnAddress> parseFtnAddress(std::string_view text);

/// The address as the network writes it: `21:1/100`, with `.2` only for a
/// point (a point 0 is not written).
std::string ftnAddressText(const FtnAddress& address);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_FTN_ADDRESS_H_
