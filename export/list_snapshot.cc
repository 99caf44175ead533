#include "export/list_snapshot.h"

#include <cstddef>

#include "callers/list_file.h"
#include "errors/door_error.h"
#include "screen/colour_codes.h"
#include "text/text_lines.h"
#include "text/text_pieces.h"

namespace mirvando {

namespace {

constexpr std::string_view kTitleWords = "hese are the last";  // "T" may have been cut off
constexpr std::string_view kTitleMiddle = " Callers to visit  ";

// Where the fields stand in a row's body (from the name to column B).
struct FieldPlace {
  std::size_t Start;
  std::size_t Length;
};
constexpr FieldPlace kName{0, 24};
constexpr FieldPlace kFrom{26, 19};
constexpr FieldPlace kVisitDate{46, 7};
constexpr FieldPlace kVisitTime{55, 6};
constexpr FieldPlace kColumnA{62, 5};
constexpr FieldPlace kColumnB{69, 4};

// In the heading's black-on-white text: the fixed words, then the labels.
constexpr FieldPlace kColumnALabel{63, 4};
constexpr FieldPlace kColumnBLabel{69, 4};

std::string field(std::string_view text, FieldPlace place) {
  if (place.Start >= text.size()) {
    return {};
  }
  return std::string(text.substr(place.Start, place.Length));
}

[[noreturn]] void damaged(const char* detail) {
  throw DoorError(ErrorNumber::InputPastEndOfFile, detail);
}

bool onlyLineEnds(std::string_view text) {
  return text.find_first_not_of("\r\n") == std::string_view::npos;
}

// The lines of the text, split as the door splits them when it reads the
// list back.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  LineReader reader(text);
  while (!reader.atEnd()) {
    lines.push_back(reader.next());
  }
  return lines;
}

// Length of the colour sequence at `at` (ESC "[" digits/";" "m"), 0 if none.
std::size_t colourSequenceLength(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != cp437::kEsc || text[at + 1] != '[') {
    return 0;
  }
  std::size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
    ++end;
  }
  return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
}

// Applies the parameters of one colour sequence, as an ANSI terminal does
// for the renditions the list uses; others (blink, reverse) are ignored.
void applyColourSequence(std::string_view parameters, TextAttribute& attribute) {
  std::size_t start = 0;
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) {
      end = parameters.size();
    }
    int value = 0;
    for (std::size_t i = start; i < end && value < 1000; ++i) {
      value = value * 10 + (parameters[i] - '0');
    }
    if (value == 0) {
      attribute = TextAttribute{};
    } else if (value == 1) {
      attribute.Intensity = 1;
    } else if (value == 22) {
      attribute.Intensity = 0;
    } else if (value >= 30 && value <= 37) {
      attribute.Foreground = value;
    } else if (value == 39) {
      attribute.Foreground = TextAttribute{}.Foreground;
    } else if (value >= 40 && value <= 47) {
      attribute.Background = value;
    } else if (value == 49) {
      attribute.Background = TextAttribute{}.Background;
    }
    start = end + 1;
  }
}

// The colour the title is drawn in: the sequences in front of its " /".
TextAttribute leadingColour(std::string_view line) {
  TextAttribute attribute;
  std::size_t at = 0;
  while (std::size_t length = colourSequenceLength(line, at)) {
    applyColourSequence(line.substr(at + 2, length - 3), attribute);
    at += length;
  }
  return attribute;
}

void readTitle(std::string_view line, ListSnapshot& snapshot) {
  snapshot.TitleColour = leadingColour(line);
  snapshot.TitleLine = withoutColourSequences(line);
  const std::string_view title = snapshot.TitleLine;

  const std::size_t words = title.find(kTitleWords);
  if (words == std::string_view::npos) {
    damaged("no title line three lines above the separator");
  }
  // The count is written with one leading blank (its sign place).
  std::size_t at = words + kTitleWords.size();
  if (at >= title.size() || title[at] != ' ') {
    damaged("title without its count");
  }
  ++at;
  const std::size_t digits_start = at;
  int count = 0;
  while (at < title.size() && title[at] >= '0' && title[at] <= '9') {
    if (at - digits_start == 9) {
      damaged("title count too long");
    }
    count = count * 10 + (title[at] - '0');
    ++at;
  }
  if (at == digits_start || title.substr(at, kTitleMiddle.size()) != kTitleMiddle) {
    damaged("title without its count");
  }
  snapshot.Count = count;

  std::string_view name = title.substr(at + kTitleMiddle.size());
  if (!name.empty() && name.back() == '\\') {
    name.remove_suffix(1);
  }
  snapshot.BbsName = withoutTrailingBlanks(name);
}

// The heading line is the frame byte, a blank, the black-on-white text, a
// blank and the frame byte again.
void readHeading(std::string_view line, ListSnapshot& snapshot) {
  const std::string visible = withoutColourSequences(line);
  std::string_view text = visible;
  const std::size_t first = text.find(cp437::kDoubleVertical);
  if (first != std::string_view::npos) {
    text.remove_prefix(first + 1);
  }
  if (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  const std::size_t last = text.rfind(cp437::kDoubleVertical);
  if (last != std::string_view::npos) {
    text = text.substr(0, last);
    if (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    }
  }
  snapshot.HeadingText = std::string(text);
  snapshot.ColumnALabel = field(text, kColumnALabel);
  snapshot.ColumnBLabel = field(text, kColumnBLabel);
}

RowSnapshot rowFrom(const OldRow& row) {
  RowSnapshot snapshot;
  snapshot.Body = row.RowBody;
  snapshot.Name = field(row.RowBody, kName);
  snapshot.From = field(row.RowBody, kFrom);
  snapshot.VisitDate = field(row.RowBody, kVisitDate);
  snapshot.VisitTime = field(row.RowBody, kVisitTime);
  snapshot.ColumnA = field(row.RowBody, kColumnA);
  snapshot.ColumnB = field(row.RowBody, kColumnB);
  rowColourOf(row, snapshot.Intensity, snapshot.Colour);
  return snapshot;
}

}  // namespace

ListSnapshot readListSnapshot(std::string_view file_text) {
  ListSnapshot snapshot;
  if (onlyLineEnds(file_text)) {
    // No caller recorded yet, or the door's recovery left the file holding
    // one empty line until its writing replaces it.
    return snapshot;
  }
  // The rows first: they raise the door's own faults for a damaged list.
  History history;
  readAllHistoryRows(std::string(file_text), history);
  const std::vector<OldRow>& rows = history.Rows;

  const std::vector<std::string_view> lines = splitLines(file_text);
  std::size_t separator = 0;
  while (separator < lines.size() && !holdsByte(lines[separator], cp437::kSeparatorLeft)) {
    ++separator;
  }
  if (separator == lines.size()) {
    damaged("no separator line");
  }
  // Title, top border, heading, separator.
  if (separator < 3) {
    damaged("no title line three lines above the separator");
  }
  snapshot.Present = true;
  readTitle(lines[separator - 3], snapshot);
  readHeading(lines[separator - 1], snapshot);
  for (std::size_t i = separator + 1; i < lines.size(); ++i) {
    if (holdsByte(lines[i], cp437::kBottomLeft)) {
      if (i + 1 < lines.size()) {
        snapshot.CreditLine = withoutColourSequences(lines[i + 1]);
      }
      break;
    }
  }
  for (const OldRow& row : rows) {
    snapshot.Rows.push_back(rowFrom(row));
  }
  return snapshot;
}

std::string withoutColourSequences(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t length = colourSequenceLength(text, at)) {
      at += length;
    } else {
      result += text[at];
      ++at;
    }
  }
  return result;
}

}  // namespace mirvando
