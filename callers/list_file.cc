#include "callers/list_file.h"

#include <algorithm>
#include <cmath>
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

// The list read back must hold every line it is read for; running past its
// end is the fault that sends the run to the recovery.
template <typename Lines>
std::string_view nextLine(Lines& reader) {
  if (reader.atEnd()) {
    throw DoorError(ErrorNumber::InputPastEndOfFile, "list file read past its end");
  }
  return reader.next();
}

// The lines of a list file read a part at a time, cut as LineReader cuts the
// whole text (CR LF, LF alone or CR alone end a line). No more of the file
// is held than the part read and the line being cut, of which the first
// kLongestLine bytes are kept: far more than any list row.
class StreamedLines {
 public:
  explicit StreamedLines(FileReader& reader) : reader_(reader) {}

  bool atEnd() { return !available(); }

  std::string_view next() {
    line_.clear();
    while (available()) {
      const std::size_t end = part_.find_first_of("\r\n", at_);
      const std::size_t stop = end == std::string_view::npos ? part_.size() : end;
      keep(part_.substr(at_, stop - at_));
      if (end == std::string_view::npos) {
        at_ = part_.size();
        continue;
      }
      at_ = end + 1;
      if (part_[end] == '\r' && available() && part_[at_] == '\n') {
        ++at_;
      }
      break;
    }
    return line_;
  }

 private:
  static constexpr std::size_t kLongestLine = 1u << 20;

  // Whether a byte is waiting at at_, reading the next part when needed.
  bool available() {
    while (at_ >= part_.size() && !ended_) {
      at_ = 0;
      if (!reader_.nextPart(part_)) {
        part_ = {};
        ended_ = true;
      }
    }
    return at_ < part_.size();
  }

  void keep(std::string_view piece) {
    if (line_.size() < kLongestLine) {
      line_.append(piece.substr(0, kLongestLine - line_.size()));
    }
  }

  FileReader& reader_;
  std::string_view part_;
  std::size_t at_ = 0;
  bool ended_ = false;
  std::string line_;
};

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
  return static_cast<int>(std::nearbyint(numericValue(prefix.substr(start, length))));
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
    if (holdsByte(line, cp437::kBottomLeft)) {
      break;
    }
    if (rows == most_rows) {
      break;
    }
    const std::size_t frame = line.find(cp437::kDoubleVertical);
    if (frame == std::string_view::npos) {
      throw DoorError(ErrorNumber::InputPastEndOfFile, "list row without its frame byte");
    }
    keep(line.substr(frame, kPrefixLength + kBodyLength));
    ++rows;
  }
}

// The old row of `row` (from its frame byte on, as readRows gives it).
OldRow cutRow(std::string_view row) {
  OldRow old;
  old.RowPrefix = row.substr(0, kPrefixLength);
  if (row.size() > kPrefixLength) {
    old.RowBody = row.substr(kPrefixLength, kBodyLength);
  }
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

// Reads the rows of the file `reader` reads into `history.Rows`: each row
// kept is copied into `history.Text`, and the views are made once the
// reading has ended, also when it ends with a fault.
void readRowsOfFile(FileReader& file, std::size_t most_rows, History& history) {
  std::vector<std::size_t> ends;  // where each row ends in history.Text
  const auto makeRows = [&history, &ends] {
    std::size_t start = 0;
    for (std::size_t end : ends) {
      history.Rows.push_back(cutRow(std::string_view(history.Text).substr(start, end - start)));
      start = end;
    }
  };
  StreamedLines reader(file);
  try {
    readRows(reader, most_rows, [&history, &ends](std::string_view row) {
      const std::size_t start = history.Text.size();
      history.Text.append(row);
      OldRow old = cutRow(std::string_view(history.Text).substr(start));
      if (needsRepair(old.RowBody)) {
        const std::string repaired = repairedRow(old.RowBody);
        history.Text.replace(start + kPrefixLength, repaired.size(), repaired);
      }
      ends.push_back(history.Text.size());
    });
  } catch (...) {
    makeRows();
    throw;
  }
  makeRows();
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

// Appends an old row in the form of the pass, with no text of its own in
// between: a long list is built without a string per row.
void appendOldRow(std::string& text, ListPass pass, const ScreenCodes& codes, const OldRow& row) {
  if (pass == ListPass::Colour) {
    // The prefix carries the row's own colour, so the row keeps it.
    text += row.RowPrefix;
  } else {
    text += cp437::kDoubleVertical;
    text += ' ';
  }
  text += row.RowBody;
  text += ' ';
  text += codes.FrameColour;
  text += cp437::kDoubleVertical;
}

}  // namespace

std::string composeOldRow(ListPass pass, const ScreenCodes& codes, const OldRow& row) {
  std::string line;
  appendOldRow(line, pass, codes, row);
  return line;
}

namespace {

// About this much of the text goes out at a time.
constexpr std::size_t kPartBytes = 64 * 1024;

}  // namespace

ListFileParts::ListFileParts(ListPass pass, const ScreenCodes& codes, std::string_view head,
                             const CallerRecord* record, const std::vector<OldRow>& rows,
                             std::string_view foot)
    : pass_(pass), codes_(codes), head_(head), rows_(rows), foot_(foot) {
  if (record != nullptr) {
    new_row_ = composeNewRow(pass, codes, *record);
    new_row_ += kCrLf;
  }
  foot_ += kCrLf;
  // A part ends after the row that passes its size, and no row is longer
  // than the new one: the room is taken once, here.
  const std::size_t longest_row =
      kPrefixLength + kBodyLength + codes.FrameColour.size() + 4 + new_row_.size();
  chunk_.reserve(kPartBytes + longest_row);
}

bool ListFileParts::next(std::string_view& part) {
  switch (stage_) {
    case Stage::Head:
      stage_ = Stage::Rows;
      chunk_ = new_row_;
      part = head_;
      return true;
    case Stage::Rows:
      if (handed_out_) {
        chunk_.clear();  // the part handed out last is written by now
      }
      while (next_row_ < rows_.size() && chunk_.size() < kPartBytes) {
        appendOldRow(chunk_, pass_, codes_, rows_[next_row_++]);
        chunk_ += kCrLf;
      }
      if (next_row_ == rows_.size()) {
        stage_ = Stage::Foot;
      }
      if (chunk_.empty()) {
        return next(part);
      }
      part = chunk_;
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
