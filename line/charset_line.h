#ifndef MIRVANDO_LINE_CHARSET_LINE_H_
#define MIRVANDO_LINE_CHARSET_LINE_H_

// The caller's line in the caller's charset. The door builds every byte in
// code page 437; for a caller whose terminal reads UTF-8 each byte above 127
// goes out as its UTF-8 glyph (the table of the sysop's mirror), and a key
// the caller's terminal sends as several bytes is one key; for a US-ASCII
// terminal the frame becomes + - = | and anything else above 127 a '?'.
// Bytes below 128 (escape sequences, line ends) pass unchanged. Each write is
// translated whole, so a page stays one write on the line.

#include <memory>

#include "line/charset.h"
#include "platform/serial_port.h"

namespace mirvando {

/// `line` as the caller's charset needs it: itself for code page 437.
std::unique_ptr<ModemLine> inCallerCharset(std::unique_ptr<ModemLine> line,
                                           CallerCharset charset);

}  // namespace mirvando

#endif  // MIRVANDO_LINE_CHARSET_LINE_H_
