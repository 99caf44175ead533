/*
 * Turns numbers and raw bytes into printable ASCII: quoted wraps the result of visibleText, which
 * uses hexText for bytes from 128 on.
 */
#include "text/visible_text.h"

#include <charconv>

namespace mirvando {

std::string hexText(unsigned value, std::size_t min_digits, HexLetters letters) {
  // Two hex digits for each byte hold any unsigned, so to_chars cannot run out of room.
  char buffer[2 * sizeof value];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string digits(buffer, result.ptr);
  if (letters == HexLetters::Upper) {
    for (char& c : digits) {
      if (c >= 'a' && c <= 'f') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
  }
  if (digits.size() < min_digits) {
    digits.insert(0, min_digits - digits.size(), '0');
  }
  return digits;
}

std::string visibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 on would be negative and pass for control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      shown += '^';
      // Byte 27 gives 91, shown as ^[.
      shown += static_cast<char>(byte + 64);
    } else if (byte == 127) {
      shown += "^?";
    } else if (byte >= 128) {
      shown += "\\x" + hexText(byte, 2);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string quoted(std::string_view text) { return "\"" + visibleText(text) + "\""; }

}  // namespace mirvando
