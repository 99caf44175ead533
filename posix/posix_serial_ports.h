#ifndef MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_
#define MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_

// COM1 to COM4 as Linux devices.
//
// How this works: MIRVANDO_COMn picks the line of port n: a device path,
// "stdio" (keys from descriptor 0, bytes out on descriptor 1) or "fd:N" (an
// inherited descriptor; the line works on a copy, so N stays open for a
// second opening) or "telnet:N" (the same, through the telnet layer of
// telnet_line.h). Unset, the line the drop file named (`line_when_unset`) or
// else COM1 and COM2 are /dev/ttyS0 and /dev/ttyS1; COM3
// and COM4 are the /dev/ttyS* whose UART base is the control register
// address minus 4 (from /sys/class/tty without opening the ports, else from
// TIOCGSERIAL), else /dev/ttyS2 and /dev/ttyS3.
//
// The handshake waits together end at the open's own timeout as well; a
// stop request (posix_stop_request.h) ends them at once.
//
// The idle timeout (MIRVANDO_IDLE_TIMEOUT, seconds_variable.h) is given when
// the ports are made: every line they open gives up a wait for the caller
// (a key, or room for the bytes sent) after that many seconds, noted in the
// system log given.
//
// A terminal line is set up once, as one value applied with tcsetattr: raw
// (no translation, echo or signals; VMIN=1, VTIME=0), CLOCAL (the door reads
// DCD itself), CREAD, no flow control, the parity, data bits and stop bits
// asked for, and the speed when it is a standard one (50 to 230400); any
// other speed (14400, 28800, ...) leaves the speed the BBS set. A device
// opened by path also gets HUPCL and has DTR and RTS raised. When the line
// has modem lines, CTS, DSR and DCD are awaited up to their timeouts (error
// 24 past them). A device path that is missing gives error 68, "fd:" with no
// number error 64. A line handed over is checked against the descriptors the
// door was started with (posix_inherited_descriptors.h): a number that was
// not open then, or is neither a socket nor a terminal (for "telnet:" not a
// socket), or standard input or output closed then, gives error 68 with the
// reason.

#include <cstdint>
#include <memory>
#include <string>

#include "posix/posix_inherited_descriptors.h"
#include "posix/posix_line_watcher.h"
#include "platform/process_environment.h"
#include "platform/serial_port.h"
#include "platform/system_log.h"

struct termios;

namespace mirvando {

/// Whether the door opened the line itself (a device path: it owns DTR and
/// drops it on close) or inherited it from the BBS (standard streams, a
/// descriptor: its settings are given back on close).
enum class LineOwnership { OpenedHere, Inherited };

/// The terminal settings of a modem line: `original` made raw, with CLOCAL
/// and CREAD, no flow control, the parity, data bits and stop bits of
/// `settings`, HUPCL for a line opened here, and the speed when it is a
/// standard one (any other keeps the speed already set).
termios lineSettings(const termios& original, const PortSettings& settings,
                     LineOwnership ownership);

/// The device of port 1 to 4 when no MIRVANDO_COMn names one.
std::string defaultModemDevice(int port_number, std::uint16_t control_address);

class PosixSerialPorts : public SerialPorts {
 public:
  /// `watcher` is told of every descriptor opened for a line; `log` gets
  /// the lines' notes; `idle_timeout_seconds` (0: none) ends a wait for the
  /// caller; `inherited` is what the door was started with, which a line
  /// handed over must be.
  PosixSerialPorts(const Environment& environment, LineWatcher& watcher, SystemLog& log,
                   int idle_timeout_seconds, InheritedDescriptors inherited);

  std::unique_ptr<ModemLine> open(int port_number, const PortSettings& settings,
                                  std::uint16_t control_address,
                                  const std::string& line_when_unset) override;
  /// For a device: opens it again, clears HUPCL so DTR stays up after the
  /// door has gone, and raises DTR (a no-op where there are no modem lines).
  /// For "stdio" and "fd:N": nothing to do.
  void raiseDtr(int port_number, std::uint16_t control_address,
                const std::string& line_when_unset) override;

 private:
  const Environment& environment_;
  LineWatcher& watcher_;
  SystemLog& log_;
  int idle_timeout_seconds_;
  InheritedDescriptors inherited_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_
