#include "link/door_link.h"

#include <utility>

#include "line/charset_line.h"
#include "link/device_string.h"

namespace mirvando {
namespace {

// Greater than, not bit 7: carrier detect alone (0x80) counts as lost.
constexpr unsigned kCarrierThreshold = 128;

}  // namespace

DoorLink::DoorLink(SerialPorts& ports, LocalTerminal& terminal, FileSystem& files, ErrorTrap& trap,
                   LinkHandlers handlers)
    : ports_(ports),
      terminal_(terminal),
      files_(files),
      trap_(trap),
      handlers_(std::move(handlers)) {}

DoorLink::~DoorLink() = default;

void DoorLink::openDoorLink(const LinkRequest& request) {
  SectionScope link_set_up(trap_, section::kLinkSetUp);
  closeModem();
  handed_over_line_ = request.HandedOverLine;

  LocalMode = false;
  const std::string& port_word = request.PortWord;
  if (port_word == kLocalPortWord) {
    LocalMode = true;
    return;
  }
  if (const PortWordEntry* known = findPortWord(port_word)) {
    PortName = known->Name;
    PortNumber = known->Number;
    if (known->ControlAddress != 0) {
      ModemControlAddress = known->ControlAddress;
      ModemStatusAddress = known->StatusAddress;
    } else {
      readPortDefinition();
    }
  }
  if (PortNumber < 1 || PortNumber > 4) {
    throw DoorError(ErrorNumber::IllegalFunctionCall,
                    "port word \"" + port_word + "\" names no port (COM0: to COM4:)");
  }

  PortSpeed = portSpeedFor(request);
  LineSettings = lineSettingsFor(request.DataFormat, LineSettings);

  handlers_.BeforePortOpen();
  {
    SectionScope port_open(trap_, section::kPortOpen);
    std::string device_string = PortName + ":" + PortSpeed + LineSettings;
    PortSettings settings = parseDeviceString(device_string);
    modem_ = inCallerCharset(
        ports_.open(PortNumber, settings, ModemControlAddress, handed_over_line_), request.Charset);
  }
  checkCarrier();
}

void DoorLink::checkCarrier() {
  SectionScope carrier(trap_, section::kCarrier);
  if (LocalMode) {
    return;
  }
  modemWriteLine("");
  if (modem_->modemStatus() > kCarrierThreshold) {
    return;
  }
  // The door never narrows the local text window, so putting it back to the
  // whole screen comes down to clearing it with the cursor at the top.
  terminal_.clear();
  throw SessionEnds{};
}

void DoorLink::readPortDefinition() {
  SectionScope port_definition(trap_, section::kDisplay);
  handlers_.BeforePortDefinition();
  const std::string file_name = portDefinitionFileName(PortName);
  const std::string text = files_.readFile(file_name);
  readPortDefinitionText(text, file_name, ModemControlAddress, ModemStatusAddress);
}

void DoorLink::modemWrite(std::string_view bytes) {
  if (!modem_) {
    throw DoorError(ErrorNumber::BadFileNameOrNumber, "modem channel is not open");
  }
  modem_->write(bytes);
}

void DoorLink::modemWriteLine(std::string_view text) {
  modemWrite(text);
  modemWrite("\r");
}

int DoorLink::modemReadByte() {
  if (!modem_) {
    throw DoorError(ErrorNumber::BadFileNameOrNumber, "modem channel is not open");
  }
  // The sysop's mirror is sent too, so the local screen shows the page and
  // the prompt while the caller is deciding, not after.
  terminal_.flush();
  modem_->flush();
  const int byte = modem_->readByte();
  if (byte < 0) {
    // The caller hung up while the door waited for a key: that is a lost
    // carrier, found at once rather than after a wait that would never end.
    terminal_.clear();
    throw SessionEnds{};
  }
  return byte;
}

void DoorLink::closeModem() {
  if (!modem_) {
    return;
  }
  // The channel counts as closed even when closing fails, so that the end of
  // the run does not try it again.
  std::unique_ptr<ModemLine> line = std::move(modem_);
  line->close();
}

void DoorLink::flushModem() {
  if (modem_) {
    modem_->flush();
  }
}

void DoorLink::openConsole() { console_open_ = true; }

void DoorLink::closeConsole() { console_open_ = false; }

void DoorLink::consoleWrite(std::string_view bytes) {
  if (!console_open_) {
    throw DoorError(ErrorNumber::BadFileNameOrNumber, "local console is not open");
  }
  terminal_.write(bytes);
}

void DoorLink::consoleWriteLine(std::string_view text) {
  consoleWrite(text);
  consoleWrite("\r\n");
}

void DoorLink::clearLocalScreen() { terminal_.clear(); }

std::string DoorLink::waitLocalKey() {
  flushModem();
  return terminal_.waitKey();
}

void DoorLink::pauseLocal(int milliseconds) {
  // With nobody to pause for, the bytes go out with the closing texts.
  if (terminal_.hasScreen()) {
    flushModem();
    terminal_.pause(milliseconds);
  }
}

void DoorLink::raiseDtrAgain() {
  if (ModemControlAddress != 0) {
    ports_.raiseDtr(PortNumber, ModemControlAddress, handed_over_line_);
  }
}

}  // namespace mirvando
