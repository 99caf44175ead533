#ifndef MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_
#define MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_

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

/// COM1 to COM4 as Linux devices, each port's line as MIRVANDO_COMn names it
/// (a device, "stdio", "fd:N", "telnet:N"; unset, the drop file's line or
/// /dev/ttyS*). Lines are raw at the asked framing, wait for the handshake
/// up to its timeout (24), and give up a silent caller after the idle
/// timeout. A handed-over line is checked against the descriptors the door
/// was started with (68 with the reason).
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
                                  const PortLine& handed_over_line) override;
  /// For a device: opens it again, clears HUPCL so DTR stays up after the
  /// door has gone, and raises DTR (a no-op where there are no modem lines).
  /// For "stdio" and "fd:N": nothing to do.
  void raiseDtr(int port_number, std::uint16_t control_address,
                const PortLine& handed_over_line) override;

 private:
  const Environment& environment_;
  LineWatcher& watcher_;
  SystemLog& log_;
  int idle_timeout_seconds_;
  InheritedDescriptors inherited_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_SERIAL_PORTS_H_
