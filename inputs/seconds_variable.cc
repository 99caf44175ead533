#include "inputs/seconds_variable.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "text/digits.h"

namespace mirvando {
namespace {

constexpr int kLongestTimeoutSeconds = 999999999;

}  // namespace

SecondsVariable readSecondsVariable(const Environment& environment, const std::string& name,
                                    int default_seconds) {
  SecondsVariable timeout;
  timeout.Name = name;
  timeout.Seconds = default_seconds;
  const std::optional<std::string> value = environment.variable(name);
  if (!value || value->empty()) {
    return timeout;
  }
  timeout.Value = *value;
  if (!isDigits(*value)) {
    timeout.Valid = false;
    return timeout;
  }
  long long seconds = 0;
  for (char digit : *value) {
    seconds = std::min<long long>(seconds * 10 + (digit - '0'), kLongestTimeoutSeconds);
  }
  timeout.Seconds = static_cast<int>(seconds);
  return timeout;
}

int millisecondsOf(const SecondsVariable& variable) {
  return static_cast<int>(
      std::min<long long>(variable.Seconds * 1000LL, std::numeric_limits<int>::max()));
}

std::string invalidSecondsNote(const SecondsVariable& variable, const std::string& waiting_for) {
  return variable.Name + "=\"" + variable.Value + "\" is not a whole number of seconds; waiting " +
         std::to_string(variable.Seconds) + " s " + waiting_for;
}

}  // namespace mirvando
