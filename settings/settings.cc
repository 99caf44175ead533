#include "settings/settings.h"

#include <cmath>
#include <functional>
#include <vector>

#include "text/numeric_value.h"
#include "text/text_lines.h"
#include "errors/door_error.h"
#include "text/month_names.h"

namespace mirvando {
namespace {

// Lines 12 and 15 pick from this list by walking on from a group start: two
// groups of letters, then the month names, which the walk may run into.
constexpr int kLetterCount = 18;
constexpr const char* kChoiceLetters[kLetterCount] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                     "j", "k", "l", "m", "n", "a", "b", "c", "d"};
constexpr int kChoiceCount = kLetterCount + static_cast<int>(kMonthNames.size());

// The row tables are indexed by a 16-bit subscript; 16383 entries is the most
// the door has ever been able to reserve.
constexpr float kLargestRowTable = 16383.0f;

// The list head holds one line end for each head break, and a head longer than
// this cannot be built. Refusing such a value with the settings keeps the list
// files safe: a head that fails while the old list is read back would have
// the list files recreated empty.
constexpr float kMostHeadBreaks = 16383.0f;

std::string settingText(std::string line) {
  if (std::size_t comment = line.find(';'); comment != std::string::npos) {
    line.erase(comment);
  }
  // Only blanks are trimmed: a tab may be part of a value.
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

bool yesSetting(const std::string& line) { return line == "Y" || line == "y"; }

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

struct DisplayCodes {
  const char* First;
  const char* Second;
};

DisplayCodes displayCodesFor(const std::string& bbs_type) {
  if (bbs_type == "A") {
    return {"\x05\x10", "\x02"};
  }
  if (bbs_type == "B") {
    return {"{PB", "{NS"};
  }
  if (bbs_type == "C") {
    return {"\x05\x01", "\x0c"};
  }
  if (bbs_type == "D") {
    return {" ", "\x02"};
  }
  return {"", ""};
}

// Derives the values line by line in the order the door always has, noting
// each fault and going on, so that a sysop's check sees them all while a run
// still fails at the first one.
class Derivation {
 public:
  explicit Derivation(const SettingsLines& lines) : lines_(lines) {}

  float number(int line) {
    float value = 0.0f;
    attempt(line, [&] { value = numericValue(lines_[static_cast<std::size_t>(line)]); });
    return value;
  }

  void fault(int line, ErrorNumber number, std::string reason) {
    reading_.Faults.push_back({line, number, std::move(reason)});
  }

  // A failing step leaves what it was to set unchanged.
  void attempt(int line, const std::function<void()>& step) {
    try {
      step();
    } catch (const DoorError& error) {
      const std::string& text = lines_[static_cast<std::size_t>(line)];
      fault(line, error.number(),
            error.number() == ErrorNumber::Overflow
                ? "\"" + text + "\" is a number too large to hold"
                : std::string(errorText(error.number())));
    }
  }

  SettingsReading& reading() { return reading_; }

 private:
  const SettingsLines& lines_;
  SettingsReading reading_;
};

void pickFor(Derivation& derivation, int line, int group_start, float number,
             std::string& pick) {
  try {
    pick = pickChoice(group_start, number);
  } catch (const DoorError& error) {
    derivation.fault(line, error.number(),
                     numberText(number) + " picks past the end of the choice list (at most " +
                         std::to_string(kChoiceCount - group_start + 1) + ")");
  }
}

void sizeRowTables(Derivation& derivation, Settings& settings) {
  // Worked out in float, as the door always has, and rounded half to even.
  const float size = static_cast<float>(nearestWhole(settings.ListLength + 3.0f));
  if (!(size >= 1.0f && size <= kLargestRowTable)) {
    derivation.fault(settings_line::kListLengthLine, ErrorNumber::SubscriptOutOfRange,
                     numberText(settings.ListLength) + " gives row tables of " +
                         numberText(size) + " entries; they hold 1 to 16383");
    return;
  }
  settings.RowTableSize = static_cast<int>(size);
}

constexpr const char* kFieldNames[kSettingsLineCount + 1] = {
    "",
    "BbsName",
    "DropFilePath",
    "PlainListPath",
    "HistoryPath",
    "ExemptLevelText",
    "ListLength",
    "ColumnAChoice",
    "ColumnBChoice",
    "AlertCount",
    "FirstCodeWanted",
    "HeadBreaks",
    "TitleColourNumber",
    "ShowToCaller",
    "UseLockedSpeed",
    "BbsTypeNumber",
    "QuietLevelText",
};

}  // namespace

SettingsText readSettingsText(std::string_view file_text) {
  const std::vector<std::string> read = splitTextLines(file_text, kSettingsLineRules);
  SettingsText text;
  text.LinesRead = read.size();
  for (std::size_t n = 1; n <= read.size(); ++n) {
    text.Lines[n] = settingText(read[n - 1]);
  }
  return text;
}

SettingsLines readSettings(std::string_view file_text) {
  SettingsText text = readSettingsText(file_text);
  if (text.LinesRead < kSettingsLineCount) {
    throw DoorError(ErrorNumber::InputPastEndOfFile,
                    std::string(kSettingsFileName) + " holds " + std::to_string(text.LinesRead) +
                        " lines; a run needs " + std::to_string(kSettingsLineCount));
  }
  return text.Lines;
}

std::string_view settingsFieldName(int line) {
  if (line < 1 || line > kSettingsLineCount) {
    return {};
  }
  return kFieldNames[line];
}

std::string SettingsFault::detail() const {
  return std::string(kSettingsFileName) + " line " + std::to_string(Line) + " (" +
         std::string(settingsFieldName(Line)) + "): " + Reason;
}

SettingsReading readSettingsValues(const SettingsLines& lines) {
  Derivation derivation(lines);
  Settings& settings = derivation.reading().Values;
  using namespace settings_line;
  settings.BbsNameLine = lines[kBbsNameLine];
  settings.DropFilePath = lines[kDropFilePathLine];
  settings.PlainListPath = lines[kPlainListPathLine];
  settings.HistoryPath = lines[kHistoryPathLine];
  // The system would take such a name as cut short at the byte 0: the list's
  // lock or temporary file would be the list itself.
  for (int line : {kDropFilePathLine, kPlainListPathLine, kHistoryPathLine}) {
    if (lines[static_cast<std::size_t>(line)].find('\0') != std::string::npos) {
      derivation.fault(line, ErrorNumber::BadFileName, "the name holds byte 0, which no file name can");
    }
  }
  settings.ExemptLevelText = lines[kExemptLevelLine];
  settings.ListLength = derivation.number(kListLengthLine);
  settings.ColumnAChoice = derivation.number(kColumnALine);
  settings.ColumnBChoice = derivation.number(kColumnBLine);
  settings.AlertCount = derivation.number(kAlertCountLine);
  settings.FirstCodeWanted = yesSetting(lines[kFirstCodeLine]);
  settings.HeadBreaks = derivation.number(kHeadBreaksLine);
  if (settings.HeadBreaks < 1.0f) {
    settings.HeadBreaks = 1.0f;
  }
  if (settings.HeadBreaks > kMostHeadBreaks) {
    derivation.fault(kHeadBreaksLine, ErrorNumber::OutOfStringSpace,
                     numberText(settings.HeadBreaks) + " asks for more than 16383 line ends");
  }
  settings.TitleColourNumber = derivation.number(kTitleColourLine);
  settings.ShowToCaller = yesSetting(lines[kShowToCallerLine]);
  settings.UseLockedSpeed = yesSetting(lines[kUseLockedSpeedLine]);
  settings.BbsTypeNumber = derivation.number(kBbsTypeLine);
  settings.QuietLevelText = lines[kQuietLevelLine];

  pickFor(derivation, kTitleColourLine, 1, settings.TitleColourNumber, settings.TitleLetter);
  std::string bbs_pick;
  pickFor(derivation, kBbsTypeLine, 15, settings.BbsTypeNumber, bbs_pick);
  settings.BbsType = upperCase(bbs_pick);
  const DisplayCodes codes = displayCodesFor(settings.BbsType);
  settings.DisplayCode1 = codes.First;
  settings.DisplayCode2 = codes.Second;
  sizeRowTables(derivation, settings);
  return std::move(derivation.reading());
}

Settings deriveSettings(const SettingsLines& lines) {
  SettingsReading reading = readSettingsValues(lines);
  if (!reading.Faults.empty()) {
    const SettingsFault& first = reading.Faults.front();
    throw DoorError(first.Number, first.detail());
  }
  return std::move(reading.Values);
}

std::string pickChoice(int group_start, float number) {
  // The walk takes one text for each whole count up to the number, so the
  // pick is the text floor(number) - 1 places after the group start. Working
  // out where the walk ends, instead of walking, keeps a huge number quick.
  if (!(number >= 1.0f)) {
    return {};
  }
  const double last =
      static_cast<double>(group_start) - 1.0 + std::floor(static_cast<double>(number));
  if (group_start < 1 || last > kChoiceCount) {
    throw DoorError(ErrorNumber::OutOfData);
  }
  const int position = static_cast<int>(last);
  if (position <= kLetterCount) {
    return kChoiceLetters[position - 1];
  }
  return std::string(monthName(position - kLetterCount));
}

std::string bbsNameFrom(const std::string& line1, const std::string& current) {
  if (line1 == "0") {
    return current;
  }
  const std::size_t backslash = line1.find('\\');
  if (backslash == std::string::npos) {
    return current;
  }
  return line1.substr(backslash + 1);
}

}  // namespace mirvando
