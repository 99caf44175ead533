#ifndef MIRVANDO_LINK_DEVICE_STRING_H_
#define MIRVANDO_LINK_DEVICE_STRING_H_

// The modem port is named by a device string in the form the port layer of
// the door has always taken:
//
//   NAME:[speed][,[parity][,[data][,[stop]]]][,option]...
//
// speed is decimal bits per second (empty: 300, at most 65535); parity one of
// N, E, O, S, M (empty: E); data 5 to 8 (empty: 7); stop 1 or 2 (empty: 1).
// A positional field may be left out by naming an option in its place
// ("COM1:2400,CS"). The options are:
//
//   CS[n] DS[n] CD[n]  timeout in ms for CTS, DSR, carrier detect; without a
//                      number 0, which means the line is not checked
//   OP[n]              how long the open waits (without a number 10000 ms)
//   RS                 RTS is not asserted: CTS is then not checked unless
//                      CS is given
//   LF PE ASC BIN      text-mode details that make no difference to a raw
//                      line; accepted and ignored
//
// Options and fields are case-insensitive. When CS, DS and CD are not given,
// CTS and DSR are awaited up to 1000 ms and carrier detect is not checked;
// without OP the open waits ten times the larger of the DSR and carrier
// timeouts. Anything else in the text (a blank, an unknown option, a number
// out of range) makes the string unusable: DoorError 64.

#include <string_view>

#include "platform/serial_port.h"

namespace mirvando {

PortSettings parseDeviceString(std::string_view device_string);

}  // namespace mirvando

#endif  // MIRVANDO_LINK_DEVICE_STRING_H_
