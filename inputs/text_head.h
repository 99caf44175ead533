#ifndef MIRVANDO_INPUTS_TEXT_HEAD_H_
#define MIRVANDO_INPUTS_TEXT_HEAD_H_

// The part of a text file a run reads: its first lines, read a part at a
// time and no further, so that what lies beyond them (a file grown to
// gigabytes) costs neither time nor memory.

#include <cstddef>
#include <string>

#include "platform/file_system.h"
#include "text/text_lines.h"

namespace mirvando {

/// The most a head may hold: far more than any real settings or drop file.
inline constexpr std::size_t kLongestTextHead = 8u << 20;

/// The text of the file `path` from its start to the end of its line
/// `max_lines` (lines ending as `ends` says), or the whole file when it is
/// shorter. With EndOfFileMark::AtTheEnd the rest of the file is looked at
/// as far as it holds only line ends and bytes 26; where anything else
/// follows, one byte past the last line stands for it, so that a byte 26 in
/// the head ends the text exactly where it would in the whole file. Raises
/// as FileSystem::openFile does, and 7 (out of memory) when the head would
/// be longer than kLongestTextHead.
std::string readTextHead(FileSystem& files, const std::string& path, std::size_t max_lines,
                         LineEnds ends, EndOfFileMark mark);

/// The head of the file `path` that a parser reading by `rules` uses.
inline std::string readTextHead(FileSystem& files, const std::string& path,
                                const LineRules& rules) {
  return readTextHead(files, path, rules.MaxLines, rules.Ends, rules.Mark);
}

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_TEXT_HEAD_H_
