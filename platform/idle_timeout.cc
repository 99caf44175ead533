/*
 * Reads a variable of whole seconds, starting from the caller's default and replacing it only when
 * the text is all digits.
 */
#include "platform/idle_timeout.h"

#include <algorithm>
#include <optional>

namespace mirvando {
namespace {

constexpr int kLongestTimeoutSeconds = 999999999;

}  // namespace

IdleTimeout readSecondsVariable(const Environment& environment, const std::string& name,
                                int default_seconds) {
  IdleTimeout timeout;
  timeout.Seconds = default_seconds;
  const std::optional<std::string> value = environment.variable(name);
  if (!value || value->empty()) {
    return timeout;
  }
  timeout.Value = *value;
  if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    timeout.Valid = false;
    return timeout;
  }
  // Capping after each digit keeps the product small: at most 999999999 * 10 + 9, which fits a
  // long long, so a text of any length cannot overflow.
  long long seconds = 0;
  for (char digit : *value) {
    seconds = std::min<long long>(seconds * 10 + (digit - '0'), kLongestTimeoutSeconds);
  }
  timeout.Seconds = static_cast<int>(seconds);
  return timeout;
}

}  // namespace mirvando
