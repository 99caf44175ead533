#ifndef MIRVANDO_SYSOP_CHECK_SETTINGS_H_
#define MIRVANDO_SYSOP_CHECK_SETTINGS_H_

// The settings part of the sysop's check: each line of Mirvando.cfg as read,
// the field it sets and the value it gives, and what in the settings would
// fail a run or surprise the sysop.

#include <cstddef>
#include <string>
#include <string_view>

#include "sysop/check_report.h"
#include "settings/settings.h"
#include "callers/door32_file.h"
#include "callers/drop_file.h"

namespace mirvando {

/// A level list as a run parses it, and how much of the line it took.
struct LevelReading {
  LevelList Levels{};
  std::size_t Taken = 0;     // levels before the first 0
  std::size_t Words = 0;     // blank-separated words in the line
  bool Overflowed = false;   // a level too large for a slot stopped the parsing
};

LevelReading readLevels(std::string_view text);

/// "levels 10 20" or "no levels".
std::string levelsText(const LevelReading& levels);

/// Lists the 16 lines (as far as the file reaches) with their fields and
/// values, and names what in them fails a run or may surprise. `caller` is
/// the drop file of the call, or an empty one, for the column values and the
/// drop file's lines named. `example` is the commented example Mirvando.cfg
/// installed with the door, which a fix points to.
void explainSettings(ReportWriter& report, const SettingsText& text,
                     const SettingsReading& reading, const CallerFile& caller,
                     const std::string& example);

/// Whether line 6 keeps the list the colour list file holds now, `rows_now`
/// rows: a line that is not a whole number fails a run when the next call
/// would cut the list (the sysop surely meant a number), and surprises
/// otherwise; a whole number that cuts the list surprises.
void checkListLength(ReportWriter& report, const SettingsLines& lines, const Settings& settings,
                     std::size_t rows_now);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_SETTINGS_H_
