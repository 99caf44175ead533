#ifndef MIRVANDO_CALLERS_DROP_FILE_H_
#define MIRVANDO_CALLERS_DROP_FILE_H_

#include <array>
#include <string>
#include <string_view>

#include "text/text_lines.h"

namespace mirvando {

/// Ten numeric slots of security levels; unfilled slots hold 0.
using LevelList = std::array<float, 10>;

/// The caller information of this run, from the DOOR.SYS drop file.
struct DropFile {
  /// Lines 1 to 29 exactly as read (index 0 unused); lines the file does not
  /// reach are empty.
  std::array<std::string, 30> DropLines;
  /// Line 20 with "7E" read as "GR".
  std::string GraphicsMode;
  /// Set for a caller whose level is on the quiet list.
  bool QuietCaller = false;

  const std::string& line(int n) const { return DropLines.at(static_cast<std::size_t>(n)); }
};

/// The highest drop-file line the door reads.
inline constexpr int kDropFileReadLimit = 29;

/// The drop-file lines the run uses, by number.
namespace drop_line {
inline constexpr int kPortWordLine = 1;
inline constexpr int kSpeedLine = 2;
inline constexpr int kDataFormatLine = 3;
inline constexpr int kNodeLine = 4;
inline constexpr int kLockedSpeedLine = 5;
inline constexpr int kNameLine = 10;
inline constexpr int kFromLine = 11;
inline constexpr int kLevelLine = 15;
inline constexpr int kGraphicsLine = 20;
inline constexpr int kUploadsLine = 28;
inline constexpr int kDownloadsLine = 29;
}  // namespace drop_line

/// How a drop file (DOOR.SYS, and a DOOR32.SYS as well) is read: its first
/// 29 lines, ended by CR LF or LF alone (a CR alone is part of the line's
/// text); a byte 26 ends the file only where nothing but line ends (and
/// more 26s) follow it.
inline constexpr LineRules kDropFileLineRules{kDropFileReadLimit, LineEnds::CrLfOrLf,
                                              EndOfFileMark::AtTheEnd};

/// Parses one settings text into a level list. `slots` receives the levels
/// as they are parsed, so that when a level cannot be stored (DoorError 6,
/// overflow) the slots filled so far stay filled.
void parseLevelList(std::string_view settings_text, LevelList& slots);

/// Splits the drop file's text into its lines, as kDropFileLineRules says,
/// and sets `GraphicsMode`.
DropFile readDropFile(std::string_view file_text);

enum class Screening { Exempt, Quiet, Listed };

/// Screens the caller's level (line 15) against the two lists; exempt wins.
Screening screenCaller(const DropFile& drop_file, const LevelList& exempt_levels,
                       const LevelList& quiet_levels);

}  // namespace mirvando

#endif  // MIRVANDO_CALLERS_DROP_FILE_H_
