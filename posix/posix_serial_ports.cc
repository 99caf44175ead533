#include "posix/posix_serial_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "errors/door_error.h"
#include "inputs/com_variable.h"
#include "line/enter_line.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_modem_line.h"
#include "posix/posix_stop_request.h"
#include "posix/posix_time.h"
#include "line/telnet_line.h"
#include "text/digits.h"

// How the ports work: MIRVANDO_COMn picks the line of port n: a device path,
// "stdio" (keys from descriptor 0, bytes out on descriptor 1) or "fd:N" (an
// inherited descriptor; the line works on a copy, so N stays open for a
// second opening) or "telnet:N" (the same, through the telnet layer of
// telnet_line.h). Unset, the line the drop file named (`handed_over_line`) or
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

namespace mirvando {
namespace {

// The line a port is: Device, Stdio or Descriptor, never Unset.
struct PortChoice {
  LineKind kind = LineKind::Device;
  std::string path;
  int fd = -1;
  bool telnet = false;
};

[[noreturn]] void throwDeviceError(int errno_value, const std::string& what) {
  ErrorNumber number;
  switch (errno_value) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      number = ErrorNumber::DeviceUnavailable;
      break;
    default:
      number = errorNumberForErrno(errno_value);
  }
  throw DoorError(number, what + ": " + std::strerror(errno_value));
}

std::optional<speed_t> standardSpeed(unsigned bits_per_second) {
  struct Entry {
    unsigned Rate;
    speed_t Code;
  };
  static constexpr Entry kSpeeds[] = {
      {50, B50},       {75, B75},         {110, B110},       {134, B134},    {150, B150},
      {200, B200},     {300, B300},       {600, B600},       {1200, B1200},  {1800, B1800},
      {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400},
  };
  for (const Entry& entry : kSpeeds) {
    if (entry.Rate == bits_per_second) {
      return entry.Code;
    }
  }
  return std::nullopt;
}

int openDevice(const std::string& path) {
  return openRetrying(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
}

// One line of a small system file, or nothing when it cannot be read.
std::optional<std::string> firstLineOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  char buffer[64];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer - 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) {
    return std::nullopt;
  }
  std::string line(buffer, static_cast<std::size_t>(got));
  return line.substr(0, line.find('\n'));
}

// Whether /dev/ttyS<number> is a UART at `base`, from /sys/class/tty; nothing
// when the system does not say.
std::optional<bool> uartIsAt(int number, unsigned base) {
  const std::string folder = "/sys/class/tty/ttyS" + std::to_string(number) + "/";
  const std::optional<std::string> port = firstLineOf(folder + "port");
  const std::optional<std::string> type = firstLineOf(folder + "type");
  if (!port || !type) {
    return std::nullopt;
  }
  char* end = nullptr;
  const unsigned long address = std::strtoul(port->c_str(), &end, 0);
  if (end == port->c_str()) {
    return std::nullopt;
  }
  return *type != "0" && address == base;
}

// The /dev/ttyS* whose UART sits at `base`, in the order of their numbers.
std::optional<std::string> findUartAt(unsigned base) {
  std::vector<int> numbers;
  if (DIR* folder = ::opendir("/dev")) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.rfind("ttyS", 0) == 0) {
        if (const std::optional<int> number = smallDigitsNumber(std::string_view(name).substr(4))) {
          numbers.push_back(*number);
        }
      }
    }
    ::closedir(folder);
  }
  std::sort(numbers.begin(), numbers.end());
  for (int number : numbers) {
    const std::string path = "/dev/ttyS" + std::to_string(number);
    // The kernel tells each port's address without the port being opened:
    // opening another node's port, or an idle one, would raise its DTR.
    if (std::optional<bool> known = uartIsAt(number, base)) {
      if (*known) {
        return path;
      }
      continue;
    }
    const int fd = openDevice(path);
    if (fd < 0) {
      continue;
    }
    serial_struct info{};
    const bool match = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN &&
                       static_cast<unsigned>(info.port) == base;
    ::close(fd);
    if (match) {
      return path;
    }
  }
  return std::nullopt;
}

PortChoice choosePort(const Environment& environment, int port_number,
                      std::uint16_t control_address, const PortLine& handed_over_line) {
  if (port_number < 1 || port_number > 4) {
    throw DoorError(ErrorNumber::BadFileName, "no port COM" + std::to_string(port_number));
  }
  const PortLine com = comLineFor(environment, port_number, handed_over_line);
  PortChoice choice;
  switch (com.Kind) {
    case LineKind::Unset:
      choice.path = defaultModemDevice(port_number, control_address);
      break;
    case LineKind::Device:
      choice.path = com.Path;
      break;
    case LineKind::Stdio:
      choice.kind = LineKind::Stdio;
      break;
    case LineKind::Descriptor:
      if (com.Fd < 0) {
        throw DoorError(ErrorNumber::BadFileName,
                        com.Name + "=" + com.Value + ": not a descriptor number");
      }
      choice.kind = LineKind::Descriptor;
      choice.fd = com.Fd;
      choice.telnet = com.Telnet;
      break;
  }
  return choice;
}

// How a line is named in the detail of its errors, for the system log.
std::string lineName(const PortChoice& choice) {
  switch (choice.kind) {
    case LineKind::Unset:  // never: choosePort() makes it the port's device
    case LineKind::Device:
      return choice.path;
    case LineKind::Stdio:
      return "standard input and output";
    case LineKind::Descriptor:
      return "descriptor " + std::to_string(choice.fd);
  }
  return "the line";
}

void checkSettings(const PortSettings& settings) {
  const bool parity_known =
      settings.Parity != 0 && std::strchr("NEOMS", settings.Parity) != nullptr;
  if (!parity_known || settings.DataBits < 5 || settings.DataBits > 8 ||
      (settings.StopBits != 1 && settings.StopBits != 2)) {
    throw DoorError(ErrorNumber::BadFileName, "line settings the port cannot take");
  }
}

bool isSocket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// A pseudo-terminal is always eight bits without parity: once it has
// refused a data size or parity it refuses every request that still asks for
// one. Such a line keeps the framing it has and takes the rest of the set-up.
bool keepFraming(int fd, termios& wanted) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) {
    return false;
  }
  constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  wanted.c_cflag = (wanted.c_cflag & ~kFraming) | (current.c_cflag & kFraming);
  return ::tcsetattr(fd, TCSANOW, &wanted) == 0;
}

// Each handshake line must come on before its own timeout, counted from the
// opening of the port, and all of them before the open's own timeout. A stop
// ends the wait without an error: the line then counts as gone, and the
// carrier test that follows the opening ends the session.
void awaitHandshake(int fd, const PortSettings& settings, const std::string& name) {
  struct Wait {
    int TimeoutMs;
    int Bit;
    const char* Name;
  };
  const Wait waits[] = {{settings.CtsTimeoutMs, TIOCM_CTS, "CTS"},
                        {settings.DsrTimeoutMs, TIOCM_DSR, "DSR"},
                        {settings.CdTimeoutMs, TIOCM_CAR, "DCD"}};
  const long long start = monotonicMs();
  for (const Wait& wait : waits) {
    if (wait.TimeoutMs <= 0) {
      continue;
    }
    for (;;) {
      int bits = 0;
      if (::ioctl(fd, TIOCMGET, &bits) == 0 && (bits & wait.Bit)) {
        break;
      }
      const long long waited = monotonicMs() - start;
      if (waited >= wait.TimeoutMs ||
          (settings.OpenTimeoutMs > 0 && waited >= settings.OpenTimeoutMs)) {
        throw DoorError(ErrorNumber::DeviceTimeout, name + ": " + wait.Name + " stayed off for " +
                                                        std::to_string(waited) + " ms");
      }
      if (waitUnlessStopped(10)) {
        return;
      }
    }
  }
}

// A line the BBS hands over is used only as it was when the door started:
// open, and a socket or a terminal (for telnet a socket) for a descriptor.
void checkHandedOver(const PortChoice& choice, const InheritedDescriptors& inherited) {
  std::string refusal;
  switch (choice.kind) {
    case LineKind::Unset:  // never: choosePort() makes it the port's device
    case LineKind::Device:
      return;
    case LineKind::Stdio:
      refusal = inherited.refusal(0, LineNeed::Open);
      if (refusal.empty()) {
        refusal = inherited.refusal(1, LineNeed::Open);
      }
      break;
    case LineKind::Descriptor:
      refusal = inherited.refusal(choice.fd, choice.telnet ? LineNeed::Socket
                                                           : LineNeed::SocketOrTerminal);
      break;
  }
  if (!refusal.empty()) {
    throw DoorError(ErrorNumber::DeviceUnavailable, refusal);
  }
}

LineDescriptors openDescriptors(const PortChoice& choice) {
  switch (choice.kind) {
    case LineKind::Unset:  // never: choosePort() makes it the port's device
    case LineKind::Device: {
      const int fd = openDevice(choice.path);
      if (fd < 0) {
        throwDeviceError(errno, "open " + choice.path);
      }
      return {fd, fd, true, isSocket(fd)};
    }
    case LineKind::Stdio:
      if (::fcntl(0, F_GETFL) < 0 || ::fcntl(1, F_GETFL) < 0) {
        throw DoorError(ErrorNumber::DeviceUnavailable, "standard input or output is closed");
      }
      return {0, 1, false, isSocket(1)};
    case LineKind::Descriptor: {
      if (::fcntl(choice.fd, F_GETFD) < 0) {
        throwDeviceError(ENXIO, "descriptor " + std::to_string(choice.fd));
      }
      // The line works on a copy, so the BBS's descriptor stays open for a
      // second opening in the same run.
      const int copy = ::fcntl(choice.fd, F_DUPFD_CLOEXEC, 3);
      if (copy < 0) {
        throwDeviceError(errno, "copy of descriptor " + std::to_string(choice.fd));
      }
      return {copy, copy, true, isSocket(copy)};
    }
  }
  throw DoorError(ErrorNumber::BadFileName, "unknown kind of line");
}

// Applies the line settings to each terminal among the line's descriptors.
// An inherited line gets its own settings back when it is closed.
void setUpTerminals(const LineDescriptors& descriptors, const PortSettings& settings,
                    LineOwnership ownership, bool has_modem_lines, PosixModemLine& line,
                    const std::string& name) {
  std::vector<int> terminals;
  for (int fd : {descriptors.ReadFd, descriptors.WriteFd}) {
    if (::isatty(fd) && std::find(terminals.begin(), terminals.end(), fd) == terminals.end()) {
      terminals.push_back(fd);
    }
  }
  for (int fd : terminals) {
    termios original{};
    if (::tcgetattr(fd, &original) != 0) {
      throwDeviceError(errno, "read line settings of " + name);
    }
    if (ownership == LineOwnership::Inherited) {
      line.restoreOnClose(fd, original);
    }
    termios wanted = lineSettings(original, settings, ownership);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0 &&
        !(errno == EINVAL && !has_modem_lines && keepFraming(fd, wanted))) {
      throwDeviceError(errno, "set line settings of " + name);
    }
  }
}

}  // namespace

std::string defaultModemDevice(int port_number, std::uint16_t control_address) {
  if (port_number >= 3 && control_address > 4) {
    if (std::optional<std::string> found = findUartAt(control_address - 4u)) {
      return *found;
    }
  }
  return "/dev/ttyS" + std::to_string(port_number - 1);
}

termios lineSettings(const termios& original, const PortSettings& settings,
                     LineOwnership ownership) {
  termios line = original;
  // Raw: every byte passes as written, in both directions; a read waits for
  // one byte and no longer.
  ::cfmakeraw(&line);
  line.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= CLOCAL | CREAD;
  if (ownership == LineOwnership::OpenedHere) {
    line.c_cflag |= HUPCL;
  }
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  line.c_cflag |= kSizes[settings.DataBits - 5];
  switch (settings.Parity) {
    case 'E': line.c_cflag |= PARENB; break;
    case 'O': line.c_cflag |= PARENB | PARODD; break;
    case 'M': line.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': line.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (settings.StopBits == 2) {
    line.c_cflag |= CSTOPB;
  }
  // A speed with no line rate (14400; 0, never B0) leaves the line at the
  // speed it has.
  if (std::optional<speed_t> speed = standardSpeed(settings.Speed)) {
    ::cfsetispeed(&line, *speed);
    ::cfsetospeed(&line, *speed);
  }
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  return line;
}

PosixSerialPorts::PosixSerialPorts(const Environment& environment, LineWatcher& watcher,
                                   SystemLog& log, int idle_timeout_seconds,
                                   InheritedDescriptors inherited)
    : environment_(environment),
      watcher_(watcher),
      log_(log),
      idle_timeout_seconds_(idle_timeout_seconds),
      inherited_(std::move(inherited)) {}

std::unique_ptr<ModemLine> PosixSerialPorts::open(int port_number, const PortSettings& settings,
                                                  std::uint16_t control_address,
                                                  const PortLine& handed_over_line) {
  checkSettings(settings);
  const PortChoice choice = choosePort(environment_, port_number, control_address, handed_over_line);
  checkHandedOver(choice, inherited_);
  const LineDescriptors descriptors = openDescriptors(choice);
  // From here on the line owns the descriptors and gives back any settings
  // it changed, also when the set-up below fails.
  auto line = std::make_unique<PosixModemLine>(descriptors, log_);
  const LineOwnership ownership = choice.kind == LineKind::Device
                                      ? LineOwnership::OpenedHere
                                      : LineOwnership::Inherited;

  watcher_.lineOpened(descriptors.ReadFd);
  if (descriptors.WriteFd != descriptors.ReadFd) {
    watcher_.lineOpened(descriptors.WriteFd);
  }

  int bits = 0;
  const bool has_modem_lines =
      ::isatty(descriptors.ReadFd) && ::ioctl(descriptors.ReadFd, TIOCMGET, &bits) == 0;
  setUpTerminals(descriptors, settings, ownership, has_modem_lines, *line, lineName(choice));

  line->setHasModemLines(has_modem_lines);
  line->setIdleTimeoutSeconds(idle_timeout_seconds_);
  if (has_modem_lines) {
    if (ownership == LineOwnership::OpenedHere) {
      const int raise = TIOCM_DTR | TIOCM_RTS;
      ::ioctl(descriptors.ReadFd, TIOCMBIS, &raise);
    }
    awaitHandshake(descriptors.ReadFd, settings, lineName(choice));
  }
  if (choice.telnet) {
    return std::make_unique<EnterLine>(std::make_unique<TelnetLine>(std::move(line)));
  }
  return std::make_unique<EnterLine>(std::move(line));
}

void PosixSerialPorts::raiseDtr(int port_number, std::uint16_t control_address,
                                const PortLine& handed_over_line) {
  if (comLineFor(environment_, port_number, handed_over_line).inherited()) {
    return;
  }
  const PortChoice choice = choosePort(environment_, port_number, control_address, {});
  const int fd = openDevice(choice.path);
  if (fd < 0) {
    throwDeviceError(errno, "open " + choice.path);
  }
  int error = 0;
  termios settings{};
  if (::isatty(fd) && ::tcgetattr(fd, &settings) == 0) {
    // Keeps DTR up when this descriptor, and then the door, goes away.
    settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ::tcsetattr(fd, TCSANOW, &settings);
    const int dtr = TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIS, &dtr) != 0 && errno != ENOTTY && errno != EINVAL) {
      error = errno;
    }
  }
  ::close(fd);
  if (error != 0) {
    throwDeviceError(error, "raise DTR on " + choice.path);
  }
}

}  // namespace mirvando
