#ifndef MIRVANDO_TEXT_TEXT_PIECES_H_
#define MIRVANDO_TEXT_TEXT_PIECES_H_

// Small rules about pieces of text that several folders share.

#include <string>
#include <string_view>

namespace mirvando {

/// `text` from its first character that is not a blank (byte 32; a tab
/// stays).
inline std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

/// `text` up to its last character that is not a blank (byte 32).
inline std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

/// `text` without the blanks and tabs at either end.
inline std::string_view withoutBlanksAndTabsAround(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

/// Whether `line` holds the byte anywhere.
inline bool holdsByte(std::string_view line, char byte) {
  return line.find(byte) != std::string_view::npos;
}

/// `text` with A to Z made a to z; every other byte as it is (no locale: a
/// name's bytes above 127 are no letters here).
inline std::string asciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_TEXT_PIECES_H_
