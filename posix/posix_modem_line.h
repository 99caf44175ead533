#ifndef MIRVANDO_POSIX_POSIX_MODEM_LINE_H_
#define MIRVANDO_POSIX_POSIX_MODEM_LINE_H_

// One open modem line on Linux, as PosixSerialPorts hands it out. Only the
// platform's own .cc files include this header.
//
// How this works: write() only appends to a buffer; flush() sends it all,
// waiting with poll() while the descriptor is full; no write() itself
// waits for long, and the flags of a descriptor the BBS handed over stay as
// they are (posix_line_writer.h). A write that fails
// because the other side has gone (EPIPE, EIO, ECONNRESET, ...) marks the
// line as hung up and drops the bytes instead of raising: the lost caller is
// found by the carrier test, as on a modem line whose carrier dropped. Each
// way a line is lost (end of file, a failure with what the system said, a
// hang-up, the carrier, the idle timeout) is told to the system log once,
// as one line; a stop request is not.
// readByte() waits in slices of 250 ms; between slices a serial tty's DCD is
// read, so no wait outlives the caller. A wait that lasts the idle timeout
// (MIRVANDO_IDLE_TIMEOUT, set by the port layer) ends as a hang-up too: the
// caller who sends nothing must not hold the node. readByteInSameWait()
// goes on with the wait readByte() began, under the same deadline. Hang-up is sticky: from
// then on readByte() gives -1 and modemStatus() 0x00, and writes are dropped.
//
// A stop request (posix_stop_request.h) makes the line count as hung up:
// every wait here also polls the stop descriptor, and nothing more is sent,
// not even what was buffered before the stop.
//
// A line without modem lines (pseudo-terminal, socket, pipe) reports 0xB0
// while its peer is there. Descriptors the door was handed (standard input
// and output, a copy of an inherited descriptor) get their terminal settings
// back on close; a device the door opened itself is closed with HUPCL, which
// drops DTR and RTS.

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
