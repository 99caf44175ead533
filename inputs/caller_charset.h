#ifndef MIRVANDO_PLATFORM_CALLER_CHARSET_H_
#define MIRVANDO_PLATFORM_CALLER_CHARSET_H_

// MIRVANDO_CALLER_CHARSET says what the caller's terminal reads, as a board
// that knows it passes it on: "cp437" (also unset or empty), "utf-8" or
// "utf8", "us-ascii" or "ascii", in any case. Any other value is read as
// cp437 and marked as not valid, for the run to note in the system log. Only
// the bytes sent to the caller change; the list files and the sysop's mirror
// stay code page 437.

#include <string>

#include "platform/process_environment.h"

namespace mirvando {

enum class CallerCharset { CodePage437, Utf8, UsAscii };

struct CallerCharsetSetting {
  CallerCharset Charset = CallerCharset::CodePage437;
  bool Valid = true;  // false when the variable held something else
  std::string Value;  // as set
};

inline constexpr char kCallerCharsetVariable[] = "MIRVANDO_CALLER_CHARSET";

/// What MIRVANDO_CALLER_CHARSET says.
CallerCharsetSetting readCallerCharset(const Environment& environment);

/// The charset's own name: "cp437", "utf-8" or "us-ascii".
const char* callerCharsetName(CallerCharset charset);

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_CALLER_CHARSET_H_
