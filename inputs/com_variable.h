#ifndef MIRVANDO_INPUTS_COM_VARIABLE_H_
#define MIRVANDO_INPUTS_COM_VARIABLE_H_

// MIRVANDO_COM1 ... MIRVANDO_COM4 say which Linux line each port is: a device
// path, "stdio" (the door's standard input and output are the caller's line,
// as telnet BBS packages run native doors), "fd:N" (a descriptor the BBS
// handed over, a raw byte stream) or "telnet:N" (the same, carrying the
// telnet protocol). Unset or empty, the port falls back to its default device.
// This is the one reading of those variables; the serial ports open what it
// says, and the local terminal steps aside for an inherited line.

#include <string>

#include "platform/process_environment.h"
#include "platform/serial_port.h"

namespace mirvando {

/// What MIRVANDO_COM<port> says about port 1 to 4.
PortLine readComVariable(const Environment& environment, int port);

/// What a value of that form says (the empty text: unset), under `name`.
PortLine comLineFrom(const std::string& name, const std::string& value);

/// The name a line that the drop file named goes by, in messages.
inline constexpr char kDropFileLineName[] = "the drop file's line";

/// The caller's line a drop file names, written in the variables' form
/// ("telnet:5", "stdio", "fd:3"; the empty text: none): Source DropFile,
/// named kDropFileLineName.
PortLine handedOverLineFrom(const std::string& value);

/// The line of port 1 to 4: MIRVANDO_COM<port>, or when that is unset the
/// line the drop file named for it (`handed_over_line`; Unset for none).
PortLine comLineFor(const Environment& environment, int port, const PortLine& handed_over_line);

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_COM_VARIABLE_H_
