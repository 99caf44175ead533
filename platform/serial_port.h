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

/// What a modem port's Linux line is.
enum class LineKind {
  Unset,       // nothing names it: the port's own device
  Device,      // a device path to open
  Stdio,       // the door's standard input and output
  Descriptor,  // a descriptor the BBS handed over
};

/// Who named a port's line.
enum class LineSource {
  Variable,  // its MIRVANDO_COMn
  DropFile,  // the drop file (a DOOR32.SYS's comm type and handle), MIRVANDO_COMn unset
};

/// The Linux line of a modem port, read once from the text that names it
/// ("/dev/ttyS0", "stdio", "fd:3", "telnet:5").
struct PortLine {
  LineKind Kind = LineKind::Unset;
  LineSource Source = LineSource::Variable;
  std::string Name;   // who named it, for messages: "MIRVANDO_COM1", "the drop file's line"
  std::string Value;  // as written
  std::string Path;   // for Device
  int Fd = -1;        // for Descriptor; -1 when the text after "fd:" is no descriptor number
  bool Telnet = false;  // a Descriptor given as "telnet:N"

  /// Whether the line is one the door inherits rather than opens.
  bool inherited() const { return Kind == LineKind::Stdio || Kind == LineKind::Descriptor; }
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
  /// COM3 and COM4 when no variable names one). `handed_over_line` is the
  /// caller's line a DOOR32.SYS names, taken when the port's MIRVANDO_COMn
  /// is not set; Unset, the port's own device. Raises DoorError when the port
  /// is not there or cannot be set up.
  virtual std::unique_ptr<ModemLine> open(int port_number, const PortSettings& settings,
                                          std::uint16_t control_address,
                                          const PortLine& handed_over_line) = 0;
  /// Raises DTR on the port again at the end of the run, other lines
  /// unchanged; the port's line is chosen as `open` chose it.
  virtual void raiseDtr(int port_number, std::uint16_t control_address,
                        const PortLine& handed_over_line) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_SERIAL_PORT_H_
