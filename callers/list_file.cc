#include "callers/list_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "callers/caller_record.h"
#include "errors/door_error.h"
#include "text/code_page_437.h"
#include "text/numeric_value.h"
#include "text/text_lines.h"
#include "text/text_pieces.h"

namespace mirvando {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A row cut for reading back: the frame byte, a blank and the 7-character
// row colour, then the fields from the name to column B.
constexpr std::size_t kPrefixLength = 9;
constexpr std::size_t kBodyLength = 73;

// No line of a list comes near this length: a longer one is a damaged list
// (a file of zeros, say), whose reading ends there.
constexpr std::size_t kLongestLine = 1u << 20;

// The list read back must hold every line it is read for; running past its
// end, or into a line far too long, is the fault that sends the run to the
// recovery.
template <typename Lines>
std::string_view nextLine(Lines& reader) {
  if (reader.atEnd()) {
    throw DoorError(ErrorNumber::InputPastEndOfFile, "list file read past its end");
  }
  const std::string_view line = reader.next();
  if (line.size() > kLongestLine) {
    throw DoorError(ErrorNumber::InputPastEndOfFile,
                    "list line longer than " + std::to_string(kLongestLine) + " bytes");
  }
  return line;
}

// The lines of a list file read a part at a time, cut as LineReader cuts the
// whole text (CR LF, LF alone or CR alone end a line). A line that lies
// within the part read is a view of it, valid until the next line is asked
// for; only a line that runs on into the next part is copied, and of a line
// longer than kLongestLine no more than one byte past that is read.
class StreamedLines {
 public:
  explicit StreamedLines(FileReader& reader) : reader_(reader) {}

  bool atEnd() { return !available(); }

  std::string_view next() {
    if (!available()) {
      return {};
    }
    const std::size_t end = ends_.find(at_);
    if (end != std::string_view::npos) {
      const std::string_view line = part_.substr(at_, end - at_);
      line_at_ = at_;
      skipLineEnd(end);
      return line;
    }
    line_at_ = std::string_view::npos;  // the line is copied
    line_.assign(part_.substr(at_, kLongestLine + 1));
    at_ = part_.size();
    while (line_.size() <= kLongestLine && available()) {
      const std::size_t stop = std::min(ends_.find(0), part_.size());
      line_.append(part_.substr(0, std::min(stop, kLongestLine + 1 - line_.size())));
      if (stop < part_.size()) {
        skipLineEnd(stop);
        break;
      }
      at_ = part_.size();
    }
    return line_;
  }

  // Whether `line`, the line next() gave last, holds the bottom frame
  // corner. Within the part one search finds it, going on from where it
  // stopped: a list holds the byte once, in its bottom border, so a part is
  // searched for it once rather than each line.
  bool holdsBottomLeft(std::string_view line) {
    if (line_at_ == std::string_view::npos) {
      return holdsByte(line, cp437::kBottomLeft);
    }
    if (next_bottom_ != std::string_view::npos && next_bottom_ < line_at_) {
      next_bottom_ = part_.find(cp437::kBottomLeft, line_at_);
    }
    return next_bottom_ < line_at_ + line.size();
  }

 private:
  // Whether a byte is waiting at at_, reading the next part when needed.
  bool available() {
    for (;;) {
      if (at_ < part_.size()) {
        if (!after_cr_) {
          return true;
        }
        after_cr_ = false;  // the CR that ended the last part and an LF are one line end
        at_ += part_[at_] == '\n' ? 1 : 0;
        continue;
      }
      if (ended_ || !reader_.nextPart(part_)) {
        part_ = {};
        ended_ = true;
        return false;
      }
      at_ = 0;
      ends_ = LineEndFinder(part_);
      next_bottom_ = part_.find(cp437::kBottomLeft);
    }
  }

  // Moves past the line end at `end`: CR LF, LF alone or CR alone.
  void skipLineEnd(std::size_t end) {
    at_ = end + 1;
    if (part_[end] == '\r') {
      if (at_ == part_.size()) {
        after_cr_ = true;  // its LF, if any, starts the next part
      } else if (part_[at_] == '\n') {
        ++at_;
      }
    }
  }

  FileReader& reader_;
  std::string_view part_;
  std::size_t at_ = 0;
  LineEndFinder ends_;
  std::size_t line_at_ = 0;  // where the line given last starts in the part (npos: copied)
  std::size_t next_bottom_ = std::string_view::npos;  // the next bottom corner in the part
  bool after_cr_ = false;
  bool ended_ = false;
  std::string line_;
};

// Whether a row line is the bottom border: it holds the bottom frame corner.
bool holdsBottomLeft(LineReader&, std::string_view line) {
  return holdsByte(line, cp437::kBottomLeft);
}

bool holdsBottomLeft(StreamedLines& lines, std::string_view line) {
  return lines.holdsBottomLeft(line);
}

// Old lists may hold rows whose date column starts with two blanks; moving
// the date and the separator after it one place left lines them up again.
// Rows written by the door never need it, so the repaired copy is rare.
bool needsRepair(std::string_view body) {
  constexpr std::size_t kFirst = 46;  // body position 47
  return body.size() > kFirst + 1 && body[kFirst] == ' ' && body[kFirst + 1] == ' ';
}

std::string repairedRow(std::string_view body) {
  constexpr std::size_t kFirst = 46;  // body position 47
  constexpr std::size_t kLast = 54;   // body position 55
  std::string repaired(body);
  const std::size_t last = repaired.size() - 1 < kLast ? repaired.size() - 1 : kLast;
  for (std::size_t i = kFirst; i < last; ++i) {
    repaired[i] = repaired[i + 1];
  }
  repaired[last] = ' ';
  return repaired;
}

int seedNumber(std::string_view prefix, std::size_t start, std::size_t length) {
  if (start >= prefix.size()) {
    return 0;
  }
  return static_cast<int>(nearestWhole(numericValue(prefix.substr(start, length))));
}

// Cuts the row lines after the separator into old rows, stopping at the
// bottom border, at the end of the text or once `most_rows` rows are held;
// `keep` takes each row from its frame byte on (a view valid until the next
// line is read). Raises DoorError 62 as readHistory describes; the rows kept
// so far stay kept.
template <typename Lines, typename Keep>
void readRows(Lines& reader, std::size_t most_rows, Keep keep) {
  while (!holdsByte(nextLine(reader), cp437::kSeparatorLeft)) {
  }
  std::size_t rows = 0;
  while (!reader.atEnd()) {
    std::string_view line = nextLine(reader);
    // Empty lines between rows are skipped; the line after one is read
    // straight away, so an empty last line runs past the end.
    while (line.empty()) {
      line = nextLine(reader);
    }
    if (holdsBottomLeft(reader, line)) {
      break;
    }
    if (rows == most_rows) {
      break;
    }
    // A row the door wrote starts with its frame byte: no search for it.
    const std::size_t frame =
        line.front() == cp437::kDoubleVertical ? 0 : line.find(cp437::kDoubleVertical);
    if (frame == std::string_view::npos) {
      throw DoorError(ErrorNumber::InputPastEndOfFile, "list row without its frame byte");
    }
    keep(line.substr(frame, kPrefixLength + kBodyLength));
    ++rows;
  }
}

// The old row of `row` (from its frame byte on, as readRows gives it). A
// row of no more than its prefix has an empty body at the row's end: no
// text of a row read back points nowhere, so each can be copied as it is.
OldRow cutRow(std::string_view row) {
  OldRow old;
  old.RowPrefix = row.substr(0, kPrefixLength);
  old.RowBody = row.substr(std::min(row.size(), kPrefixLength), kBodyLength);
  return old;
}

// Reads the rows of `history.Text` into `history.Rows`, as views into it.
void readRowsOfText(std::size_t most_rows, History& history) {
  const std::string_view file_text = history.Text;
  // A row line is about 93 bytes: room for the rows the text can hold.
  history.Rows.reserve(std::min(most_rows, file_text.size() / 80 + 1));
  LineReader reader(file_text);
  readRows(reader, most_rows, [&history](std::string_view row) {
    OldRow old = cutRow(row);
    if (needsRepair(old.RowBody)) {
      old.RowBody = history.Repaired.emplace_back(repairedRow(old.RowBody));
    }
    history.Rows.push_back(old);
  });
}

// The rows read from a file are kept in blocks of about this size.
constexpr std::size_t kBlockBytes = 64 * 1024;

// Reads the rows of the file `reader` reads into `history.Rows`: each row
// kept is copied into the blocks of `history.Kept`, which never move, so
// each row's views are made as it is read.
void readRowsOfFile(FileReader& file, std::size_t most_rows, History& history) {
  // Room for the rows a list of up to 65536 is read for, taken at once: the
  // vector never moves its rows, and the pages of room left unused are never
  // touched, so they cost no memory.
  history.Rows.reserve(std::min<std::size_t>(most_rows, 1u << 16));
  StreamedLines reader(file);
  readRows(reader, most_rows, [&history](std::string_view row) {
    if (history.Kept.empty() || history.Kept.back().size() + row.size() > kBlockBytes) {
      history.Kept.emplace_back().reserve(std::max(kBlockBytes, row.size()));
    }
    std::string& block = history.Kept.back();
    const std::size_t start = block.size();
    block.append(row);
    OldRow old = cutRow(std::string_view(block).substr(start));
    if (needsRepair(old.RowBody)) {
      const std::string repaired = repairedRow(old.RowBody);
      block.replace(start + kPrefixLength, repaired.size(), repaired);
    }
    history.Rows.push_back(old);
  });
}

void takeSeed(History& history) {
  if (history.Rows.empty()) {
    history.SeedIntensity = 0;
    history.SeedColour = 0;
  } else {
    rowColourOf(history.Rows.front(), history.SeedIntensity, history.SeedColour);
  }
}

// Starts `history` afresh on a new text.
void startHistory(std::string file_text, History& history) {
  history.Rows.clear();
  history.Repaired.clear();
  history.Kept.clear();
  history.Text = std::move(file_text);
  history.SeedIntensity = 1;
  history.SeedColour = 34;
}

}  // namespace

int usableListLength(float list_length) {
  // A length below 1 would never stop the reading back; the list keeps the
  // whole part, and at least the newest caller.
  return list_length < 1 ? 1 : static_cast<int>(std::floor(list_length));
}

void readHistory(std::string file_text, int list_length, History& history) {
  startHistory(std::move(file_text), history);
  readRowsOfText(static_cast<std::size_t>(list_length - 1), history);
  takeSeed(history);
}

void readHistory(FileReader& file, int list_length, History& history) {
  readListRows(file, static_cast<std::size_t>(list_length - 1), history);
  takeSeed(history);
}

void readListRows(FileReader& file, std::size_t most_rows, History& history) {
  startHistory({}, history);
  readRowsOfFile(file, most_rows, history);
}

void readAllHistoryRows(std::string file_text, History& history) {
  startHistory(std::move(file_text), history);
  readRowsOfText(std::numeric_limits<std::size_t>::max(), history);
}

void rowColourOf(const OldRow& row, int& intensity, int& colour) {
  intensity = seedNumber(row.RowPrefix, 4, 1);
  colour = seedNumber(row.RowPrefix, 6, 2);
}

void nextRowColour(int seed_intensity, int seed_colour, int& intensity, int& colour) {
  intensity = seed_intensity;
  colour = seed_colour;
  if (colour < 30) {
    colour = 30;
  }
  if (colour >= 37) {
    // Normal and bright take turns. Any other digit (a row edited to faint,
    // 2) turns to normal: 1 - 2 would be -1, a row colour one character too
    // long, which shifts the new row's fields when it is read back.
    intensity = intensity == 0 ? 1 : 0;
    colour = 30;
  }
  ++colour;
}

std::string callerCount(std::size_t rows_in_new_list) {
  std::string count = " " + std::to_string(rows_in_new_list);
  if (count.size() < 4) {
    count.append(4 - count.size(), ' ');
  }
  return count;
}

std::string composeNewRow(ListPass pass, const ScreenCodes& codes, const CallerRecord& record) {
  std::string row(1, cp437::kDoubleVertical);
  row += ' ';
  if (pass == ListPass::Colour) {
    row += codes.RowColour;
  }
  row += record.Name;
  row += cp437::kSingleVertical;
  row += ' ';
  row += record.From;
  row += cp437::kSingleVertical;
  row += record.VisitDate;
  row += cp437::kSingleVertical;
  row += ' ';
  row += record.VisitTime;
  row += cp437::kSingleVertical;
  row += record.ColumnA;
  row += cp437::kSingleVertical;
  row += ' ';
  row += record.ColumnB;
  row += ' ';
  row += codes.FrameColour;
  row += cp437::kDoubleVertical;
  return row;
}

namespace {

// An old row in the form of the pass is its lead, its body and the end the
// pass gives every row: the colour pass keeps the row's own prefix, which
// carries its colour; the plain pass puts the frame and a blank.
constexpr std::string_view kPlainLead = "\xba ";

std::string_view rowLead(ListPass pass, const OldRow& row) {
  return pass == ListPass::Colour ? row.RowPrefix : kPlainLead;
}

// After the body: a blank, the frame's colour and the frame.
std::string rowEnd(const ScreenCodes& codes) {
  return ' ' + codes.FrameColour + cp437::kDoubleVertical;
}

// kPlainLead, padded for a short copy.
constexpr ListFileParts::ShortPiece kShortPlainLead = {'\xba', ' '};

// About this much of the text goes out at a time.
constexpr std::size_t kPartBytes = 64 * 1024;

}  // namespace

std::string composeOldRow(ListPass pass, const ScreenCodes& codes, const OldRow& row) {
  std::string line(rowLead(pass, row));
  line += row.RowBody;
  line += rowEnd(codes);
  return line;
}

ListFileParts::ListFileParts(ListPass pass, const ScreenCodes& codes, std::string_view head,
                             const CallerRecord* record, const std::vector<OldRow>& rows,
                             std::string_view foot)
    : pass_(pass), head_(head), rows_(rows), row_end_(rowEnd(codes) + std::string(kCrLf)),
      foot_(foot) {
  if (record != nullptr) {
    new_row_ = composeNewRow(pass, codes, *record);
    new_row_ += kCrLf;
  }
  foot_ += kCrLf;
  // A part ends after the row that passes its size, and the first holds the
  // new row too: the room is taken once, here, and the rows are copied into
  // it piece by piece, with room for a short copy's slack past the last.
  const std::size_t longest_row = kPrefixLength + kBodyLength + row_end_.size();
  room_ = kPartBytes + new_row_.size() + longest_row + kShortCopy;
  chunk_.reset(new char[room_]);  // not filled first: only what is copied in is sent
  if (row_end_.size() <= kShortCopy) {
    row_end_.copy(short_row_end_.data(), row_end_.size());
  }
}

// The row's pieces copied where the part has got to. In the colour pass a
// row read back from a file has its prefix and body side by side, and is
// copied in one piece. The plain pass's lead and the end of every row are a
// few bytes each: copied as a block of a fixed size, which needs no call,
// the bytes past the piece written over by the next.
void ListFileParts::putOldRow(const OldRow& row) {
  const std::string_view lead = rowLead(pass_, row);
  const std::size_t size = lead.size() + row.RowBody.size() + row_end_.size();
  if (used_ + size + kShortCopy > room_) {
    // A row built longer than any read back: room for it too.
    std::unique_ptr<char[]> larger(new char[used_ + size + kShortCopy]);
    std::memcpy(larger.get(), chunk_.get(), used_);
    chunk_ = std::move(larger);
    room_ = used_ + size + kShortCopy;
  }
  const auto put = [this](std::string_view piece) {
    std::memcpy(chunk_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
  };
  const auto putShort = [this](const ShortPiece& piece, std::size_t length) {
    std::memcpy(chunk_.get() + used_, piece.data(), piece.size());
    used_ += length;
  };
  if (!row.RowBody.empty() && lead.data() + lead.size() == row.RowBody.data()) {
    put(std::string_view(lead.data(), lead.size() + row.RowBody.size()));
  } else {
    if (pass_ == ListPass::Plain) {
      putShort(kShortPlainLead, kPlainLead.size());
    } else {
      put(lead);
    }
    put(row.RowBody);
  }
  if (row_end_.size() <= kShortCopy) {
    putShort(short_row_end_, row_end_.size());
  } else {
    put(row_end_);
  }
}

bool ListFileParts::next(std::string_view& part) {
  switch (stage_) {
    case Stage::Head:
      stage_ = Stage::Rows;
      new_row_.copy(chunk_.get(), new_row_.size());
      used_ = new_row_.size();
      part = head_;
      return true;
    case Stage::Rows:
      if (handed_out_) {
        used_ = 0;  // the part handed out last is written by now
      }
      while (next_row_ < rows_.size() && used_ < kPartBytes) {
        putOldRow(rows_[next_row_++]);
      }
      if (next_row_ == rows_.size()) {
        stage_ = Stage::Foot;
      }
      if (used_ == 0) {
        return next(part);
      }
      part = std::string_view(chunk_.get(), used_);
      handed_out_ = true;
      return true;
    case Stage::Foot:
      stage_ = Stage::Done;
      part = foot_;
      return true;
    case Stage::Done:
      break;
  }
  return false;
}

std::string composeListFile(ListPass pass, const ScreenCodes& codes, std::string_view head,
                            const CallerRecord& record, const std::vector<OldRow>& rows,
                            std::string_view foot) {
  ListFileParts parts(pass, codes, head, &record, rows, foot);
  std::string text;
  std::string_view part;
  while (parts.next(part)) {
    text += part;
  }
  return text;
}

}  // namespace mirvando
