#ifndef MIRVANDO_LINK_PORT_SETUP_H_
#define MIRVANDO_LINK_PORT_SETUP_H_

// What the drop file's words make of the modem port, before anything is
// opened: the port a port word names, the speed and the line settings of the
// device string, and the two register addresses of a port definition file.
// Pure text rules, shared by the opening of the link and by the sysop's
// check of a door folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "line/charset.h"
#include "platform/serial_port.h"

namespace mirvando {

/// What the link needs of the call: the port word, the two speeds and the
/// data format word of the drop file, and whether the locked speed is used.
struct LinkRequest {
  std::string PortWord;     // "COM0:" for a local call, "COM1:" ... "COM4:"
  std::string Speed;        // the connection speed
  std::string DataFormat;   // its first character "7" or "8" picks the data bits
  std::string LockedSpeed;  // the port's locked speed
  bool UseLockedSpeed = false;
  /// The caller's line a DOOR32.SYS names, for when MIRVANDO_COMn is not
  /// set; Unset: the port's own device.
  PortLine HandedOverLine;
  /// What the caller's terminal reads; the bytes sent are translated to it.
  CallerCharset Charset = CallerCharset::CodePage437;
};

/// The port word of a local call: no port is opened.
inline constexpr const char* kLocalPortWord = "COM0:";

/// A port the drop file can name.
struct PortWordEntry {
  const char* Word;              // "COM1:", compared exactly
  const char* Name;              // "COM1", "COM2", "Com3", "Com4"
  int Number;                    // 1 to 4
  std::uint16_t ControlAddress;  // 0 for ports 3 and 4: from their port definition file
  std::uint16_t StatusAddress;
};

/// The port named by a port word ("COM1:" to "COM4:", exactly), or nullptr.
const PortWordEntry* findPortWord(std::string_view port_word);

/// Port 1 to 4.
const PortWordEntry& portEntry(int number);

/// The speed of the device string: the connection speed, or the locked speed
/// when the settings ask for it, without leading blanks.
std::string portSpeedFor(const LinkRequest& request);

/// The line settings the data format word picks (",E,7,1,CS,DS,CD" for "7",
/// ",N,8,1,CS,DS,CD" for "8"), or `kept` for any other word.
std::string lineSettingsFor(std::string_view data_format, const std::string& kept);

/// "Com3.Def" for "Com3".
std::string portDefinitionFileName(std::string_view port_name);

/// Reads the two register addresses of a port definition file into `control`
/// and then `status`. An address is a whole number; -32768 to -1 stand for
/// 32768 to 65535. Items end at a comma, a blank or a line end, and blanks and
/// line ends before an item are skipped. Raises DoorError 62 when the text
/// holds too few items (the first address stays read when only the second is
/// missing) and 6 for an address outside 16 bits; `file_name` names the file
/// in the error's detail.
void readPortDefinitionText(std::string_view text, std::string_view file_name,
                            std::uint16_t& control, std::uint16_t& status);

}  // namespace mirvando

#endif  // MIRVANDO_LINK_PORT_SETUP_H_
