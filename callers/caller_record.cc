#include "callers/caller_record.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "text/code_page_437.h"
#include "text/month_names.h"
#include "text/numeric_value.h"
#include "callers/drop_file.h"
#include "platform/speaker.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

constexpr std::size_t kNameWidth = 24;
constexpr std::size_t kFromWidth = 19;
constexpr std::size_t kDateWidth = 7;
constexpr std::size_t kTimeWidth = 6;
constexpr std::size_t kColumnAWidth = 5;
constexpr std::size_t kColumnBWidth = 4;
constexpr std::size_t kLabelWidth = 4;

using namespace drop_line;

// Above this speed the column shows kilobits ("14.4") to stay 5 wide.
constexpr float kLongestPlainSpeed = 9600.0f;

// A settings typo such as 1E30 must not keep the speaker going for hours:
// 100 pairs is about five seconds.
constexpr int kMostAlertPairs = 100;

std::string twoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string speedText(const std::string& speed) {
  if (numericValue(speed) <= kLongestPlainSpeed) {
    return " " + speed;
  }
  const char third = speed.size() >= 3 ? speed[2] : ' ';
  return " " + speed.substr(0, 2) + "." + third;
}

void chooseColumnA(const DropFile& drop_file, float choice, CallerRecord& record) {
  record.ColumnALabel = "Baud";
  record.ColumnAText = drop_file.line(kSpeedLine);
  if (choice == 2.0f) {
    record.ColumnAText = "Lockd";
  } else if (choice == 3.0f) {
    record.ColumnALabel = "D/ls";
    record.ColumnAText = " " + drop_file.line(kDownloadsLine);
  } else if (choice == 4.0f) {
    record.ColumnALabel = "U/ls";
    record.ColumnAText = " " + drop_file.line(kUploadsLine);
  } else if (choice <= 1.0f) {
    record.ColumnAText = speedText(drop_file.line(kSpeedLine));
  }
  record.ColumnALabel = fixedWidth(record.ColumnALabel, kLabelWidth);
}

void chooseColumnB(const DropFile& drop_file, float choice, CallerRecord& record) {
  record.ColumnBLabel = "Node";
  record.ColumnBText = drop_file.line(kNodeLine);
  if (choice == 2.0f) {
    record.ColumnBLabel = "Levl";
    record.ColumnBText = drop_file.line(kLevelLine);
  } else if (choice == 3.0f) {
    record.ColumnBLabel = "U/ls";
    record.ColumnBText = drop_file.line(kUploadsLine);
  } else if (choice == 4.0f) {
    record.ColumnBLabel = "D/ls";
    record.ColumnBText = drop_file.line(kDownloadsLine);
  }
  record.ColumnBLabel = fixedWidth(record.ColumnBLabel, kLabelWidth);
}

}  // namespace

std::string fixedWidth(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

namespace {

// A board that keeps its users in UTF-8 writes their names so; the list is
// code page 437, so such a name is recorded as its code page 437 letters, and
// cut only then, so that no character is cut in half.
std::string callerText(const std::string& line, std::size_t width) {
  if (std::optional<std::string> letters = utf8AsCodePage437(line)) {
    return fixedWidth(*letters, width);
  }
  return fixedWidth(line, width);
}

}  // namespace

void takeNameAndFrom(const DropFile& drop_file, CallerRecord& record) {
  // Cut before the stand-in: it replaces byte for byte.
  record.Name = harmlessCallerText(callerText(drop_file.line(kNameLine), kNameWidth));
  record.From = harmlessCallerText(callerText(drop_file.line(kFromLine), kFromWidth));
}

std::string harmlessCallerText(std::string_view text) {
  std::string harmless(text);
  for (char& c : harmless) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == cp437::kBottomLeft) {
      c = kCallerTextStandIn;
    }
  }
  return harmless;
}

void buildCallerRecord(const DropFile& drop_file, const ColumnChoices& settings, const LocalTime& now,
                       CallerRecord& record) {
  chooseColumnA(drop_file, settings.ColumnAChoice, record);
  chooseColumnB(drop_file, settings.ColumnBChoice, record);
  record.VisitDate = visitDate(now.Month, now.Day);
  record.VisitTime = visitTime(now.Hour, now.Minute);
}

std::string visitDate(int month, int day) {
  // Month names are padded in front to the width of "Sept", the one long name.
  std::string name(monthName(month));
  if (name.empty() || name.front() != 'S') {
    name = " " + name;
  }
  std::string day_text = twoDigits(day);
  if (day_text.front() == '0') {
    day_text = " " + std::to_string(day);
  }
  return fixedWidth(name + "." + day_text, kDateWidth);
}

std::string visitTime(int hour, int minute) {
  std::string suffix = "a";
  if (hour > 12) {
    hour -= 12;
    suffix = "p";
  }
  if (hour == 12) {
    suffix = "p";
  }
  if (hour == 0) {
    hour = 12;
  }
  std::string time =
      fixedWidth(std::to_string(hour) + ":" + twoDigits(minute) + suffix, kTimeWidth);
  if (hour < 10) {
    time = fixedWidth(" " + time, kTimeWidth);
  }
  return time;
}

void finishColumns(CallerRecord& record) {
  std::string column_a = record.ColumnAText;
  if (column_a.size() < 4) {
    column_a = " " + column_a;
  }
  // The column values come from the drop file as well, and go into the row.
  record.ColumnA = harmlessCallerText(fixedWidth(column_a, kColumnAWidth));

  // Short values are centred by hand; the padding goes round the text as it
  // stands, leading blanks and all.
  const std::string& text = record.ColumnBText;
  const std::string trimmed(withoutLeadingBlanks(text));
  std::string column_b;
  switch (trimmed.size()) {
    case 3:
      column_b = text + " ";
      break;
    case 2:
      column_b = " " + text + " ";
      break;
    case 1:
      column_b = "  " + text + " ";
      break;
    default:
      column_b = trimmed;
      break;
  }
  record.ColumnB = harmlessCallerText(fixedWidth(column_b, kColumnBWidth));
}

void soundArrivalAlert(float alert_count, Speaker& speaker) {
  if (!(alert_count > 0.0f)) {
    return;
  }
  // One pair for each whole count from 1 to n + 5.
  const float pairs = std::min(std::floor(alert_count + 5.0f), static_cast<float>(kMostAlertPairs));
  for (int pair = 1; static_cast<float>(pair) <= pairs; ++pair) {
    speaker.tone(3000, 0.5);
    speaker.tone(3600, 0.5);
  }
}

}  // namespace mirvando
