#ifndef MIRVANDO_PLATFORM_LOCAL_TERMINAL_H_
#define MIRVANDO_PLATFORM_LOCAL_TERMINAL_H_

#include <string>
#include <string_view>

namespace mirvando {

/// The sysop's screen and keyboard.
///
/// How this works: the local screen is a terminal (by default the process's
/// controlling terminal; MIRVANDO_LOCAL may name another device, or "none").
/// Bytes reach it as built, code page 437 with ANSI sequences; when the
/// locale is UTF-8 the bytes 128 to 255 are shown as their UTF-8 glyphs. The
/// keyboard is the same terminal in non-canonical, no-echo mode, polled
/// without blocking, and its settings are restored on every way out. There
/// may be no local screen at all (a door run over the caller's own standard
/// input and output): then writes are dropped, messages go to the system log,
/// every wait for a key returns at once as if a key had been pressed, and a
/// pause takes no time.
class LocalTerminal {
 public:
  virtual ~LocalTerminal() = default;

  /// Whether there is a local screen.
  virtual bool hasScreen() const = 0;

  /// Writes bytes to the local screen (dropped when there is none). Writes
  /// may be held back until `flush`, a clearing, a message or a key wait.
  virtual void write(std::string_view bytes) = 0;

  /// Sends what was written so far to the screen.
  virtual void flush() = 0;

  /// Clears the local screen and puts the cursor home.
  virtual void clear() = 0;

  /// Shows one line of a local message followed by CR LF; with no local
  /// screen the line goes to the system log instead.
  virtual void message(std::string_view line) = 0;

  /// Sounds the console bell once.
  virtual void bell() = 0;

  /// Waits until a key is pressed and gives it (the empty text when there is
  /// no local keyboard or it has gone away). A key is one byte, or the whole
  /// sequence of an extended key.
  virtual std::string waitKey() = 0;

  /// Pauses up to `milliseconds`; a key pressed meanwhile ends the pause early
  /// (and is consumed). With no keyboard to end it the pause takes no time.
  virtual void pause(int milliseconds) = 0;

  /// Whether standard input and standard output are both the console, which
  /// decides whether an untrapped error waits for a key.
  virtual bool standardStreamsAreConsole() const = 0;

  /// Told when the drop file says the caller's line is handed over (standard
  /// streams, a socket), as MIRVANDO_COMn=stdio or fd:N would: unless
  /// MIRVANDO_LOCAL names a screen, there is no local screen from then on,
  /// since the default one may well be the caller's own terminal.
  virtual void callerLineHandedOver() {}
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_LOCAL_TERMINAL_H_
