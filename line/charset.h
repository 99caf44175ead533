#ifndef MIRVANDO_LINE_CHARSET_H_
#define MIRVANDO_LINE_CHARSET_H_

namespace mirvando {

/// What the caller's terminal reads. Only the bytes sent to the caller
/// change with it; the list files and the sysop's mirror stay code page 437.
enum class CallerCharset { CodePage437, Utf8, UsAscii };

/// The charset's own name: "cp437", "utf-8" or "us-ascii".
const char* callerCharsetName(CallerCharset charset);

}  // namespace mirvando

#endif  // MIRVANDO_LINE_CHARSET_H_
