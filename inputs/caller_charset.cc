/*
 * Reads one environment variable into a charset setting, matching on a lower-cased copy so that
 * Value keeps the spelling that was set.
 */
#include "inputs/caller_charset.h"

#include "text/text_pieces.h"

namespace mirvando {

CallerCharsetSetting readCallerCharset(const Environment& environment) {
  CallerCharsetSetting setting;
  setting.Value = environment.variable(kCallerCharsetVariable).value_or("");
  const std::string name = asciiLowerCase(setting.Value);
  if (name == "utf-8" || name == "utf8") {
    setting.Charset = CallerCharset::Utf8;
  } else if (name == "us-ascii" || name == "ascii") {
    setting.Charset = CallerCharset::UsAscii;
  } else {
    // Charset keeps its cp437 default here; "latin1" only turns Valid false.
    setting.Valid = name.empty() || name == "cp437";
  }
  return setting;
}

}  // namespace mirvando
