#ifndef MIRVANDO_TEXT_VISIBLE_TEXT_H_
#define MIRVANDO_TEXT_VISIBLE_TEXT_H_

// Texts from files and numbers as the sysop's commands print them, so that
// every byte can be seen and told apart on any terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvando {

enum class HexLetters { Upper, Lower };

/// `value` in hexadecimal, at least `min_digits` digits (leading zeros
/// added), without a prefix: 0x3E8 gives "3E8", 0x1B with 4 digits "001B".
std::string hexText(unsigned value, std::size_t min_digits = 1,
                    HexLetters letters = HexLetters::Upper);

/// A text with each control byte as ^X (^? for 127) and each byte from 128
/// on as \xNN: printable ASCII alone, so that no byte of it acts on the
/// terminal it is shown on (no raw ESC), and blanks, tabs and code page 437
/// bytes can all be told apart.
std::string visibleText(std::string_view text);

/// visibleText in double quotes; a quote or backslash inside stays as it is.
std::string quoted(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_VISIBLE_TEXT_H_
