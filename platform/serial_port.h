#ifndef MIRVANDO_PLATFORM_SERIAL_PORT_H_
#define MIRVANDO_PLATFORM_SERIAL_PORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mirvando {

/// How the modem port is to be set up, as parsed from the device string.
/// Timeouts in milliseconds; 0 means the line is not checked.
struct PortSettings {
  unsigned Speed = 300;
  char Parity = 'E';  // 'N', 'E', 'O', 'M' or 'S'
  int DataBits = 7;
  int StopBits = 1;
  int CtsTimeoutMs = 1000;
  int DsrTimeoutMs = 1000;
  int CdTimeoutMs = 0;
  int OpenTimeoutMs = 10000;
};

/// Modem status register bits, as a UART reports them.
inline constexpr unsigned kStatusCarrierDetect = 0x80;
inline constexpr unsigned kStatusRingIndicator = 0x40;
inline constexpr unsigned kStatusDataSetReady = 0x20;
inline constexpr unsigned kStatusClearToSend = 0x10;

/// An open modem line: a serial tty, a pseudo-terminal, or a connection the
/// BBS handed over (standard input and output, or an inherited descriptor).
///
/// How this works: writes are buffered and reach the line on `flush`, before
/// any wait for a key and on `close`, so there is no system call per byte.
/// Reading waits for one byte; once the caller has hung up (carrier dropped,
/// peer closed, end of file), has sent nothing for the idle timeout, or the
/// door has been asked to stop (a hang-up signal, the BBS ending it), it
/// gives -1 and the line counts as gone from then on: nothing more is sent.
/// `modemStatus` gives the UART modem status register value: from the
/// modem lines of a serial tty, or 0xB0 while a line without modem lines is
/// connected and 0x00 once its peer has gone (or the line counts as gone).
class ModemLine {
 public:
  virtual ~ModemLine() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
  /// Waits for a key: a fresh wait, with an idle timeout of its own.
  virtual int readByte() = 0;
  /// The next byte within the wait of the last readByte, before the same
  /// idle deadline: for a layer that reads past bytes that make no key, so
  /// that they do not start the idle timeout again.
  virtual int readByteInSameWait() = 0;
  /// Takes the next byte when it is already on the line and is one of
  /// `bytes`, without waiting; whether it did. A line that cannot look
  /// before it takes (a terminal, a pipe) takes the byte that is there
  /// either way.
  virtual bool takeWaitingByteOf(std::string_view bytes) = 0;
  virtual unsigned modemStatus() = 0;
  /// Waits until the bytes written have been sent, then closes the line
  /// (which drops DTR and RTS). Raises DoorError when the line fails.
  virtual void close() = 0;
};

/// Opens the modem ports COM1 to COM4 as Linux devices (MIRVANDO_COM1 ...
/// MIRVANDO_COM4 name a device path, "stdio" or "fd:N").
class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  /// Opens port 1 to 4 with the settings. `control_address` is the modem
  /// control register address kept for the port (it picks the device of
  /// COM3 and COM4 when no variable names one). `line_when_unset` is the
  /// caller's line when the port's MIRVANDO_COMn is not set, in that
  /// variable's form ("telnet:5", "stdio", "fd:3"): the line a DOOR32.SYS
  /// names; empty, the port's own device. Raises DoorError when the port is
  /// not there or cannot be set up.
  virtual std::unique_ptr<ModemLine> open(int port_number, const PortSettings& settings,
                                          std::uint16_t control_address,
                                          const std::string& line_when_unset) = 0;
  /// Raises DTR on the port again at the end of the run, other lines
  /// unchanged; the port's line is chosen as `open` chose it.
  virtual void raiseDtr(int port_number, std::uint16_t control_address,
                        const std::string& line_when_unset) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_SERIAL_PORT_H_
