#include "app/settings.h"

#include <cmath>
#include <vector>

#include "text/numeric_value.h"
#include "text/text_lines.h"
#include "errors/door_error.h"
#include "text/month_names.h"

namespace mirvando {
namespace {

constexpr int kSettingsLineCount = 16;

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

int rowTableSize(float list_length) {
  // Worked out in float, as the door always has, and rounded half to even.
  const float size = std::nearbyint(list_length + 3.0f);
  if (!(size >= 1.0f && size <= kLargestRowTable)) {
    throw DoorError(ErrorNumber::SubscriptOutOfRange);
  }
  return static_cast<int>(size);
}

}  // namespace

SettingsLines readSettings(std::string_view file_text) {
  const std::vector<std::string> read = splitTextLines(file_text, kSettingsLineCount);
  if (read.size() < kSettingsLineCount) {
    throw DoorError(ErrorNumber::InputPastEndOfFile);
  }
  SettingsLines lines;
  for (std::size_t n = 1; n <= kSettingsLineCount; ++n) {
    lines[n] = settingText(read[n - 1]);
  }
  return lines;
}

Settings deriveSettings(const SettingsLines& lines) {
  Settings settings;
  settings.BbsNameLine = lines[1];
  settings.DropFilePath = lines[2];
  settings.PlainListPath = lines[3];
  settings.HistoryPath = lines[4];
  settings.ExemptLevelText = lines[5];
  settings.ListLength = numericValue(lines[6]);
  settings.ColumnAChoice = numericValue(lines[7]);
  settings.ColumnBChoice = numericValue(lines[8]);
  settings.AlertCount = numericValue(lines[9]);
  settings.FirstCodeWanted = yesSetting(lines[10]);
  settings.HeadBreaks = numericValue(lines[11]);
  if (settings.HeadBreaks < 1.0f) {
    settings.HeadBreaks = 1.0f;
  }
  if (settings.HeadBreaks > kMostHeadBreaks) {
    throw DoorError(ErrorNumber::OutOfStringSpace);
  }
  settings.TitleColourNumber = numericValue(lines[12]);
  settings.ShowToCaller = yesSetting(lines[13]);
  settings.UseLockedSpeed = yesSetting(lines[14]);
  settings.BbsTypeNumber = numericValue(lines[15]);
  settings.QuietLevelText = lines[16];

  settings.TitleLetter = pickChoice(1, settings.TitleColourNumber);
  settings.BbsType = upperCase(pickChoice(15, settings.BbsTypeNumber));
  const DisplayCodes codes = displayCodesFor(settings.BbsType);
  settings.DisplayCode1 = codes.First;
  settings.DisplayCode2 = codes.Second;
  settings.RowTableSize = rowTableSize(settings.ListLength);
  return settings;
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
