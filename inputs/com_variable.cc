/*
 * Parses the text that names a port's line and picks between its two sources. Variables and the
 * drop file's value both go through comLineFrom, so they share one syntax; comLineFor then puts
 * the variable first.
 */
#include "inputs/com_variable.h"

#include "text/digits.h"

namespace mirvando {
namespace {

constexpr char kDescriptorPrefix[] = "fd:";
constexpr char kTelnetPrefix[] = "telnet:";

// -1 marks a number that could not be read. The kind stays Descriptor, so "fd:12x" is not taken
// for a device path.
int descriptorNumber(std::string_view digits) { return smallDigitsNumber(digits).value_or(-1); }

}  // namespace

PortLine readComVariable(const Environment& environment, int port) {
  const std::string name = "MIRVANDO_COM" + std::to_string(port);
  return comLineFrom(name, environment.variable(name).value_or(""));
}

PortLine comLineFrom(const std::string& name, const std::string& value) {
  PortLine com;
  com.Name = name;
  if (value.empty()) {
    return com;
  }
  com.Value = value;
  if (value == "stdio") {
    com.Kind = LineKind::Stdio;
  } else if (value.rfind(kDescriptorPrefix, 0) == 0) {
    com.Kind = LineKind::Descriptor;
    // sizeof counts the closing zero byte, hence the - 1: "fd:" gives 4 - 1 = 3, and "fd:7" leaves
    // "7".
    com.Fd = descriptorNumber(std::string_view(value).substr(sizeof kDescriptorPrefix - 1));
  } else if (value.rfind(kTelnetPrefix, 0) == 0) {
    com.Kind = LineKind::Descriptor;
    com.Telnet = true;
    com.Fd = descriptorNumber(std::string_view(value).substr(sizeof kTelnetPrefix - 1));
  } else {
    com.Kind = LineKind::Device;
    com.Path = value;
  }
  return com;
}

PortLine handedOverLineFrom(const std::string& value) {
  PortLine line = comLineFrom(kDropFileLineName, value);
  line.Source = LineSource::DropFile;
  return line;
}

PortLine comLineFor(const Environment& environment, int port, const PortLine& handed_over_line) {
  const PortLine com = readComVariable(environment, port);
  return com.Kind == LineKind::Unset && handed_over_line.Kind != LineKind::Unset
             ? handed_over_line
             : com;
}

}  // namespace mirvando
