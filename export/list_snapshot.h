#ifndef MIRVANDO_EXPORT_LIST_SNAPSHOT_H_
#define MIRVANDO_EXPORT_LIST_SNAPSHOT_H_

// The list of recent callers exists only as the colour screen the door
// writes. Showing it anywhere else (a web page, a chat bot) needs its parts
// as values; this reads them back out of the screen's text. Every text stays
// in code page 437 and keeps the width it has on the screen; the renderers
// translate and trim.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace mirvando {

/// A text colour as Select Graphic Rendition numbers: intensity 0 or 1,
/// foreground 30 to 37, background 40 to 47.
struct TextAttribute {
  int Intensity = 0;
  int Foreground = 37;
  int Background = 40;
};

/// One caller's row, fields as shown (fixed width, padding blanks kept).
struct RowSnapshot {
  std::string Name;       // 24
  std::string From;       // 19
  std::string VisitDate;  // 7
  std::string VisitTime;  // 6
  std::string ColumnA;    // 5
  std::string ColumnB;    // 4
  std::string Body;       // the 73 characters from the name to column B, separators included
  int Intensity = 0;      // the row colour's intensity digit
  int Colour = 0;         // the row colour's colour number, 31 to 37 in a sound list
};

/// What the colour list shows.
struct ListSnapshot {
  bool Present = false;  // false: no list yet (no file, or a file without content)
  int Count = 0;         // the number in the title
  std::string BbsName;   // as the title shows it; its leading blanks kept (see below)
  std::string ColumnALabel;
  std::string ColumnBLabel;
  std::vector<RowSnapshot> Rows;  // newest first, every row of the file

  // The lines around the rows as they look on the screen, colour sequences
  // removed, for drawing the list again.
  std::string TitleLine;        // from the blank before "/" to "\"
  TextAttribute TitleColour;    // the title letter's colour (the terminal's default when none)
  std::string HeadingText;      // the 73 characters drawn black on white
  std::string CreditLine;       // empty when the list ends without one

  /// When the list file was last written, if whoever read it knows; the
  /// text itself does not say.
  std::optional<LocalMoment> Updated;
};

/// The parts of the colour list `file_text` (the content of HistoryFile).
///
/// A text holding nothing but line ends gives a snapshot with Present false.
/// The rows are read as the door reads them back, all of them; the title line
/// is the third line above the separator. Its count is the number after
/// "These are the last" (found also when the title lost its first letter),
/// its BBS name everything after " Callers to visit  " up to the closing
/// "\", with every colour sequence removed and the trailing blanks dropped:
/// the blanks that centre the title cannot be told apart from blanks a BBS
/// name might end in (both give the same line), so none are kept. Blanks at
/// the start of the name follow the fixed words directly, are never padding,
/// and are kept. The column labels are the two 4-character fields at the end
/// of the heading.
///
/// Raises DoorError 62 when the rows cannot be read back (the door's own
/// fault cases) or when no title line stands three lines above the
/// separator; the detail says which.
ListSnapshot readListSnapshot(std::string_view file_text);

/// `text` without its Select Graphic Rendition sequences (ESC "[", digits
/// and ";", "m"); any other byte, a lone ESC included, stays.
std::string withoutColourSequences(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_EXPORT_LIST_SNAPSHOT_H_
