#ifndef MIRVANDO_APP_TEXT_LINES_H_
#define MIRVANDO_APP_TEXT_LINES_H_

// The door reads its small text files (settings, drop file) as whole texts
// and splits them here. Files written by DOS tools end lines with CR LF, but
// a sysop editing on Linux may leave LF alone, and some old editors write CR
// alone; all three end a line. A byte 26 (Ctrl-Z) is the DOS end-of-file
// mark: it and whatever follows are not part of the file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {

/// The DOS end-of-file byte.
inline constexpr char kEndOfFileByte = '\x1a';

/// The first `max_lines` lines of `file_text`, without their line ends. A
/// last line without a line end counts as a line; a text that ends right
/// after a line end has no further, empty line.
std::vector<std::string> splitTextLines(std::string_view file_text, std::size_t max_lines);

}  // namespace mirvando

#endif  // MIRVANDO_APP_TEXT_LINES_H_
