#include "export/list_view.h"

#include "text/code_page_437.h"

namespace mirvando {

namespace {

// The text without the bytes that act on a screen, keeping CR, LF, tab and
// the colour sequences ESC [ digits and ';' m.
std::string withoutScreenControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0x1b && at + 1 < text.size() && text[at + 1] == '[') {
      // Parameter and intermediate bytes (0x20 to 0x3F), then the final byte.
      std::size_t end = at + 2;
      while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3f) {
        ++end;
      }
      const std::string_view parameters = text.substr(at + 2, end - at - 2);
      if (end < text.size() && text[end] == 'm' &&
          parameters.find_first_not_of("0123456789;") == std::string_view::npos) {
        kept.append(text.substr(at, end + 1 - at));
      }
      at = end < text.size() ? end : text.size() - 1;
      continue;
    }
    if ((byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7f) {
      continue;
    }
    kept += static_cast<char>(byte);
  }
  return kept;
}

}  // namespace

std::string listTextForTerminal(std::string_view list_text, TerminalText terminal,
                                ScreenControls controls) {
  const std::string text = controls == ScreenControls::Dropped
                               ? withoutScreenControls(list_text)
                               : std::string(list_text);
  if (terminal == TerminalText::Utf8) {
    return codePage437ToUtf8(text);
  }
  return text;
}

}  // namespace mirvando
