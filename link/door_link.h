#ifndef MIRVANDO_LINK_DOOR_LINK_H_
#define MIRVANDO_LINK_DOOR_LINK_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "errors/error_trap.h"
#include "link/port_setup.h"
#include "platform/platform.h"

namespace mirvando {

/// The run's part in the set-up: at two points of it, the failure handler in
/// force changes, and arming handlers is the run's business.
struct LinkHandlers {
  std::function<void()> BeforePortDefinition;  // before Com3.Def or Com4.Def is read
  std::function<void()> BeforePortOpen;        // just before the modem port is opened
};

/// The door's link to the caller and to the sysop: local or remote mode, the
/// modem port with its register addresses, and the two output streams,
/// `ModemChannel` (line end CR alone) and `LocalConsole` (line end CR LF).
///
/// How this works: `openDoorLink` decides from the port word whether the call
/// is local ("COM0:") or which port to open, builds the device string, opens
/// `ModemChannel` and tests the carrier. Every write to the caller goes
/// through `ModemChannel`, which is buffered by the platform line and flushed
/// before every wait: for the caller's key, for a local key and before a
/// local pause, so that everything meant for the caller is on the line while
/// the door waits. `checkCarrier` sends one CR and reads the modem
/// status; when the carrier is gone it clears the local screen and throws
/// SessionEnds, which the driver turns into the end step. Writing to a stream
/// that is not open raises error 52.
class DoorLink {
 public:
  DoorLink(SerialPorts& ports, LocalTerminal& terminal, FileSystem& files, ErrorTrap& trap,
           LinkHandlers handlers);
  ~DoorLink();
  DoorLink(const DoorLink&) = delete;
  DoorLink& operator=(const DoorLink&) = delete;

  /// Sets every field from the request and, in remote mode, opens
  /// `ModemChannel` and tests the carrier.
  void openDoorLink(const LinkRequest& request);

  /// Returns when the call is local or the carrier is present; otherwise
  /// clears the local screen and throws SessionEnds.
  void checkCarrier();

  bool localMode() const { return LocalMode; }

  // ModemChannel.
  bool modemOpen() const { return static_cast<bool>(modem_); }
  void modemWrite(std::string_view bytes);
  void modemWriteLine(std::string_view text);  // text, then CR
  /// Waits for one byte from the caller (the output is flushed first). A
  /// hang-up during the wait is a lost carrier: the local screen is cleared
  /// and SessionEnds is thrown. So is an idle caller past the port's idle
  /// timeout, and a stop request, which the platform line reports as hang-ups.
  int modemReadByte();
  /// Flushes, waits until sent and closes `ModemChannel` if it is open.
  void closeModem();
  /// Sends what was written to `ModemChannel` so far, if it is open.
  void flushModem();

  // LocalConsole.
  void openConsole();
  void closeConsole();
  bool consoleOpen() const { return console_open_; }
  void consoleWrite(std::string_view bytes);
  void consoleWriteLine(std::string_view text);  // text, then CR LF

  // The local screen and keyboard, used directly.
  void clearLocalScreen();
  /// Waits for a key on the local keyboard (the caller's bytes sent first).
  std::string waitLocalKey();
  /// Pauses up to `milliseconds`, a local key ending it early, once the
  /// caller's bytes are sent. With no local screen nobody is there to see it
  /// or end it, and there is no pause.
  void pauseLocal(int milliseconds);

  /// Raises DTR on the port again when a control register address was set.
  void raiseDtrAgain();

  // Fields of the link, named as the door's data model names them.
  bool LocalMode = false;
  std::string PortName;
  int PortNumber = 0;
  std::uint16_t ModemControlAddress = 0;
  std::uint16_t ModemStatusAddress = 0;
  std::string PortSpeed;
  std::string LineSettings;

 private:
  void readPortDefinition();

  SerialPorts& ports_;
  LocalTerminal& terminal_;
  FileSystem& files_;
  ErrorTrap& trap_;
  LinkHandlers handlers_;
  std::unique_ptr<ModemLine> modem_;
  PortLine handed_over_line_;  // the request's, for the port's DTR at the end
  bool console_open_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_LINK_DOOR_LINK_H_
