#include "callers/door32_file.h"

#include <algorithm>
#include <string>
#include <utility>

#include "inputs/com_variable.h"
#include "text/digits.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

using namespace door32_line;

// The device string takes speeds up to this; boards write 115200 and more
// for telnet callers.
constexpr unsigned long kFastestPortSpeed = 65535;

// A speed the device string takes and the port never sets (it has no line
// rate): the line keeps the speed it has. A socket or pseudo-terminal has no
// speed anyway, and a serial line the board handed over stays at the rate
// the board set.
constexpr const char* kSpeedTheLineKeeps = "0";

// The DOOR.SYS lines they stand for: drop_line.
using namespace drop_line;

// Which DOOR32.SYS line gives each DOOR.SYS line the run uses (the name: the
// handle, or the real name when that is empty).
struct SourceLine {
  int DoorSysLine;
  int Door32Line;
};
constexpr SourceLine kSourceLines[] = {
    {kPortWordLine, kCommType},     {kSpeedLine, kBaudRate}, {kNodeLine, kNode},
    {kLockedSpeedLine, kBaudRate},  {kNameLine, kHandle},    {kLevelLine, kSecurityLevel},
    {kGraphicsLine, kEmulation},
};

enum class CommType { Local, Serial, Telnet };

std::string_view trimmed(std::string_view text) {
  text = withoutLeadingBlanks(text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The handle of a telnet caller on the door's own standard input and output.
constexpr std::string_view kNoHandle = "-1";

// Whole numbers written as such: "0" to "2" (with leading zeros or blanks);
// anything else is a local call.
CommType commTypeOf(std::string_view line) {
  line = trimmed(line);
  if (!isDigits(line)) {
    return CommType::Local;
  }
  line.remove_prefix(std::min(line.find_first_not_of('0'), line.size()));
  if (line == "1") {
    return CommType::Serial;
  }
  return line == "2" ? CommType::Telnet : CommType::Local;
}

// Whether the baud rate, read as the port reads a speed (leading blanks
// skipped), is a whole number above what the port takes.
bool aboveThePortsSpeeds(std::string_view rate) {
  rate = withoutLeadingBlanks(rate);
  if (!isDigits(rate)) {
    return false;
  }
  rate.remove_prefix(std::min(rate.find_first_not_of('0'), rate.size()));
  return rate.size() > 5 || (!rate.empty() && std::stoul(std::string(rate)) > kFastestPortSpeed);
}

// ASCII (0) gets the plain list; every other emulation, a number above 0, the
// colour list.
bool emulationHasGraphics(std::string_view line) {
  line = trimmed(line);
  return isDigits(line) && line.find_first_not_of('0') != std::string_view::npos;
}

// The caller's line the comm type and handle name, in the variables' form.
// A handle that is no descriptor number (and for telnet not -1 either) stays
// as written, so that the port fails to open with it, named, as MIRVANDO_COM1
// with the same text would.
PortLine handedOverLine(CommType type, std::string_view handle) {
  switch (type) {
    case CommType::Telnet:
      return handedOverLineFrom(handle == kNoHandle ? "stdio" : "telnet:" + std::string(handle));
    case CommType::Serial:
      return handedOverLineFrom("fd:" + std::string(handle));
    case CommType::Local:
      break;
  }
  return {};
}

}  // namespace

bool isDoor32FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return asciiLowerCase(name) == "door32.sys";
}

bool looksLikeDoor32(const DropFile& as_door_sys) {
  const std::string& type = as_door_sys.line(kCommType);
  std::string_view handle = as_door_sys.line(kCommHandle);
  if (!handle.empty() && handle.front() == '-') {
    handle.remove_prefix(1);
  }
  return (type == "0" || type == "1" || type == "2") && isDigits(handle) &&
         isDigits(as_door_sys.line(kBaudRate));
}

LineRules dropFileLineRulesFor(std::string_view path) {
  return isDoor32FileName(path) ? kDoor32FileLineRules : kDropFileLineRules;
}

Door32Call readDoor32File(std::string_view file_text, Com1Variable com1) {
  // The same line ends and end-of-file rule as a DOOR.SYS.
  const DropFile values = readDropFile(file_text);
  Door32Call call;
  std::array<std::string, 30>& lines = call.Drop.DropLines;

  const CommType type = commTypeOf(values.line(kCommType));
  const bool remote = type != CommType::Local || com1 == Com1Variable::Set;
  lines[kPortWordLine] = remote ? "COM1:" : "COM0:";
  call.HandedOverLine = handedOverLine(type, trimmed(values.line(kCommHandle)));

  // The speed, shown in the Baud column, is the rate as written; the locked
  // speed, where the port opens, is a speed the port takes.
  const std::string& rate = values.line(kBaudRate);
  lines[kSpeedLine] = rate;
  lines[kLockedSpeedLine] = aboveThePortsSpeeds(rate) ? kSpeedTheLineKeeps : rate;
  lines[kDataFormatLine] = "8";
  lines[kNodeLine] = values.line(kNode);
  const std::string& handle = values.line(kHandle);
  lines[kNameLine] = trimmed(handle).empty() ? values.line(kRealName) : handle;
  lines[kLevelLine] = values.line(kSecurityLevel);
  lines[kGraphicsLine] = emulationHasGraphics(values.line(kEmulation)) ? "GR" : "NG";
  call.Drop.GraphicsMode = lines[kGraphicsLine];
  return call;
}

Com1Variable com1VariableIn(const Environment& environment) {
  return readComVariable(environment, 1).Kind == LineKind::Unset ? Com1Variable::Unset
                                                                             : Com1Variable::Set;
}

CallerFile readCallerFile(std::string_view path, std::string_view file_text, Com1Variable com1) {
  CallerFile file;
  if (!isDoor32FileName(path)) {
    file.Drop = readDropFile(file_text);
    return file;
  }
  Door32Call call = readDoor32File(file_text, com1);
  file.Kind = DropFileKind::Door32Sys;
  file.Drop = std::move(call.Drop);
  file.PortAtLockedSpeed = true;
  if (com1 == Com1Variable::Unset) {
    file.HandedOverLine = std::move(call.HandedOverLine);
  }
  return file;
}

int sourceLineFor(DropFileKind kind, int line) {
  if (kind == DropFileKind::DoorSys) {
    return line;
  }
  for (const SourceLine& source : kSourceLines) {
    if (source.DoorSysLine == line) {
      return source.Door32Line;
    }
  }
  return 0;
}

}  // namespace mirvando
