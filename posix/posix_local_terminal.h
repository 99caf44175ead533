#ifndef MIRVANDO_POSIX_POSIX_LOCAL_TERMINAL_H_
#define MIRVANDO_POSIX_POSIX_LOCAL_TERMINAL_H_

// The sysop's terminal on Linux.
//
// How this works: the device is chosen once, at construction. MIRVANDO_LOCAL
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

#include <memory>
#include <string>
#include <string_view>

#include "platform/local_terminal.h"
#include "posix/posix_line_watcher.h"
#include "platform/process_environment.h"
#include "platform/system_log.h"

namespace mirvando {

/// Whether the locale the process environment asks for (LC_ALL, LC_CTYPE,
/// LANG) is UTF-8, without changing the locale of the process; with none of
/// them set (or all empty) the terminal is taken for UTF-8.
bool localeIsUtf8();

class PosixLocalTerminal : public LocalTerminal, public LineWatcher {
 public:
  /// `log` takes the messages when there is no screen.
  PosixLocalTerminal(const Environment& environment, SystemLog& log);
  ~PosixLocalTerminal() override;
  PosixLocalTerminal(const PosixLocalTerminal&) = delete;
  PosixLocalTerminal& operator=(const PosixLocalTerminal&) = delete;

  bool hasScreen() const override;
  void write(std::string_view bytes) override;
  void flush() override { flushOutput(); }
  void clear() override;
  void message(std::string_view line) override;
  void bell() override;
  /// One key if one is waiting, else the empty text.
  std::string pollKey();
  std::string waitKey() override;
  void pause(int milliseconds) override;
  bool standardStreamsAreConsole() const override;

  /// Told by the serial layer of a modem descriptor it has just opened: when
  /// that is the device of the local screen, the screen's settings are
  /// restored and it is let go, so nothing meant for the sysop reaches the
  /// caller (there is no local screen from then on).
  void lineOpened(int fd) override;

  /// Lets the default local screen go (not one MIRVANDO_LOCAL names).
  void callerLineHandedOver() override;

  /// Puts back the saved settings of every local terminal still open. Only
  /// tcsetattr is called, so a fatal-signal handler may use it too.
  static void restoreAll();

  struct State;  // the open device and its saved settings; defined in the .cc

 private:
  void flushOutput();
  void letScreenGo();

  SystemLog& log_;
  std::unique_ptr<State> state_;
  bool screen_named_ = false;  // MIRVANDO_LOCAL named the device
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LOCAL_TERMINAL_H_
