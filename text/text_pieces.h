#ifndef MIRVANDO_TEXT_TEXT_PIECES_H_
#define MIRVANDO_TEXT_TEXT_PIECES_H_

// Small rules about pieces of text that several folders share.

#include <string_view>

namespace mirvando {

/// `text` from its first character that is not a blank (byte 32; a tab
/// stays).
inline std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

/// Whether `line` holds the byte anywhere.
inline bool holdsByte(std::string_view line, char byte) {
  return line.find(byte) != std::string_view::npos;
}

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_TEXT_PIECES_H_
