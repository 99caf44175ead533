#ifndef MIRVANDO_EXPORT_LIST_VIEW_H_
#define MIRVANDO_EXPORT_LIST_VIEW_H_

#include <string>
#include <string_view>

namespace mirvando {

/// What the sysop's terminal understands.
enum class TerminalText {
  Utf8,          // the locale is UTF-8: code page 437 glyphs are translated
  CodePage437,   // any other locale: the bytes go out as stored
};

/// A list file's text as the sysop's terminal should get it to show the list
/// as a caller sees it: translated for a UTF-8 terminal, else unchanged.
/// Escape sequences and line ends stay as stored either way.
std::string listTextForTerminal(std::string_view list_text, TerminalText terminal);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_LIST_VIEW_H_
