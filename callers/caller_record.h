#ifndef MIRVANDO_CALLERS_CALLER_RECORD_H_
#define MIRVANDO_CALLERS_CALLER_RECORD_H_

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mirvando {

struct DropFile;

/// What the two narrow columns of the row show (settings lines 7 and 8).
struct ColumnChoices {
  float ColumnAChoice = 0;
  float ColumnBChoice = 0;
};
class Speaker;

/// The texts of the caller's row, each in its final width.
struct CallerRecord {
  std::string Name;          // 24
  std::string From;          // 19
  std::string VisitDate;     // 7
  std::string VisitTime;     // 6
  std::string ColumnA;       // 5, set by finishColumns
  std::string ColumnB;       // 4, set by finishColumns
  std::string ColumnALabel;  // 4
  std::string ColumnBLabel;  // 4
  std::string ColumnAText;   // free length, before finishColumns
  std::string ColumnBText;   // free length, before finishColumns
};

/// `text` cut or padded with blanks on the right to `width` characters.
std::string fixedWidth(std::string_view text, std::size_t width);

/// Name and From from drop-file lines 10 and 11.
void takeNameAndFrom(const DropFile& drop_file, CallerRecord& record);

/// The byte a caller's text gets in place of each byte that would act on a
/// terminal or end the reading back of the list.
inline constexpr char kCallerTextStandIn = '?';

/// `text` with the bytes 0 to 31, 127 and 200 replaced by the stand-in:
/// controls and ESC sequences would be replayed to every later caller, and a
/// byte 200 (the bottom frame corner) or a line end would stop the reading
/// back of the list early. Letters, accents and box characters stay.
std::string harmlessCallerText(std::string_view text);

/// The column texts and labels (from the two column choices), the visit date
/// and the visit time.
void buildCallerRecord(const DropFile& drop_file, const ColumnChoices& settings, const LocalTime& now,
                       CallerRecord& record);

/// `VisitDate` for a month and day ("\x20Jan.\x205", "Sept.15").
std::string visitDate(int month, int day);

/// `VisitTime` for an hour and minute (" 9:05a", "12:30p").
std::string visitTime(int hour, int minute);

/// The final widths of `ColumnA` (5) and `ColumnB` (4) from the column texts.
void finishColumns(CallerRecord& record);

/// Plays the arrival alert: n + 5 pairs of 3000 Hz and 3600 Hz tones of half
/// a tick each, nothing when n is 0 or less.
void soundArrivalAlert(float alert_count, Speaker& speaker);

}  // namespace mirvando

#endif  // MIRVANDO_CALLERS_CALLER_RECORD_H_
