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

/// Whether the text goes to a terminal, which the list's screen controls
/// act on, or into a file or a pipe, which gets the text without them.
enum class ScreenControls {
  Kept,     // a terminal: clearing, cursor saving, the BBS's display codes as stored
  Dropped,  // a file or a pipe: only the text, its line ends and its colours
};

/// A list file's text as the sysop's terminal should get it to show the list
/// as a caller sees it: translated for a UTF-8 terminal, else unchanged.
/// Line ends and colour sequences (ESC [ ... m) stay as stored; with
/// ScreenControls::Dropped every other escape sequence (clearing the
/// screen, saving and restoring the cursor) and every other control byte
/// (the BBS's display codes such as ^B, a form feed) are left out.
std::string listTextForTerminal(std::string_view list_text, TerminalText terminal,
                                ScreenControls controls = ScreenControls::Kept);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_LIST_VIEW_H_
