#ifndef MIRVANDO_POSIX_POSIX_LOCAL_TERMINAL_H_
#define MIRVANDO_POSIX_POSIX_LOCAL_TERMINAL_H_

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

/// The sysop's terminal on Linux: MIRVANDO_LOCAL, else /dev/tty unless it
/// is the caller's line; none where it cannot be opened (messages then go to
/// the system log). Put in keyboard mode until the door ends (restoreAll),
/// never blocks, and gives up its waits once a stop is requested.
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
