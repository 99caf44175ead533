#ifndef MIRVANDO_CALLERS_DOOR32_FILE_H_
#define MIRVANDO_CALLERS_DOOR32_FILE_H_

// DOOR32.SYS, the drop file today's boards write (often the only one a door
// entry may have): 1 comm type (0 local, 1 serial, 2 telnet), 2 comm or socket
// handle (on Linux the descriptor the door inherits, -1 for none), 3 baud
// rate, 4 BBS name, 5 user record number, 6 real name, 7 handle, 8 security
// level, 9 minutes left, 10 emulation (0 ASCII, 1 ANSI, ...), 11 node.
//
// Its values take the places of the DOOR.SYS lines the run uses, so that
// screening, the lists and the display are those of a DOOR.SYS caller: the
// port word from the comm type, both speeds from the baud rate, the data
// format "8", the node, the name (the handle the board shows, the real name
// when there is no handle: the list is public to every caller), no location,
// the level, the graphics word from the emulation, no transfer counts.
//
// The one baud rate gives both speeds, so the port opens at the locked speed
// (whatever settings line 14 says): the rate itself when the port takes it
// (up to 65535), otherwise "0", which the port takes without setting any
// speed, so the line keeps the one it has. The speed keeps the rate as
// written for the Baud column (115200 shows as " 11.5").

#include <string>
#include <string_view>

#include "callers/drop_file.h"
#include "platform/process_environment.h"
#include "platform/serial_port.h"

namespace mirvando {

/// Whether the drop file at `path` is a DOOR32.SYS: its own name (after the
/// last '/') is DOOR32.SYS in any case.
bool isDoor32FileName(std::string_view path);

/// Whether a drop file read as a DOOR.SYS (`as_door_sys`) holds what a
/// DOOR32.SYS holds instead: a comm type (0, 1 or 2) in line 1, a whole
/// number (the handle, -1 for none) in line 2 and the baud rate's digits in
/// line 3. A copy saved under another name is read as a DOOR.SYS; the
/// sysop's check names it.
bool looksLikeDoor32(const DropFile& as_door_sys);

/// Whether MIRVANDO_COM1 is set: then the sysop has said where the caller is,
/// and a comm type of 0 is a caller on COM1 too (some boards write 0 for
/// every caller of a native door).
enum class Com1Variable { Unset, Set };

struct Door32Call {
  /// The DOOR.SYS lines the run uses, filled from the DOOR32.SYS values.
  DropFile Drop;
  /// The caller's line, for when MIRVANDO_COM1 is not set: "telnet:" and
  /// the handle for a telnet socket (type 2), "stdio" (type 2 with the handle
  /// -1), "fd:" and the handle (type 1); Unset for a local call. A handle
  /// that is no descriptor number stays as written, and the port refuses it
  /// as it refuses the same MIRVANDO_COM1.
  PortLine HandedOverLine;
};

/// The lines of a DOOR32.SYS: all that a run reads of one.
inline constexpr int kDoor32FileLines = 11;

/// How a DOOR32.SYS is read: its 11 lines, with the line ends and the byte 26
/// of a DOOR.SYS, so that what follows them (a board's junk, a sparse tail)
/// is never read, as it is not after a DOOR.SYS's 29.
inline constexpr LineRules kDoor32FileLineRules{kDoor32FileLines, kDropFileLineRules.Ends,
                                                kDropFileLineRules.Mark};

/// How the drop file at `path` is read: a DOOR32.SYS (by its name) by
/// kDoor32FileLineRules, any other by kDropFileLineRules.
LineRules dropFileLineRulesFor(std::string_view path);

/// Reads the text of a DOOR32.SYS, split into lines as a DOOR.SYS is.
Door32Call readDoor32File(std::string_view file_text, Com1Variable com1);

/// Whether MIRVANDO_COM1 is set in `environment`, as the serial ports read it.
Com1Variable com1VariableIn(const Environment& environment);

enum class DropFileKind { DoorSys, Door32Sys };

/// A drop file as a run reads it.
struct CallerFile {
  DropFileKind Kind = DropFileKind::DoorSys;
  DropFile Drop;
  /// The caller's line a DOOR32.SYS names, for COM1 in place of the unset
  /// MIRVANDO_COM1 (Door32Call's); Unset when MIRVANDO_COM1 is set, for a
  /// local call and for a DOOR.SYS.
  PortLine HandedOverLine;
  /// Whether the port opens at the locked speed whatever settings line 14
  /// says: a DOOR32.SYS gives both speeds from its one rate.
  bool PortAtLockedSpeed = false;
};

/// Reads the drop file at `path` whose text is `file_text`: a DOOR32.SYS by
/// its name, any other as a DOOR.SYS.
CallerFile readCallerFile(std::string_view path, std::string_view file_text, Com1Variable com1);

/// The line of a drop file of `kind` that gives the DOOR.SYS line `line` the
/// run uses: `line` itself for a DOOR.SYS; for a DOOR32.SYS its line (the
/// comm type for the port word, the baud rate for both speeds, ...), or 0
/// for a value it does not give (the data format, the location).
int sourceLineFor(DropFileKind kind, int line);

/// The DOOR32.SYS lines the run takes.
namespace door32_line {
inline constexpr int kCommType = 1;
inline constexpr int kCommHandle = 2;
inline constexpr int kBaudRate = 3;
inline constexpr int kRealName = 6;
inline constexpr int kHandle = 7;
inline constexpr int kSecurityLevel = 8;
inline constexpr int kEmulation = 10;
inline constexpr int kNode = 11;
}  // namespace door32_line

}  // namespace mirvando

#endif  // MIRVANDO_CALLERS_DOOR32_FILE_H_
