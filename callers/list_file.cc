#include "callers/list_file.h"

#include <cmath>
#include <utility>

#include "callers/caller_record.h"
#include "errors/door_error.h"
#include "text/code_page_437.h"
#include "text/numeric_value.h"
#include "text/text_lines.h"

namespace mirvando {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A row cut for reading back: the frame byte, a blank and the 7-character
// row colour, then the fields from the name to column B.
constexpr std::size_t kPrefixLength = 9;
constexpr std::size_t kBodyLength = 73;

// The list read back must hold every line it is read for; running past its
// end is the fault that sends the run to the recovery.
std::string_view nextLine(LineReader& reader) {
  if (reader.atEnd()) {
    throw DoorError(ErrorNumber::InputPastEndOfFile, "list file read past its end");
  }
  return reader.next();
}

bool contains(std::string_view line, char byte) {
  return line.find(byte) != std::string_view::npos;
}

// Old lists may hold rows whose date column starts with two blanks; moving
// the date and the separator after it one place left lines them up again.
void repairRow(std::string& body) {
  constexpr std::size_t kFirst = 46;  // body position 47
  constexpr std::size_t kLast = 54;   // body position 55
  if (body.size() <= kFirst + 1 || body[kFirst] != ' ' || body[kFirst + 1] != ' ') {
    return;
  }
  const std::size_t last = body.size() - 1 < kLast ? body.size() - 1 : kLast;
  for (std::size_t i = kFirst; i < last; ++i) {
    body[i] = body[i + 1];
  }
  body[last] = ' ';
}

int seedNumber(std::string_view prefix, std::size_t start, std::size_t length) {
  if (start >= prefix.size()) {
    return 0;
  }
  return static_cast<int>(std::nearbyint(numericValue(prefix.substr(start, length))));
}

}  // namespace

int usableListLength(float list_length) {
  // A length below 1 would never stop the reading back; the list keeps the
  // whole part, and at least the newest caller.
  return list_length < 1 ? 1 : static_cast<int>(std::floor(list_length));
}

void readHistory(std::string_view file_text, int list_length, History& history) {
  history.Rows.clear();
  history.SeedIntensity = 1;
  history.SeedColour = 34;
  const std::size_t most_rows_kept = static_cast<std::size_t>(list_length - 1);

  LineReader reader(file_text);
  while (!contains(nextLine(reader), cp437::kSeparatorLeft)) {
  }

  while (!reader.atEnd()) {
    std::string_view line = nextLine(reader);
    // Empty lines between rows are skipped; the line after one is read
    // straight away, so an empty last line runs past the end.
    while (line.empty()) {
      line = nextLine(reader);
    }
    if (contains(line, cp437::kBottomLeft)) {
      break;
    }
    if (history.Rows.size() == most_rows_kept) {
      break;
    }
    const std::size_t frame = line.find(cp437::kDoubleVertical);
    if (frame == std::string_view::npos) {
      throw DoorError(ErrorNumber::InputPastEndOfFile, "list row without its frame byte");
    }
    const std::string_view row = line.substr(frame);
    OldRow old;
    old.RowPrefix = std::string(row.substr(0, kPrefixLength));
    if (row.size() > kPrefixLength) {
      old.RowBody = std::string(row.substr(kPrefixLength, kBodyLength));
    }
    repairRow(old.RowBody);
    history.Rows.push_back(std::move(old));
  }

  if (history.Rows.empty()) {
    history.SeedIntensity = 0;
    history.SeedColour = 0;
  } else {
    const std::string& prefix = history.Rows.front().RowPrefix;
    history.SeedIntensity = seedNumber(prefix, 4, 1);
    history.SeedColour = seedNumber(prefix, 6, 2);
  }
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

std::string composeOldRow(ListPass pass, const ScreenCodes& codes, const OldRow& row) {
  std::string line;
  if (pass == ListPass::Colour) {
    // The prefix carries the row's own colour, so the row keeps it.
    line = row.RowPrefix;
  } else {
    line = cp437::kDoubleVertical;
    line += ' ';
  }
  line += row.RowBody;
  line += ' ';
  line += codes.FrameColour;
  line += cp437::kDoubleVertical;
  return line;
}

std::string composeListFile(ListPass pass, const ScreenCodes& codes, std::string_view head,
                            const CallerRecord& record, const std::vector<OldRow>& rows,
                            std::string_view foot) {
  std::string text(head);
  text += composeNewRow(pass, codes, record);
  text += kCrLf;
  for (const OldRow& row : rows) {
    text += composeOldRow(pass, codes, row);
    text += kCrLf;
  }
  text += foot;
  text += kCrLf;
  return text;
}

}  // namespace mirvando
