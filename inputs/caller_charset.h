#ifndef MIRVANDO_INPUTS_CALLER_CHARSET_H_
#define MIRVANDO_INPUTS_CALLER_CHARSET_H_

#include <string>

#include "line/charset.h"
#include "platform/process_environment.h"

namespace mirvando {

struct CallerCharsetSetting {
  CallerCharset Charset = CallerCharset::CodePage437;
  bool Valid = true;  // false when the variable held something else
  std::string Value;  // as set
};

inline constexpr char kCallerCharsetVariable[] = "MIRVANDO_CALLER_CHARSET";

/// What MIRVANDO_CALLER_CHARSET says, as a board that knows the caller's
/// terminal passes it on: "cp437" (also unset or empty), "utf-8" or "utf8",
/// "us-ascii" or "ascii", in any case. Anything else reads as cp437, not
/// valid, for the run to note in the system log.
CallerCharsetSetting readCallerCharset(const Environment& environment);

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_CALLER_CHARSET_H_
