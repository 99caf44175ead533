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

namespace mirvando {

struct ComVariable {
  enum class Kind { Unset, Device, Stdio, Descriptor };

  Kind LineKind = Kind::Unset;
  std::string Name;   // "MIRVANDO_COM1"
  std::string Value;  // as set
  std::string Path;   // for Device
  int Fd = -1;        // for Descriptor; -1 when the text after "fd:" is no descriptor number
  bool Telnet = false;  // a Descriptor given as "telnet:N"

  /// Whether the line is one the door inherits rather than opens.
  bool inherited() const { return LineKind == Kind::Stdio || LineKind == Kind::Descriptor; }
};

/// What MIRVANDO_COM<port> says about port 1 to 4.
ComVariable readComVariable(const Environment& environment, int port);

/// What a value of that form says (the empty text: unset), under `name`.
ComVariable comLineFrom(const std::string& name, const std::string& value);

/// The name a line that the drop file named goes by.
inline constexpr char kDropFileLineName[] = "the drop file's line";

/// The line of port 1 to 4: MIRVANDO_COM<port>, or when that is unset the
/// line the drop file named for it (`handed_over`, in the same form; empty
/// for none).
ComVariable comLineFor(const Environment& environment, int port, const std::string& handed_over);

}  // namespace mirvando

#endif  // MIRVANDO_INPUTS_COM_VARIABLE_H_
