/*
 * Parses a network address from left to right and writes it back as text. The two helpers take
 * what they recognise off the front of one shared view, so the parser tracks no positions, and
 * anything left at the end refuses the whole text.
 */
#include "network/ftn_address.h"

namespace mirvando {
namespace {

constexpr unsigned kMaxPart = 32767;

// The decimal number at the front of `text` (at least one digit, at most
// five, within kMaxPart), taken off it; nothing when there is none.
std::optional<std::uint16_t> takeNumber(std::string_view& text) {
  std::size_t digits = 0;
  unsigned value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // A sixth digit is refused before it is added, so the value stays within 99999 and cannot
    // wrap; leading zeros count as digits too.
    if (digits == 5) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > kMaxPart) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return static_cast<std::uint16_t>(value);
}

bool takeSeparator(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) {
    return false;
  }
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
  FtnAddress address;
  const auto zone = takeNumber(text);
  if (!zone || *zone == 0 || !takeSeparator(text, ':')) {
    return std::nullopt;
  }
  const auto net = takeNumber(text);
  if (!net || !takeSeparator(text, '/')) {
    return std::nullopt;
  }
  const auto node = takeNumber(text);
  if (!node) {
    return std::nullopt;
  }
  address.Zone = *zone;
  address.Net = *net;
  address.Node = *node;
  // The point is optional, but a dot commits to one: "21:1/100." fails for want of a digit.
  if (takeSeparator(text, '.')) {
    const auto point = takeNumber(text);
    if (!point) {
      return std::nullopt;
    }
    address.Point = *point;
  }
  if (!text.empty()) {
    return std::nullopt;
  }
  return address;
}

std::string ftnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.Zone) + ":" + std::to_string(address.Net) + "/" +
                     std::to_string(address.Node);
  // Point 0 equals no point, so 21:1/100.0 is written back as 21:1/100.
  if (address.Point != 0) {
    text += "." + std::to_string(address.Point);
  }
  return text;
}

}  // namespace mirvando
