#include "platform/com_variable.h"

#include <algorithm>
#include <optional>

namespace mirvando {
namespace {

constexpr char kDescriptorPrefix[] = "fd:";

// At most nine digits, so the number always fits an int.
int descriptorNumber(const std::string& digits) {
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoi(digits);
}

}  // namespace

ComVariable readComVariable(const Environment& environment, int port) {
  ComVariable com;
  com.Name = "MIRVANDO_COM" + std::to_string(port);
  const std::optional<std::string> value = environment.variable(com.Name);
  if (!value || value->empty()) {
    return com;
  }
  com.Value = *value;
  if (*value == "stdio") {
    com.LineKind = ComVariable::Kind::Stdio;
  } else if (value->rfind(kDescriptorPrefix, 0) == 0) {
    com.LineKind = ComVariable::Kind::Descriptor;
    com.Fd = descriptorNumber(value->substr(sizeof kDescriptorPrefix - 1));
  } else {
    com.LineKind = ComVariable::Kind::Device;
    com.Path = *value;
  }
  return com;
}

}  // namespace mirvando
