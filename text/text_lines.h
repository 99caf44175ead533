#ifndef MIRVANDO_TEXT_TEXT_LINES_H_
#define MIRVANDO_TEXT_TEXT_LINES_H_

// The door walks its text files (settings, drop file, port definition
// files, the list read back) a line at a time here. Files written by DOS tools end lines with CR LF, but a sysop editing
// on Linux may leave LF alone, and some old editors write CR alone. A byte 26
// (Ctrl-Z) is the DOS end-of-file mark: it and whatever follows are not part
// of the file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {

/// The DOS end-of-file byte.
inline constexpr char kEndOfFileByte = '\x1a';

/// Which bytes end a line.
enum class LineEnds {
  CrLfLfOrCr,  // CR LF, LF alone and CR alone each end one line
  CrLfOrLf,    // CR LF and LF alone end a line; a CR alone is a byte of the line
};

/// What a byte 26 means in a text.
enum class EndOfFileMark {
  EndsText,     // the byte and whatever follows are not part of the text
  AtTheEnd,     // ends the text where nothing but line ends (and more 26s) follow it;
                // elsewhere a byte of its line
  Ignored,      // a byte like any other
};

/// How the door reads one kind of file: its first `MaxLines` lines, ended
/// as `Ends` says, with a byte 26 taken as `Mark` says. Each kind of file
/// has one, kept beside its parser, for the parser and for every reader of
/// the file's head.
struct LineRules {
  std::size_t MaxLines;
  LineEnds Ends;
  EndOfFileMark Mark;
};

/// `text` without its end-of-file mark and what follows it.
std::string_view withoutEndOfFile(std::string_view text);

/// Walks a text a line at a time, without copying it. A last line without a
/// line end counts as a line; a text that ends right after a line end has
/// no further, empty line.
class LineReader {
 public:
  explicit LineReader(std::string_view text, LineEnds ends = LineEnds::CrLfLfOrCr)
      : text_(text), ends_(ends), next_lf_(text.find('\n')), next_cr_(text.find('\r')) {}

  bool atEnd() const { return position_ >= text_.size(); }

  /// The next line without its line end; the empty text once at the end.
  std::string_view next();

 private:
  std::string_view text_;
  LineEnds ends_;
  std::size_t position_ = 0;
  std::size_t next_lf_;  // where the next LF and CR stand (npos: none left)
  std::size_t next_cr_;
};

/// The lines of a text that arrives a part at a time, exactly as LineReader
/// gives them for the whole text after withoutEndOfFile: CR LF, LF alone or
/// CR alone end a line, and a byte 26 ends the text. A line given by `next`
/// stays valid until the next `add`.
class PartedLines {
 public:
  /// The next part of the text.
  void add(std::string_view part);
  /// No part is left: what remains is the last line.
  void finish() { finished_ = true; }
  /// Whether the text has ended (finished, or cut by a byte 26).
  bool finished() const { return finished_; }
  /// Sets `line` to the next complete line and returns true, or returns
  /// false when no complete line is waiting.
  bool next(std::string_view& line);

 private:
  std::string held_;  // what has come and has not yet been given as lines
  std::size_t at_ = 0;
  bool finished_ = false;
};

/// The first `max_lines` lines of `file_text`, without their line ends.
std::vector<std::string> splitTextLines(std::string_view file_text, std::size_t max_lines,
                                        LineEnds ends = LineEnds::CrLfLfOrCr,
                                        EndOfFileMark mark = EndOfFileMark::EndsText);

/// The lines of `file_text` by `rules`.
inline std::vector<std::string> splitTextLines(std::string_view file_text,
                                               const LineRules& rules) {
  return splitTextLines(file_text, rules.MaxLines, rules.Ends, rules.Mark);
}

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_TEXT_LINES_H_
