#include "inputs/com_variable.h"

#include "text/digits.h"

namespace mirvando {
namespace {

constexpr char kDescriptorPrefix[] = "fd:";
constexpr char kTelnetPrefix[] = "telnet:";

int descriptorNumber(std::string_view digits) { return smallDigitsNumber(digits).value_or(-1); }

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
    com.Fd = descriptorNumber(std::string_view(value).substr(sizeof kDescriptorPrefix - 1));
  } else if (value.rfind(kTelnetPrefix, 0) == 0) {
    com.LineKind = ComVariable::Kind::Descriptor;
    com.Telnet = true;
    com.Fd = descriptorNumber(std::string_view(value).substr(sizeof kTelnetPrefix - 1));
  } else {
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
