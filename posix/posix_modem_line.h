#ifndef MIRVANDO_POSIX_POSIX_MODEM_LINE_H_
#define MIRVANDO_POSIX_POSIX_MODEM_LINE_H_

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"
#include "platform/system_log.h"

namespace mirvando {

struct LineDescriptors {
  int ReadFd = -1;
  int WriteFd = -1;        // the same as ReadFd except for "stdio"
  bool Owned = false;      // closed by close(): a device opened here, a copy of fd:N
  bool IsSocket = false;   // written with send(MSG_NOSIGNAL)
};

/// One open modem line on Linux, as PosixSerialPorts hands it out: writes
/// buffered until flush(); a lost caller (end of file, a failed write, the
/// carrier, the idle timeout, a stop request) makes the line hung up for
/// good, told to the system log once; the line's settings come back on close. Only posix/'s own .cc files
/// include this header.
class PosixModemLine : public ModemLine {
 public:
  /// `log` is told why a line counts as lost.
  PosixModemLine(LineDescriptors descriptors, SystemLog& log);
  ~PosixModemLine() override;
  PosixModemLine(const PosixModemLine&) = delete;
  PosixModemLine& operator=(const PosixModemLine&) = delete;

  void write(std::string_view bytes) override;
  void flush() override;
  int readByte() override;
  int readByteInSameWait() override;
  bool takeWaitingByteOf(std::string_view bytes) override;
  unsigned modemStatus() override;
  /// Never raises for a caller who has gone; the line simply closes.
  void close() override;

  // Set-up by the port layer while it opens the line.
  /// Terminal settings to put back on `fd` when the line closes.
  void restoreOnClose(int fd, const termios& settings);
  /// The line has modem lines (TIOCMGET works): status and carrier come from them.
  void setHasModemLines(bool has_modem_lines) { has_modem_lines_ = has_modem_lines; }
  /// How long readByte() waits for a key before the caller counts as gone;
  /// 0 waits for ever.
  void setIdleTimeoutSeconds(int seconds) { idle_timeout_seconds_ = seconds; }

 private:
  struct SavedSettings {
    int Fd;
    termios Settings;
  };

  /// Whether the line is closed or counts as hung up (a stop request makes it so).
  bool gone();
  /// The next byte, waited for until the deadline of the wait under way.
  int readByteOfWait();
  bool carrierDropped() const;
  std::string peerGone() const;
  /// The line counts as lost from now on; the first reason goes to the
  /// system log, as one line.
  void lose(const std::string& why);
  void shutDown() noexcept;

  LineDescriptors descriptors_;
  SystemLog& log_;
  std::vector<SavedSettings> restore_;
  std::string pending_;
  bool has_modem_lines_ = false;
  int idle_timeout_seconds_ = 0;
  bool waiting_ = false;           // a wait for a key has begun
  long long wait_deadline_ = 0;    // when it ends (monotonic ms); 0: never
  bool hung_up_ = false;
  bool heard_since_status_ = false;  // a key came since the status was last looked at
  bool closed_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_MODEM_LINE_H_
