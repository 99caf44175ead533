#include "callers/door32_file.h"

#include <algorithm>

#include "text/numeric_value.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

// DOOR32.SYS lines.
constexpr int kCommType = 1;
constexpr int kCommHandle = 2;
constexpr int kBaudRate = 3;
constexpr int kRealName = 6;
constexpr int kHandle = 7;
constexpr int kSecurityLevel = 8;
constexpr int kEmulation = 10;
constexpr int kNode = 11;

// The DOOR.SYS lines they stand for.
constexpr int kPortWordLine = 1;
constexpr int kSpeedLine = 2;
constexpr int kDataFormatLine = 3;
constexpr int kNodeLine = 4;
constexpr int kLockedSpeedLine = 5;
constexpr int kNameLine = 10;
constexpr int kLevelLine = 15;
constexpr int kGraphicsLine = 20;

enum class CommType { Local, Serial, Telnet };

CommType commTypeOf(const std::string& line) {
  const float type = numericValue(line);
  if (type == 1.0f) {
    return CommType::Serial;
  }
  return type == 2.0f ? CommType::Telnet : CommType::Local;
}

std::string_view trimmed(std::string_view text) {
  text = withoutLeadingBlanks(text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

bool isDescriptorNumber(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lineWhenUnset(CommType type, std::string_view handle) {
  switch (type) {
    case CommType::Telnet:
      return isDescriptorNumber(handle) ? "telnet:" + std::string(handle) : "stdio";
    case CommType::Serial:
      return "fd:" + std::string(handle);  // a handle that is no number fails the open, named
    case CommType::Local:
      break;
  }
  return {};
}

}  // namespace

bool isDoor32FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kName = "door32.sys";
  return name.size() == kName.size() &&
         std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

Door32Call readDoor32File(std::string_view file_text, Com1Variable com1) {
  // The same line ends and end-of-file rule as a DOOR.SYS.
  const DropFile values = readDropFile(file_text);
  Door32Call call;
  std::array<std::string, 30>& lines = call.Drop.DropLines;

  const CommType type = commTypeOf(values.line(kCommType));
  const bool remote = type != CommType::Local || com1 == Com1Variable::Set;
  lines[kPortWordLine] = remote ? "COM1:" : "COM0:";
  call.LineWhenUnset = lineWhenUnset(type, trimmed(values.line(kCommHandle)));

  lines[kSpeedLine] = values.line(kBaudRate);
  lines[kLockedSpeedLine] = values.line(kBaudRate);
  lines[kDataFormatLine] = "8";
  lines[kNodeLine] = values.line(kNode);
  const std::string& handle = values.line(kHandle);
  lines[kNameLine] = trimmed(handle).empty() ? values.line(kRealName) : handle;
  lines[kLevelLine] = values.line(kSecurityLevel);
  lines[kGraphicsLine] = numericValue(values.line(kEmulation)) == 0.0f ? "NG" : "GR";
  call.Drop.GraphicsMode = lines[kGraphicsLine];
  return call;
}

}  // namespace mirvando
