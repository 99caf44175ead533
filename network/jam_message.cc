/*
 * Computes a CRC-32 that ignores ASCII case, one byte at a time, from a 256-entry table that is
 * built on the first call and kept in a function-local static for later ones.
 */
#include "network/jam_message.h"

#include <array>

namespace mirvando {
namespace {

// The table of the reflected CRC-32 with the polynomial 0xEDB88320, made once.
std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) {
      // The bit shifted out decides whether the polynomial is mixed in.
      c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

}  // namespace

std::uint32_t jamCrc32(std::string_view text) {
  static const std::array<std::uint32_t, 256> table = crcTable();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
      byte = static_cast<unsigned char>(byte - 'A' + 'a');
    }
    crc = table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
  }
  return crc;
}

}  // namespace mirvando
