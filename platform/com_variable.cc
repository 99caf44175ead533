/*
 * Parses the text that names a port's line into a ComVariable. Both the environment's value and
 * the drop file's line go through comLineFrom, so they follow the same rules.
 */
#include "platform/com_variable.h"

#include <algorithm>
#include <optional>

namespace mirvando {
namespace {

constexpr char kDescriptorPrefix[] = "fd:";
constexpr char kTelnetPrefix[] = "telnet:";

// At most nine digits, so the number always fits an int.
int descriptorNumber(const std::string& digits) {
  // The digit check comes before std::stoi, which would take "12x" as 12 and throw on an empty
  // text.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoi(digits);
}

}  // namespace

ComVariable readComVariable(const Environment& environment, int port) {
  const std::string name = "MIRVANDO_COM" + std::to_string(port);
  return comLineFrom(name, environment.variable(name).value_or(""));
}

ComVariable comLineFrom(const std::string& name, const std::string& value) {
  ComVariable com;
  com.Name = name;
  if (value.empty()) {
    return com;
  }
  com.Value = value;
  if (value == "stdio") {
    com.LineKind = ComVariable::Kind::Stdio;
  } else if (value.rfind(kDescriptorPrefix, 0) == 0) {
    com.LineKind = ComVariable::Kind::Descriptor;
    // sizeof counts the closing zero, so 4 - 1 = 3 characters are skipped and "fd:7" leaves "7". A
    // bad number gives Fd -1 but keeps the kind Descriptor, so the line still counts as inherited.
    com.Fd = descriptorNumber(value.substr(sizeof kDescriptorPrefix - 1));
  } else if (value.rfind(kTelnetPrefix, 0) == 0) {
    com.LineKind = ComVariable::Kind::Descriptor;
    com.Telnet = true;
    com.Fd = descriptorNumber(value.substr(sizeof kTelnetPrefix - 1));
  } else {
    // The prefixes are matched with case, so "TELNET:5" ends up here as a path.
    com.LineKind = ComVariable::Kind::Device;
    com.Path = value;
  }
  return com;
}

ComVariable comLineFor(const Environment& environment, int port, const std::string& handed_over) {
  ComVariable com = readComVariable(environment, port);
  if (com.LineKind == ComVariable::Kind::Unset && !handed_over.empty()) {
    com = comLineFrom(kDropFileLineName, handed_over);
  }
  return com;
}

}  // namespace mirvando
