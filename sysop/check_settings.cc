/*
 * Explains a sysop's settings line by line and turns what is wrong or odd in them into problems of
 * the report. explainSettings() reads both level lists and forms the caller's two columns once,
 * then hands them to the listing, which prints a line as read and below it what that line sets.
 * The problems come after the listing: missing lines end the work early, then faults, doubtful
 * yes/no lines, level lists and a row that cannot be formed. Values come from the same parsing and
 * alert functions the code calls elsewhere by name, so the wording here follows their results and
 * not a second set of rules. checkListLength() stands apart because it also needs the number of
 * rows the list holds now.
 */
#include "sysop/check_settings.h"

#include "callers/caller_record.h"
#include "callers/list_file.h"
#include "errors/door_error.h"
#include "platform/speaker.h"
#include "screen/colour_codes.h"
#include "text/numeric_value.h"

namespace mirvando {
namespace {

// Counts the tones of the arrival alert instead of sounding them.
class ToneCounter : public Speaker {
 public:
  // Pitch and duration are ignored; one call is one tone, which lineValueText() halves into beep
  // pairs.
  void tone(int, double) override { ++tones; }
  int tones = 0;
};

std::string yesNo(bool yes) { return yes ? "yes" : "no"; }

std::string callersText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " caller" : " callers");
}

// bbsNameFrom() settles the name; the tests after it only choose the words that explain where the
// name came from.
std::string bbsNameValue(const std::string& line) {
  const std::string name = bbsNameFrom(line, kDefaultBbsName);
  // Tested before the backslash, since "0" has no backslash either and would otherwise be given
  // the wrong reason.
  if (line == "0") {
    return "the default " + quoted(name) + " (line 1 is 0)";
  }
  if (line.find('\\') == std::string::npos) {
    return "the default " + quoted(name) + " (no backslash in the line)";
  }
  return quoted(name) + " ends the title line";
}

std::string pathValue(const std::string& path, std::string_view what) {
  return path.empty() ? std::string("empty: ") + std::string(what) + " has no name"
                      : quoted(path);
}

// `column` is a char, appended as a letter because the left side is already a std::string. The
// label is shown in any case, the caller's own text only under the condition below.
std::string columnValue(char column, float choice, const std::string& label,
                        const std::string& text, const DropFile& caller) {
  std::string value = numberText(choice) + ": column " + column + ", headed " + quoted(label);
  // With both the port word and the name empty there is no caller to speak of, so only the
  // column's heading is described.
  if (!caller.line(drop_line::kPortWordLine).empty() ||
      !caller.line(drop_line::kNameLine).empty()) {
    value += "; for this caller " + quoted(text);
  }
  return value;
}

std::string titleValue(const Settings& settings) {
  const std::string_view colour = colourNameForLetter(settings.TitleLetter);
  std::string value = numberText(settings.TitleColourNumber) + ": ";
  if (settings.TitleLetter.empty()) {
    return value + "no pick, no colour for the title";
  }
  return value + "title letter " + quoted(settings.TitleLetter) + ", " +
         (colour.empty() ? std::string("no colour") : std::string(colour));
}

// The empty first display code decides, not the type's name: a name that is set but has no codes
// is quoted as naming no BBS type, and an empty name reads as "no pick".
std::string bbsTypeValue(const Settings& settings) {
  std::string value = numberText(settings.BbsTypeNumber) + ": ";
  if (settings.DisplayCode1.empty()) {
    return value + (settings.BbsType.empty() ? std::string("no pick")
                                             : quoted(settings.BbsType)) +
           ", which names no BBS type: no display codes";
  }
  return value + "BBS type " + quoted(settings.BbsType) + ", display codes " +
         quoted(settings.DisplayCode1) + " and " + quoted(settings.DisplayCode2);
}

// Either the four texts are filled and Problem is empty, or Problem is set and the texts stay
// empty; explainSettings() tests Problem to tell the two apart.
struct CallerColumns {
  std::string ALabel, AText, BLabel, BText;
  std::string Problem;  // when the row cannot be formed from this drop file
};

// Forms the row from the drop file with the chosen columns, and turns a DoorError into text so
// that the rest of the report can still be written.
CallerColumns columnsFor(const Settings& settings, const DropFile& caller) {
  CallerColumns columns;
  try {
    CallerRecord record;
    // A value-initialised LocalTime goes in place of the clock, so what is shown does not depend
    // on when the check is made.
    buildCallerRecord(caller, {settings.ColumnAChoice, settings.ColumnBChoice}, LocalTime{},
                      record);
    finishColumns(record);
    // Assigned in one go after both steps have succeeded, so an error in either leaves no
    // half-filled columns behind.
    columns = {record.ColumnALabel, record.ColumnA, record.ColumnBLabel, record.ColumnB, ""};
  } catch (const DoorError& error) {
    columns.Problem = std::string(errorText(error.number()));
  }
  return columns;
}

// What settings line n sets, in words, after the field name.
std::string lineValueText(int n, const Settings& s, const LevelReading& exempt,
                    const LevelReading& quiet, const CallerColumns& columns,
                    const CallerFile& caller) {
  using namespace settings_line;
  const std::string locked_speed = dropLineName(caller.Kind, drop_line::kLockedSpeedLine);
  switch (n) {
    case kBbsNameLine: return bbsNameValue(s.BbsNameLine);
    case kDropFilePathLine: return pathValue(s.DropFilePath, "the drop file");
    case kPlainListPathLine: return pathValue(s.PlainListPath, "the plain list");
    case kHistoryPathLine: return pathValue(s.HistoryPath, "the colour list");
    case kExemptLevelLine: return levelsText(exempt) + ": never recorded, never shown anything";
    case kListLengthLine:
      // Shows the number as read and the length that usableListLength() makes of it, as the two
      // can differ.
      return numberText(s.ListLength) + ": the list keeps " +
             callersText(static_cast<std::size_t>(usableListLength(s.ListLength))) +
             " (row tables of " +
             std::to_string(s.RowTableSize) + " entries)";
    case kColumnALine: return columnValue('A', s.ColumnAChoice, columns.ALabel, columns.AText, caller.Drop);
    case kColumnBLine: return columnValue('B', s.ColumnBChoice, columns.BLabel, columns.BText, caller.Drop);
    // Plays the alert into a counter, so the report follows soundArrivalAlert() itself. Two tones
    // make a pair: 6 tones are reported as 3 beep pairs.
    case kAlertCountLine: {
      ToneCounter counter;
      soundArrivalAlert(s.AlertCount, counter);
      return numberText(s.AlertCount) + ": " +
             (counter.tones == 0 ? std::string("no arrival alert")
                                 : std::to_string(counter.tones / 2) +
                                       " beep pairs as a caller arrives");
    }
    case kFirstCodeLine:
      return yesNo(s.FirstCodeWanted) + ": display code " + (s.FirstCodeWanted ? "1" : "2") +
             " starts the list";
    case kHeadBreaksLine: return numberText(s.HeadBreaks) + ": line ends after the first line";
    case kTitleColourLine: return titleValue(s);
    case kShowToCallerLine:
      return yesNo(s.ShowToCaller) +
             (s.ShowToCaller ? ": the list is shown to the caller"
                             : ": callers are recorded but never shown the list");
    // When the drop file puts the port at the locked speed, yes and no have the same effect, so
    // this case must be answered before the setting's own meaning is described.
    case kUseLockedSpeedLine:
      if (caller.PortAtLockedSpeed) {
        // The drop file gives both speeds in one line.
        return yesNo(s.UseLockedSpeed) + ": whatever it says, the port opens at the locked "
               "speed, " + locked_speed;
      }
      return yesNo(s.UseLockedSpeed) + ": the port opens at the " +
             (s.UseLockedSpeed
                  ? "locked speed, " + locked_speed
                  : "connection speed, " + dropLineName(caller.Kind, drop_line::kSpeedLine));
    case kBbsTypeLine: return bbsTypeValue(s);
    case kQuietLevelLine: return levelsText(quiet) + ": recorded, but not shown the list";
    default: return {};
  }
}

// A yes/no line that reads as no although the sysop most likely meant yes.
void checkYesNo(ReportWriter& report, const SettingsLines& lines, int n) {
  // Lines are indexed from 1, by their number in the settings file, so n needs no adjustment.
  const std::string& text = lines[static_cast<std::size_t>(n)];
  if (text == "Y" || text == "y") {
    return;
  }
  // "Yes" and " y" are reported, while "N" is left alone. A line that is empty or all blanks gives
  // npos, which has to be ruled out before text[first] is read.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string::npos && (text[first] == 'Y' || text[first] == 'y')) {
    report.surprise("line " + std::to_string(n) + " (" + std::string(settingsFieldName(n)) +
                        ") is " + quoted(text) + ", which reads as no",
                    "only a line that is exactly Y or y (a comment may follow after ;) is yes",
                    "write Y alone at the start of line " + std::to_string(n));
  }
}

// Reports at most one surprise for a line. The order matters: after an overflow the counts would
// also match a later case, and its reason would be the wrong one.
void checkLevels(ReportWriter& report, int n, const std::string& text,
                 const LevelReading& levels) {
  const std::string field = "line " + std::to_string(n) + " (" +
                            std::string(settingsFieldName(n)) + ")";
  if (levels.Overflowed) {
    // Levels stored before the overflow still count, so the text names those that were taken.
    report.surprise(field + " holds a level too large to keep",
                    "parsing stops there; only " + levelsText(levels) + " are taken",
                    "write security levels as plain numbers, blank-separated");
  } else if (levels.Taken < levels.Words && levels.Taken < levels.Levels.size()) {
    // The list ended early although the table had room: "20 0 30" has 3 words but 1 level taken.
    // Twelve words with a 0 in third place also land here, not in the case for too many levels.
    report.surprise(field + " " + quoted(text) + " gives only " + levelsText(levels),
                    "a 0 or a word that is not a number ends the list",
                    "write the levels as numbers separated by blanks, up to 10, no 0");
  } else if (levels.Words > levels.Levels.size()) {
    // Reached when the table is full and words are left over, as with 12 good levels.
    report.surprise(field + " lists " + std::to_string(levels.Words) + " levels",
                    "only the first 10 are taken", "keep to 10 levels a line");
  }
}

// Picks the advice by line number; lines without a range of their own get the general text. The
// results are string literals, so the pointers stay valid.
const char* faultFix(int line) {
  using namespace settings_line;
  switch (line) {
    case kListLengthLine: return "set line 6 to how many callers the list keeps, 1 to 16380";
    case kHeadBreaksLine: return "set line 11 to the number of line ends after the first line, 1 to 16383";
    case kTitleColourLine: return "set line 12 to 1..13 for a colour, or 14 for none";
    case kBbsTypeLine: return "set line 15 to 1..4 for BBS type A to D, or 0 for none";
    default: return "write a plain number in that line";
  }
}

// Whether a settings line is written as a whole number: digits, perhaps a
// sign, blanks anywhere (the number reading skips them). "forty", "15.5" and
// "1E2" are not, though each reads as a number.
bool writtenAsWholeNumber(std::string_view text) {
  bool digits = false;
  bool sign_allowed = true;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      continue;
    }
    // One sign is accepted, and only before the first digit: "- 40" passes, "+-4" and "4-0" do
    // not.
    if (sign_allowed && (c == '+' || c == '-')) {
      sign_allowed = false;
      continue;
    }
    if (c < '0' || c > '9') {
      return false;
    }
    digits = true;
    sign_allowed = false;
  }
  // Without a digit the text is no number, so an empty line or a lone sign gives false.
  return digits;
}

}  // namespace

// Compares the length the list will keep with the rows it holds. A line that is not a whole number
// and would also cut the list counts as failing a run, which changes the exit status in finish();
// a cut by a plainly written number, or an odd spelling that loses nothing, is a surprise. A whole
// number with room for the present rows adds no problem.
void checkListLength(ReportWriter& report, const SettingsLines& lines, const Settings& settings,
                     std::size_t rows_now) {
  const std::string& text = lines[settings_line::kListLengthLine];
  const std::size_t keeps = static_cast<std::size_t>(usableListLength(settings.ListLength));
  const bool whole = writtenAsWholeNumber(text);
  const std::string field = "line 6 (ListLength) " + quoted(text);
  // Built before it is known whether rows are lost, hence the test around the subtraction: the
  // counts are unsigned and would wrap round when the list has room. With 40 rows and 15 kept it
  // says 25 are lost.
  const std::string cut = "the next call cuts the list from " + std::to_string(rows_now) +
                          " rows to " + std::to_string(keeps) + ": the " +
                          std::to_string(rows_now > keeps ? rows_now - keeps : 0) +
                          " oldest rows are lost for every node";
  const std::string fix = "write in line 6 how many callers the list is to keep, as digits" +
                          (rows_now > keeps ? " (" + std::to_string(rows_now) +
                                                  " or more keeps every row it holds now)"
                                            : std::string());
  if (!whole) {
    const std::string what = field + " is not a whole number: it reads as " +
                             numberText(settings.ListLength) + ", so the list keeps " +
                             callersText(keeps);
    if (rows_now > keeps) {
      report.failsRun(what + "; it holds " + std::to_string(rows_now) + " now", cut, fix);
    } else {
      report.surprise(what, "the list never grows past " + callersText(keeps), fix);
    }
  } else if (rows_now > keeps) {
    report.surprise(field + " keeps " + callersText(keeps) + ", and the list holds " +
                        std::to_string(rows_now) + " now",
                    cut, fix);
  }
}

// Gathers what checkLevels() compares: the levels taken, the words written and whether parsing
// overflowed. `reading` lives outside the try, so levels stored before an error are kept.
LevelReading readLevels(std::string_view text) {
  LevelReading reading;
  try {
    parseLevelList(text, reading.Levels);
  } catch (const DoorError&) {
    reading.Overflowed = true;
  }
  // Counts up to the first 0, which marks the end; the size is tested first so that a full table
  // is not read past its end.
  while (reading.Taken < reading.Levels.size() && reading.Levels[reading.Taken] != 0.0f) {
    ++reading.Taken;
  }
  // Counts runs of characters between blanks, so two blanks in a row do not add a word. A tab does
  // not separate words here.
  bool in_word = false;
  for (char c : text) {
    if (c == ' ') {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++reading.Words;
    }
  }
  return reading;
}

std::string levelsText(const LevelReading& levels) {
  if (levels.Taken == 0) {
    return "no levels";
  }
  std::string text = levels.Taken == 1 ? "level" : "levels";
  for (std::size_t i = 0; i < levels.Taken; ++i) {
    text += " " + numberText(levels.Levels[i]);
  }
  return text;
}

namespace {

// Each line as read, and once all 16 are there what it sets, with the faults
// a run meets in it.
void listSettingsLines(ReportWriter& report, const SettingsText& text,
                       const SettingsReading& reading, const CallerFile& caller,
                       const LevelReading& exempt, const LevelReading& quiet,
                       const CallerColumns& columns) {
  // Values are explained only for a complete file; otherwise the lines are listed as read and the
  // missing ones named.
  const bool complete = text.LinesRead >= static_cast<std::size_t>(kSettingsLineCount);
  for (int n = 1; n <= kSettingsLineCount; ++n) {
    const std::size_t index = static_cast<std::size_t>(n);
    if (index > text.LinesRead) {
      // Numbers below 10 get a leading blank so that they line up with 10 to 16.
      report.line(std::string(n < 10 ? " " : "") + std::to_string(n) + "  (missing)  " +
                  std::string(settingsFieldName(n)));
      continue;
    }
    report.line(std::string(n < 10 ? " " : "") + std::to_string(n) + "  " +
                quoted(text.Lines[index]));
    if (!complete) {
      continue;  // a run stops at the missing lines and takes no value
    }
    report.line("    " + std::string(settingsFieldName(n)) + " = " +
                lineValueText(n, reading.Values, exempt, quiet, columns, caller));
    // The whole fault list is searched for each line, so several faults on one line are all shown
    // under it, whatever their order.
    for (const SettingsFault& fault : reading.Faults) {
      if (fault.Line == n) {
        report.line("    fails a run: " + fault.Reason);
      }
    }
  }
}

}  // namespace

// `reading` has to come from the same `text`, as faults are matched to lines by number. The
// listing goes out at once, while problems are collected and printed by ReportWriter::finish().
void explainSettings(ReportWriter& report, const SettingsText& text,
                     const SettingsReading& reading, const CallerFile& caller,
                     const std::string& example) {
  const Settings& settings = reading.Values;
  report.heading(std::string(kSettingsFileName) + ", " + std::to_string(text.LinesRead) +
                 " of its 16 lines read, after comment cutting:");
  const LevelReading exempt = readLevels(settings.ExemptLevelText);
  const LevelReading quiet = readLevels(settings.QuietLevelText);
  const CallerColumns columns = columnsFor(settings, caller.Drop);
  listSettingsLines(report, text, reading, caller, exempt, quiet, columns);

  if (text.LinesRead < static_cast<std::size_t>(kSettingsLineCount)) {
    report.failsRun(std::string(kSettingsFileName) + " holds " + std::to_string(text.LinesRead) +
                        " lines; a run needs 16",
                    "every run shows the settings message and records nothing",
                    "give it one line for each of the 16 settings (a line holding only a "
                    "comment counts), as the commented example " + example + " has them");
    // Stops here because no value is taken from an incomplete file; further problems would
    // describe settings that have no effect.
    return;
  }
  // These faults already stand under their lines in the listing; adding them as problems is what
  // makes the verdict and the exit status count them.
  for (const SettingsFault& fault : reading.Faults) {
    report.failsRun("line " + std::to_string(fault.Line) + " (" +
                        std::string(settingsFieldName(fault.Line)) + ") " +
                        quoted(text.Lines[static_cast<std::size_t>(fault.Line)]) + ": " +
                        fault.Reason,
                    "every run shows the settings message and records nothing (error " +
                        std::to_string(static_cast<int>(fault.Number)) + ")",
                    faultFix(fault.Line));
  }
  using namespace settings_line;
  for (int n : {kFirstCodeLine, kShowToCallerLine, kUseLockedSpeedLine}) {
    checkYesNo(report, text.Lines, n);
  }
  checkLevels(report, kExemptLevelLine, settings.ExemptLevelText, exempt);
  checkLevels(report, kQuietLevelLine, settings.QuietLevelText, quiet);
  // A row that cannot be formed comes from the drop file's contents, not from a settings line, so
  // it is reported apart from the faults above.
  if (!columns.Problem.empty()) {
    report.failsRun("this caller's row cannot be formed: " + columns.Problem,
                    "the run shows the drop-file message and records nothing",
                    "check the speed, uploads and downloads in the drop file");
  }
}

}  // namespace mirvando
