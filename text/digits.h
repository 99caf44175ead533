#ifndef MIRVANDO_TEXT_DIGITS_H_
#define MIRVANDO_TEXT_DIGITS_H_

// The one rule for a number written in digits only, as the door's
// environment and the drop file give a descriptor, a count of seconds or a
// device's number: no sign, no blank, no other character.

#include <optional>
#include <string_view>

namespace mirvando {

/// Whether `text` is one or more of the digits 0 to 9 and nothing else.
bool isDigits(std::string_view text);

/// The number `text` writes in digits only, at most nine of them (leading
/// zeros count), so that it always fits an int: a descriptor's or a device's
/// number. Nothing for any other text.
std::optional<int> smallDigitsNumber(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_DIGITS_H_
