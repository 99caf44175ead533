#ifndef MIRVANDO_TEXT_TEXT_LINES_H_
#define MIRVANDO_TEXT_TEXT_LINES_H_

// The door walks its text files (settings, drop file, port definition
// files, the list read back) a line at a time here. Files written by DOS tools end lines with CR LF, but a sysop editing
// on Linux may leave LF alone, and some old editors write CR alone. A byte 26
// (Ctrl-Z) is the DOS end-of-file mark: it and whatever follows are not part
// of the file.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

/// Finds the line ends (CR or LF) of one text from front to back, looking
/// at each byte once: where the processor compares sixteen bytes at a time
/// (x86-64, ARM with NEON), sixteen bytes are held against both CR and LF
/// in one pass; elsewhere one byte search for each, each going on from where
/// it stopped (the C library's searches beat a byte loop there).
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text = {}) : text_(text) {}

  /// Where the first CR or LF at or after `from` stands, or npos when none
  /// is left. `from` never goes back from one call to the next.
  std::size_t find(std::size_t from) {
    // What was found before holds until it is passed; none left stays none.
    if (!searched_ || (next_ != std::string_view::npos && next_ < from)) {
      next_ = findFrom(from);
      searched_ = true;
    }
    return next_;
  }

 private:
#if defined(__SSE2__) || defined(__ARM_NEON)
  using Block = unsigned char __attribute__((vector_size(16)));

  // 0xff where a byte of the sixteen at `at` is a CR or an LF.
  Block lineEndsAt(std::size_t at) const {
    Block bytes;
    std::memcpy(&bytes, text_.data() + at, sizeof bytes);
    return (bytes == '\r') | (bytes == '\n');
  }

  // The place of the first 0xff of `hits`, the sixteen bytes at `at`.
  static std::size_t firstHit(std::size_t at, Block hits) {
    std::uint64_t halves[2];
    static_assert(sizeof hits == sizeof halves);
    std::memcpy(halves, &hits, sizeof halves);
    static_assert(std::endian::native == std::endian::little);
    return at + static_cast<std::size_t>(halves[0] != 0 ? std::countr_zero(halves[0])
                                                         : 64 + std::countr_zero(halves[1])) / 8;
  }

  static bool anyHit(Block hits) {
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }

  std::size_t findFrom(std::size_t from) const {
    constexpr std::size_t kBlock = sizeof(Block);
    std::size_t at = from;
    // Thirty-two bytes a round, tested together, then sixteen, then one.
    for (; at + 2 * kBlock <= text_.size(); at += 2 * kBlock) {
      const Block first = lineEndsAt(at);
      const Block second = lineEndsAt(at + kBlock);
      if (anyHit(first | second)) {
        return anyHit(first) ? firstHit(at, first) : firstHit(at + kBlock, second);
      }
    }
    if (at + kBlock <= text_.size()) {
      const Block hits = lineEndsAt(at);
      if (anyHit(hits)) {
        return firstHit(at, hits);
      }
      at += kBlock;
    }
    for (; at < text_.size(); ++at) {
      if (text_[at] == '\r' || text_[at] == '\n') {
        return at;
      }
    }
    return std::string_view::npos;
  }
#else
  std::size_t findFrom(std::size_t from) {
    if (!searched_ || (next_lf_ != std::string_view::npos && next_lf_ < from)) {
      next_lf_ = text_.find('\n', from);
    }
    if (!searched_ || (next_cr_ != std::string_view::npos && next_cr_ < from)) {
      next_cr_ = text_.find('\r', from);
    }
    return next_lf_ < next_cr_ ? next_lf_ : next_cr_;
  }

  // Where the next LF and CR stand (npos: none left).
  std::size_t next_lf_ = std::string_view::npos;
  std::size_t next_cr_ = std::string_view::npos;
#endif

  std::string_view text_;
  bool searched_ = false;  // nothing looked for yet
  std::size_t next_ = std::string_view::npos;  // the line end found last (npos: none left)
};

/// Walks a text a line at a time, without copying it. A last line without a
/// line end counts as a line; a text that ends right after a line end has
/// no further, empty line.
class LineReader {
 public:
  explicit LineReader(std::string_view text, LineEnds ends = LineEnds::CrLfLfOrCr)
      : text_(text), ends_(ends), line_ends_(text) {}

  bool atEnd() const { return position_ >= text_.size(); }

  /// The next line without its line end; the empty text once at the end.
  std::string_view next();

 private:
  std::string_view text_;
  LineEnds ends_;
  std::size_t position_ = 0;
  LineEndFinder line_ends_;
};

/// The lines of a text that arrives a part at a time, exactly as LineReader
/// gives them for the whole text after withoutEndOfFile: CR LF, LF alone or
/// CR alone end a line, and a byte 26 ends the text. A line that lies within
/// one part is a view of it; only a line that runs from one part into the
/// next is copied. A part given to `add` must stay as it is until the next
/// `add`; a line given by `next` stays valid until the next `next` or `add`.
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
  // The line that ends at `end` of the part, with `start` its first byte.
  std::string_view lineEndingAt(std::size_t start, std::size_t end);

  std::string_view part_;  // the part being cut, without a byte 26 and what follows
  std::size_t at_ = 0;
  LineEndFinder ends_;
  std::string held_;        // the start of a line that runs on into the next part
  bool gave_held_ = false;  // the line given last is held_
  bool after_cr_ = false;   // a CR ended the last part: an LF first ends its CR LF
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
