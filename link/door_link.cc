#include "link/door_link.h"

#include <cmath>
#include <utility>

#include "link/device_string.h"
#include "text/numeric_value.h"
#include "text/text_lines.h"

namespace mirvando {
namespace {

constexpr char kLocalPortWord[] = "COM0:";
constexpr char kEvenSevenSuffix[] = ",E,7,1,CS,DS,CD";
constexpr char kNoneEightSuffix[] = ",N,8,1,CS,DS,CD";

// Greater than, not bit 7: carrier detect alone (0x80) counts as lost.
constexpr unsigned kCarrierThreshold = 128;

struct PortWord {
  const char* Word;
  const char* Name;
  int Number;
  std::uint16_t ControlAddress;  // 0: from the port definition file
  std::uint16_t StatusAddress;
};

constexpr PortWord kPortWords[] = {
    {"COM1:", "COM1", 1, 0x3FC, 0x3FE},
    {"COM2:", "COM2", 2, 0x2FC, 0x2FE},
    {"COM3:", "Com3", 3, 0, 0},
    {"COM4:", "Com4", 4, 0, 0},
};

std::string withoutLeadingBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// Reads the items of a port definition file one at a time. An item ends at a
// comma, a blank or a line end; blanks and line ends before an item are
// skipped, and an end-of-file byte (26) ends the text.
class DefinitionItems {
 public:
  explicit DefinitionItems(std::string_view text) : lines_(withoutEndOfFile(text)) {}

  std::string_view next() {
    for (;;) {
      while (at_ < line_.size() && isBlank(line_[at_])) {
        ++at_;
      }
      if (at_ < line_.size()) {
        break;
      }
      if (lines_.atEnd()) {
        throw DoorError(ErrorNumber::InputPastEndOfFile,
                        "port definition file holds too few numbers");
      }
      line_ = lines_.next();
      at_ = 0;
    }
    const std::size_t start = at_;
    while (at_ < line_.size() && !isBlank(line_[at_]) && line_[at_] != ',') {
      ++at_;
    }
    const std::string_view item = line_.substr(start, at_ - start);
    // A blank may stand before the comma that ends the item.
    while (at_ < line_.size() && isBlank(line_[at_])) {
      ++at_;
    }
    if (at_ < line_.size() && line_[at_] == ',') {
      ++at_;
    }
    return item;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }

  LineReader lines_;
  std::string_view line_;
  std::size_t at_ = 0;
};

// A register address: a whole number, where -32768 to -1 stand for 32768 to
// 65535 (how a 16-bit hexadecimal constant such as &HFFFE reads when signed).
std::uint16_t registerAddress(std::string_view item) {
  double value = std::nearbyint(static_cast<double>(numericValue(item)));
  if (value < -32768.0 || value > 65535.0) {
    throw DoorError(ErrorNumber::Overflow, "port definition address out of range");
  }
  if (value < 0) {
    value += 65536.0;
  }
  return static_cast<std::uint16_t>(value);
}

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

  LocalMode = false;
  const std::string& port_word = request.PortWord;
  if (port_word == kLocalPortWord) {
    LocalMode = true;
    return;
  }
  for (const PortWord& known : kPortWords) {
    if (port_word == known.Word) {
      PortName = known.Name;
      PortNumber = known.Number;
      if (known.ControlAddress != 0) {
        ModemControlAddress = known.ControlAddress;
        ModemStatusAddress = known.StatusAddress;
      } else {
        readPortDefinition();
      }
      break;
    }
  }
  if (PortNumber < 1 || PortNumber > 4) {
    throw DoorError(ErrorNumber::IllegalFunctionCall,
                    "port word \"" + port_word + "\" names no port (COM0: to COM4:)");
  }

  PortSpeed = withoutLeadingBlanks(request.UseLockedSpeed ? request.LockedSpeed : request.Speed);
  const std::string& data_format = request.DataFormat;
  if (!data_format.empty() && data_format[0] == '7') {
    LineSettings = kEvenSevenSuffix;
  } else if (!data_format.empty() && data_format[0] == '8') {
    LineSettings = kNoneEightSuffix;
  }

  handlers_.BeforePortOpen();
  {
    SectionScope port_open(trap_, section::kPortOpen);
    std::string device_string = PortName + ":" + PortSpeed + LineSettings;
    PortSettings settings = parseDeviceString(device_string);
    modem_ = ports_.open(PortNumber, settings, ModemControlAddress);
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
  std::string text = files_.readFile(PortName + ".Def");
  DefinitionItems items(text);
  // The first address is kept even when the second is missing, so that DTR
  // can still be raised at the end of the run.
  ModemControlAddress = registerAddress(items.next());
  ModemStatusAddress = registerAddress(items.next());
}

void DoorLink::modemWrite(std::string_view bytes) {
  if (!modem_) {
    throw DoorError(ErrorNumber::BadFileNameOrNumber, "modem channel is not open");
  }
  modem_->write(bytes);
}

void DoorLink::modemWriteLine(std::string_view text) {
  std::string line(text);
  line += '\r';
  modemWrite(line);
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

void DoorLink::openConsole() { console_open_ = true; }

void DoorLink::closeConsole() { console_open_ = false; }

void DoorLink::consoleWrite(std::string_view bytes) {
  if (!console_open_) {
    throw DoorError(ErrorNumber::BadFileNameOrNumber, "local console is not open");
  }
  terminal_.write(bytes);
}

void DoorLink::consoleWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  consoleWrite(line);
}

void DoorLink::clearLocalScreen() { terminal_.clear(); }

std::string DoorLink::waitLocalKey() { return terminal_.waitKey(); }

void DoorLink::raiseDtrAgain() {
  if (ModemControlAddress != 0) {
    ports_.raiseDtr(PortNumber, ModemControlAddress);
  }
}

}  // namespace mirvando
