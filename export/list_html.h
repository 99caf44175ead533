#ifndef MIRVANDO_EXPORT_LIST_HTML_H_
#define MIRVANDO_EXPORT_LIST_HTML_H_

#include <string>
#include <string_view>

#include "export/list_snapshot.h"

namespace mirvando {

/// The list as a self-contained web page (UTF-8, inline style sheet, no
/// script): the screen a caller's ANSI terminal shows, in a monospace font
/// on black with the 16 VGA colours, from the title line to the credit line.
///
/// The page is drawn from the snapshot, not by playing the file's escape
/// sequences: the frame, the heading and the rows get the colours the door
/// gives them (frame cyan, heading black on light grey, each row its own
/// colour, title and credit line the title's colour). Caller text is thus
/// never interpreted: an escape sequence in a caller's name shows as the
/// characters it is made of. Control bytes show as the glyphs a VGA screen
/// has for them (ESC as a left arrow), since a web page may not hold them.
/// Below the screen, when the snapshot knows it, the time the list was
/// updated. The frame is solid (line height 1), the 80 columns fit a window
/// 1000 px wide or narrower, and the dark colours are lightened so that they
/// read on black. Without a list the page says that no caller has been
/// listed yet.
std::string renderListHtml(const ListSnapshot& snapshot);

/// Code page 437 text as HTML text: the glyphs in UTF-8, control bytes as
/// their VGA glyphs, and "&", "<", ">", quote and apostrophe as references.
std::string htmlText(std::string_view cp437_text);

/// The same, appended to `out`.
void appendHtmlText(std::string& out, std::string_view cp437_text);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_LIST_HTML_H_
