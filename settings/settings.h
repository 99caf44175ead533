#ifndef MIRVANDO_SETTINGS_SETTINGS_H_
#define MIRVANDO_SETTINGS_SETTINGS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors/door_error.h"
#include "text/text_lines.h"

namespace mirvando {

/// The name of the settings file, in the current directory.
inline constexpr const char* kSettingsFileName = "Mirvando.cfg";

/// The default text that ends the title line.
inline constexpr const char* kDefaultBbsName = "[+-------+---------+--------+]";

/// The 16 lines of the settings file after comment cutting and trimming,
/// indexed 1 to 16 (index 0 is unused).
using SettingsLines = std::array<std::string, 17>;

/// The values of the settings file, one per line, and what is derived from
/// them.
struct Settings {
  std::string BbsNameLine;      // line 1
  std::string DropFilePath;     // line 2
  std::string PlainListPath;    // line 3
  std::string HistoryPath;      // line 4
  std::string ExemptLevelText;  // line 5
  float ListLength = 0;         // line 6
  float ColumnAChoice = 0;      // line 7
  float ColumnBChoice = 0;      // line 8
  float AlertCount = 0;         // line 9
  bool FirstCodeWanted = false; // line 10
  float HeadBreaks = 1;         // line 11, at least 1
  float TitleColourNumber = 0;  // line 12
  bool ShowToCaller = false;    // line 13
  bool UseLockedSpeed = false;  // line 14
  float BbsTypeNumber = 0;      // line 15
  std::string QuietLevelText;   // line 16

  std::string TitleLetter;   // "a" to "n", a month name, or empty
  std::string BbsType;       // "A" to "D", an upper-case month name, or empty
  std::string DisplayCode1;
  std::string DisplayCode2;
  int RowTableSize = 0;      // ListLength + 3, rounded half to even
};

/// How many lines the settings file holds, one setting each.
inline constexpr int kSettingsLineCount = 16;

/// The settings lines, by number (the fields of `Settings` they set).
namespace settings_line {
inline constexpr int kBbsNameLine = 1;
inline constexpr int kDropFilePathLine = 2;
inline constexpr int kPlainListPathLine = 3;
inline constexpr int kHistoryPathLine = 4;
inline constexpr int kExemptLevelLine = 5;
inline constexpr int kListLengthLine = 6;
inline constexpr int kColumnALine = 7;
inline constexpr int kColumnBLine = 8;
inline constexpr int kAlertCountLine = 9;
inline constexpr int kFirstCodeLine = 10;
inline constexpr int kHeadBreaksLine = 11;
inline constexpr int kTitleColourLine = 12;
inline constexpr int kShowToCallerLine = 13;
inline constexpr int kUseLockedSpeedLine = 14;
inline constexpr int kBbsTypeLine = 15;
inline constexpr int kQuietLevelLine = 16;
}  // namespace settings_line

/// How the settings file is read: its 16 lines, ended by CR LF, LF alone or
/// CR alone; a byte 26 ends the file.
inline constexpr LineRules kSettingsLineRules{kSettingsLineCount, LineEnds::CrLfLfOrCr,
                                              EndOfFileMark::EndsText};

/// The settings file as read, and how many of its 16 lines it held.
struct SettingsText {
  SettingsLines Lines;        // lines the file does not reach are empty
  std::size_t LinesRead = 0;  // 0 to 16
};

/// Splits the settings file's text into its 16 lines, as kSettingsLineRules
/// says (a last line without a line end counts), cutting each at its first
/// ";" and removing trailing blanks. Never fails: a short file gives fewer
/// lines read.
SettingsText readSettingsText(std::string_view file_text);

/// The lines of `readSettingsText`. Raises DoorError 62 when the text holds
/// fewer than 16 lines.
SettingsLines readSettings(std::string_view file_text);

/// The field a settings line sets ("DropFilePath" for line 2), for messages.
std::string_view settingsFieldName(int line);

/// A settings line that fails a run: the error a run raises for it and why.
struct SettingsFault {
  int Line = 0;
  ErrorNumber Number = ErrorNumber::IllegalFunctionCall;
  std::string Reason;  // "31 picks past the end of the choice list"

  /// "Mirvando.cfg line 12 (TitleColourNumber): " and the reason.
  std::string detail() const;
};

/// Every value of the settings with every fault among them, in the order a
/// run meets them (a run fails at the first). A faulty line leaves its value
/// at a stand-in (0, or the empty pick) so that the rest can still be shown.
struct SettingsReading {
  Settings Values;
  std::vector<SettingsFault> Faults;
};

/// The settings values and derived values, faults collected, never raised.
SettingsReading readSettingsValues(const SettingsLines& lines);

/// The settings values and derived values. Raises DoorError for the first
/// fault: a number beyond the range of a float (6), line 11 asking for more
/// than 16383 head breaks (14), line 12 or line 15 walking past the end of
/// the choice list (4), row tables of a size below 1 or above 16383 (9).
Settings deriveSettings(const SettingsLines& lines);

/// Picks from the choice list: `group_start` 1, 15 or 19, `number` the count.
/// Raises DoorError 4 when the walk would go past position 30.
std::string pickChoice(int group_start, float number);

/// The BBS name from settings line 1: the default for "0" or a line without a
/// backslash, else the text after the first backslash.
std::string bbsNameFrom(const std::string& line1, const std::string& current);

}  // namespace mirvando

#endif  // MIRVANDO_SETTINGS_SETTINGS_H_
