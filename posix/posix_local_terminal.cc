#include "posix/posix_local_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "inputs/com_variable.h"
#include "inputs/local_screen_choice.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_stop_request.h"
#include "posix/posix_time.h"
#include "text/code_page_437.h"

// How the sysop's terminal works: the device is chosen once, at construction. MIRVANDO_LOCAL
// names a terminal device or "none"; when it is unset the device is
// /dev/tty, except that there is no screen when a MIRVANDO_COMn variable
// holds "stdio" or "fd:N" (the process's terminal is then the caller's line)
// or names the very device /dev/tty is. A device that cannot be opened also
// means no screen: writes are dropped, messages go to the system log (the
// SystemLog given, which finds them a place when there is no log daemon), key
// waits return at once and pauses take no time.
//
// The terminal's settings are saved and it is put in keyboard mode:
// non-canonical, no echo, no signal keys (Ctrl-C is a key, so no signal can
// end the door with the terminal left in this mode), no XON/XOFF (Ctrl-S
// would otherwise freeze the door's writes), CR not turned into LF, and no
// output processing (bytes reach the screen as built). The saved settings
// come back in the destructor, from an atexit handler, and from restoreAll().
//
// Output is buffered and written on clear, message, bell, before every key
// poll or wait, and when the buffer grows large. When the locale of the
// process environment (LC_ALL, LC_CTYPE, LANG) is UTF-8, the bytes 128 to
// 255 are shown as their code page 437 glyphs. Once the terminal has gone
// away (hang-up, I/O error) it counts as no screen from then on.
//
// The device is opened non-blocking: a terminal that takes no more output is
// waited for with poll. Every wait (for output room, a key, the end of a
// pause) also polls the stop request of posix_stop_request.h: once a stop is
// requested, key waits and pauses return at once, and output the terminal
// cannot take at once is given up.

namespace mirvando {

struct PosixLocalTerminal::State {
  int fd = -1;
  bool gone = false;      // the terminal went away; nothing is written or read any more
  bool keyboard = false;  // a terminal in keyboard mode
  bool utf8 = false;
  std::optional<dev_t> device;
  bool saved_valid = false;
  termios saved{};
  std::string output;
  std::string input;  // bytes read but not yet handed out as keys
  int empty_reads = 0;
  State* next_registered = nullptr;
};

namespace {

constexpr std::size_t kFlushThreshold = 4096;
// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kSequenceGraceMs = 25;
constexpr int kWaitSliceMs = 1000;

// Every terminal in keyboard mode, so that exit paths can put them back. A
// plain pointer, so it outlives every static destructor.
PosixLocalTerminal::State* g_registered = nullptr;

void restoreSettings(PosixLocalTerminal::State& state) {
  if (state.saved_valid && state.fd >= 0) {
    while (::tcsetattr(state.fd, TCSANOW, &state.saved) != 0 && errno == EINTR) {
    }
  }
}

void unregister(PosixLocalTerminal::State* state) {
  for (PosixLocalTerminal::State** link = &g_registered; *link != nullptr;
       link = &(*link)->next_registered) {
    if (*link == state) {
      *link = state->next_registered;
      return;
    }
  }
}

// Writes everything; false when the terminal has gone. The descriptor does
// not block, so a terminal that takes no more output is waited for here,
// where a stop request gives it up.
bool writeToScreen(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stopRequested()) {
        return false;
      }
      pollfd entries[2] = {{fd, POLLOUT, 0}, {stopDescriptor(), POLLIN, 0}};
      if (::poll(entries, 2, kWaitSliceMs) > 0 &&
          (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

void exitHandler() {
  for (PosixLocalTerminal::State* state = g_registered; state != nullptr;
       state = state->next_registered) {
    if (!state->gone && !state->output.empty()) {
      writeToScreen(state->fd, state->output);
      state->output.clear();
    }
    restoreSettings(*state);
  }
}

// A fault ends the door with a signal; it must not leave the sysop's terminal
// without echo. The handler puts the terminal back and lets the signal end
// the process as it would have.
void restoreTerminalAndDie(int signal_number) {
  PosixLocalTerminal::restoreAll();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Only signals that would end the door as they stand: one the BBS chose to
// ignore stays ignored, and a handler already there (a sanitizer's) stays.
// Set up when the first terminal leaves its own mode: until then a fault has
// nothing to put back, and a call without a screen spends no system calls on it.
bool restoreTerminalOnFatalSignals() {
  for (int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(signal_number, restoreTerminalAndDie);
    }
  }
  return true;
}

void registerForExit(PosixLocalTerminal::State* state) {
  static const bool installed = std::atexit(exitHandler) == 0;
  (void)installed;
  static const bool on_fatal_signals = restoreTerminalOnFatalSignals();
  (void)on_fatal_signals;
  state->next_registered = g_registered;
  g_registered = state;
}

// The device behind a descriptor. /dev/tty reports its own number to fstat;
// TIOCGDEV gives the terminal it stands for.
std::optional<dev_t> terminalDevice(int fd) {
  unsigned int encoded = 0;
  if (::ioctl(fd, TIOCGDEV, &encoded) == 0) {
    const unsigned int major_number = (encoded & 0xfff00) >> 8;
    const unsigned int minor_number = (encoded & 0xff) | ((encoded >> 12) & 0xfff00);
    return makedev(major_number, minor_number);
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)) {
    return info.st_rdev;
  }
  return std::nullopt;
}

std::optional<dev_t> pathDevice(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
    return info.st_rdev;
  }
  return std::nullopt;
}

// Whether a MIRVANDO_COMn variable names the device of `device` by path.
bool comNamesDevice(const Environment& environment, dev_t device) {
  for (int port = 1; port <= 4; ++port) {
    const PortLine com = readComVariable(environment, port);
    if (com.Kind == LineKind::Device && pathDevice(com.Path) == device) {
      return true;
    }
  }
  return false;
}

// Whether the environment names a locale at all: LC_ALL, LC_CTYPE or LANG
// set and not empty.
bool environmentNamesALocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

// The codeset of the locale the environment asks for, without changing the
// locale of the process. Where the environment names no locale (a board
// started by systemd or cron often has none), the terminal is taken for
// UTF-8, as today's terminals are: raw code page 437 would lose the frame.
bool environmentLocaleIsUtf8() {
  if (!environmentNamesALocale()) {
    return true;
  }
  locale_t wanted = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (wanted == static_cast<locale_t>(nullptr)) {
    return false;
  }
  const char* codeset = ::nl_langinfo_l(CODESET, wanted);
  const bool utf8 = codeset != nullptr &&
                    (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
  ::freelocale(wanted);
  return utf8;
}

void enterKeyboardMode(PosixLocalTerminal::State& state) {
  if (!::isatty(state.fd) || ::tcgetattr(state.fd, &state.saved) != 0) {
    return;
  }
  state.saved_valid = true;
  termios keyboard = state.saved;
  keyboard.c_lflag &=
      ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  keyboard.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  keyboard.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Polled: a read gives what is there and never waits.
  keyboard.c_cc[VMIN] = 0;
  keyboard.c_cc[VTIME] = 0;
  if (::tcsetattr(state.fd, TCSANOW, &keyboard) != 0) {
    state.saved_valid = false;
    return;
  }
  state.keyboard = true;
  registerForExit(&state);
}

enum class ReadResult { Bytes, TimedOut, Nothing };

// Reads what the keyboard has, waiting up to `timeout_ms` for the first byte
// or a stop request.
ReadResult readAvailable(PosixLocalTerminal::State& state, int timeout_ms) {
  pollfd entries[2] = {{state.fd, POLLIN, 0}, {stopDescriptor(), POLLIN, 0}};
  const int ready = ::poll(entries, 2, timeout_ms);
  if (ready == 0) {
    return ReadResult::TimedOut;
  }
  if (ready < 0) {
    return ReadResult::Nothing;
  }
  const pollfd& entry = entries[0];
  if (entry.revents & POLLIN) {
    char chunk[64];
    const ssize_t got = ::read(state.fd, chunk, sizeof chunk);
    if (got > 0) {
      state.input.append(chunk, static_cast<std::size_t>(got));
      state.empty_reads = 0;
      return ReadResult::Bytes;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      return ReadResult::Nothing;
    }
    // Readable yet nothing to read, again and again, is an end of file.
    if (got < 0 || (entry.revents & POLLHUP) || ++state.empty_reads >= 3) {
      state.gone = true;
    }
    return ReadResult::Nothing;
  }
  if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    state.gone = true;
  }
  return ReadResult::Nothing;
}

// Takes one key off the input: one byte, or a whole ESC [ ... / ESC O x
// sequence of an extended key whose bytes arrive together.
std::string takeKey(PosixLocalTerminal::State& state) {
  const auto have = [&state](std::size_t count) {
    while (state.input.size() < count && !state.gone &&
           readAvailable(state, kSequenceGraceMs) == ReadResult::Bytes) {
    }
    return state.input.size() >= count;
  };
  std::size_t length = 1;
  if (state.input[0] == '\x1b' && have(2) && (state.input[1] == '[' || state.input[1] == 'O')) {
    length = 2;
    if (state.input[1] == 'O') {
      length = have(3) ? 3 : 2;
    } else {
      // The Linux console sends F1 to F5 as ESC [ [ letter.
      if (have(3) && state.input[2] == '[') {
        length = 3;
      }
      constexpr std::size_t kLongestSequence = 16;
      while (length < kLongestSequence && have(length + 1)) {
        const auto byte = static_cast<unsigned char>(state.input[length]);
        if (byte < 0x20 || byte > 0x7e) {
          break;
        }
        ++length;
        if (byte >= 0x40) {  // the final byte
          break;
        }
      }
    }
  }
  std::string key = state.input.substr(0, length);
  state.input.erase(0, length);
  return key;
}

bool keyboardAlive(const PosixLocalTerminal::State& state) {
  return state.fd >= 0 && state.keyboard && !state.gone;
}

}  // namespace

bool localeIsUtf8() { return environmentLocaleIsUtf8(); }

PosixLocalTerminal::PosixLocalTerminal(const Environment& environment, SystemLog& log)
    : log_(log), state_(std::make_unique<State>()) {
  const LocalScreenChoice choice = chooseLocalScreen(environment);
  if (choice.Device.empty()) {
    return;
  }
  const std::string& device = choice.Device;
  const int fd = openRetrying(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return;
  }
  state_->fd = fd;
  state_->device = terminalDevice(fd);
  screen_named_ = choice.Named;
  if (!choice.Named && state_->device && comNamesDevice(environment, *state_->device)) {
    ::close(fd);
    state_->fd = -1;
    return;
  }
  state_->utf8 = localeIsUtf8();
  enterKeyboardMode(*state_);
}

PosixLocalTerminal::~PosixLocalTerminal() {
  flushOutput();
  restoreSettings(*state_);
  unregister(state_.get());
  if (state_->fd >= 0) {
    ::close(state_->fd);
  }
}

void PosixLocalTerminal::restoreAll() {
  for (State* state = g_registered; state != nullptr; state = state->next_registered) {
    restoreSettings(*state);
  }
}

bool PosixLocalTerminal::hasScreen() const { return state_->fd >= 0 && !state_->gone; }

void PosixLocalTerminal::write(std::string_view bytes) {
  if (!hasScreen()) {
    return;
  }
  if (state_->utf8) {
    appendCodePage437AsUtf8(state_->output, bytes);
  } else {
    state_->output.append(bytes);
  }
  if (state_->output.size() >= kFlushThreshold) {
    flushOutput();
  }
}

void PosixLocalTerminal::flushOutput() {
  if (state_->output.empty()) {
    return;
  }
  if (hasScreen() && !writeToScreen(state_->fd, state_->output)) {
    state_->gone = true;
  }
  state_->output.clear();
}

void PosixLocalTerminal::clear() {
  write("\x1b[2J\x1b[H");
  flushOutput();
}

void PosixLocalTerminal::message(std::string_view line) {
  if (hasScreen()) {
    write(line);
    write("\r\n");
    flushOutput();
    if (hasScreen()) {
      return;
    }
  }
  log_.note(line);
}

void PosixLocalTerminal::bell() {
  write("\x07");
  flushOutput();
}

std::string PosixLocalTerminal::pollKey() {
  flushOutput();
  if (!keyboardAlive(*state_)) {
    return "";
  }
  if (state_->input.empty()) {
    readAvailable(*state_, 0);
  }
  return state_->input.empty() ? "" : takeKey(*state_);
}

std::string PosixLocalTerminal::waitKey() {
  flushOutput();
  while (keyboardAlive(*state_) && !stopRequested()) {
    if (!state_->input.empty()) {
      return takeKey(*state_);
    }
    readAvailable(*state_, kWaitSliceMs);
  }
  return "";
}

void PosixLocalTerminal::pause(int milliseconds) {
  flushOutput();
  // With no keyboard nobody is there to see the pause or end it, and after a
  // stop request nobody waits for it: it takes no time.
  const long long deadline = monotonicMs() + milliseconds;
  while (keyboardAlive(*state_) && !stopRequested()) {
    if (!state_->input.empty()) {
      takeKey(*state_);
      return;
    }
    const long long left = deadline - monotonicMs();
    if (left <= 0) {
      return;
    }
    // The poll's own timeout ends the pause, whatever the clock says.
    if (readAvailable(*state_, static_cast<int>(left)) == ReadResult::TimedOut) {
      return;
    }
  }
}

bool PosixLocalTerminal::standardStreamsAreConsole() const {
  if (!hasScreen() || !state_->device || !::isatty(0) || !::isatty(1)) {
    return false;
  }
  return terminalDevice(0) == state_->device && terminalDevice(1) == state_->device;
}

void PosixLocalTerminal::lineOpened(int fd) {
  if (state_->fd < 0 || !state_->device || terminalDevice(fd) != state_->device) {
    return;
  }
  letScreenGo();
}

void PosixLocalTerminal::callerLineHandedOver() {
  if (state_->fd >= 0 && !screen_named_) {
    letScreenGo();
  }
}

void PosixLocalTerminal::letScreenGo() {
  // What was buffered was meant for the sysop, not for the caller.
  state_->output.clear();
  state_->input.clear();
  restoreSettings(*state_);
  unregister(state_.get());
  ::close(state_->fd);
  state_->fd = -1;
  state_->keyboard = false;
  state_->saved_valid = false;
}

}  // namespace mirvando
