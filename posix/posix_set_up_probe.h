#ifndef MIRVANDO_POSIX_POSIX_SET_UP_PROBE_H_
#define MIRVANDO_POSIX_POSIX_SET_UP_PROBE_H_

// The set-up probe on Linux: stat() for what a path is, and access() with the
// effective user (as open() itself decides) for reading and writing; a
// folder needs search permission as well. The modem device a port falls back
// on is the serial ports' own choice (posix_serial_ports.h), and whether
// there is a system log is the system log's own answer
// (posix_system_log.h). A full path is realpath() of the part that exists,
// the rest added and made normal by its text (as weakly_canonical does).
// The user is the effective one, named from the password database; a
// terminal is opened with the local terminal's flags and closed again.

#include <string>
#include <utility>

#include "posix/posix_system_log.h"
#include "platform/set_up_probe.h"

namespace mirvando {

class PosixSetUpProbe : public SetUpProbe {
 public:
  /// `log_socket`: the system log's socket, as the system log sends to it.
  explicit PosixSetUpProbe(std::string log_socket = kSystemLogSocket)
      : log_socket_(std::move(log_socket)) {}

  PathState pathState(const std::string& path) const override;
  std::string defaultModemDevice(int port_number, std::uint16_t control_address) const override;
  std::string currentFolder() const override;
  std::string fullPath(const std::string& path) const override;
  bool hasSystemLog() const override;
  CheckingUser checkingUser() const override;
  std::string terminalOpenProblem(const std::string& device) const override;

 private:
  std::string log_socket_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_SET_UP_PROBE_H_
