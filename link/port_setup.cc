#include "link/port_setup.h"

#include <cmath>

#include "errors/door_error.h"
#include "text/numeric_value.h"
#include "text/text_lines.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

constexpr char kEvenSevenSuffix[] = ",E,7,1,CS,DS,CD";
constexpr char kNoneEightSuffix[] = ",N,8,1,CS,DS,CD";

constexpr PortWordEntry kPortWords[] = {
    {"COM1:", "COM1", 1, 0x3FC, 0x3FE},
    {"COM2:", "COM2", 2, 0x2FC, 0x2FE},
    {"COM3:", "Com3", 3, 0, 0},
    {"COM4:", "Com4", 4, 0, 0},
};

// Reads the items of a port definition file one at a time. An item ends at a
// comma, a blank or a line end; blanks and line ends before an item are
// skipped, and an end-of-file byte (26) ends the text.
class DefinitionItems {
 public:
  DefinitionItems(std::string_view text, std::string_view file_name)
      : lines_(withoutEndOfFile(text)), file_name_(file_name) {}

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
                        std::string(file_name_) + " holds fewer than two addresses");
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
  std::string_view file_name_;
  std::string_view line_;
  std::size_t at_ = 0;
};

// A register address: a whole number, where -32768 to -1 stand for 32768 to
// 65535 (how a 16-bit hexadecimal constant such as &HFFFE reads when signed).
std::uint16_t registerAddress(std::string_view item, std::string_view file_name) {
  double value = nearestWhole(numericValue(item));
  if (value < -32768.0 || value > 65535.0) {
    throw DoorError(ErrorNumber::Overflow, std::string(file_name) + ": address \"" +
                                               std::string(item) + "\" is outside 16 bits");
  }
  if (value < 0) {
    value += 65536.0;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

const PortWordEntry* findPortWord(std::string_view port_word) {
  for (const PortWordEntry& known : kPortWords) {
    if (port_word == known.Word) {
      return &known;
    }
  }
  return nullptr;
}

const PortWordEntry& portEntry(int number) {
  return kPortWords[static_cast<std::size_t>(number - 1)];
}

std::string portSpeedFor(const LinkRequest& request) {
  return std::string(
      withoutLeadingBlanks(request.UseLockedSpeed ? request.LockedSpeed : request.Speed));
}

std::string lineSettingsFor(std::string_view data_format, const std::string& kept) {
  if (!data_format.empty() && data_format[0] == '7') {
    return kEvenSevenSuffix;
  }
  if (!data_format.empty() && data_format[0] == '8') {
    return kNoneEightSuffix;
  }
  return kept;
}

std::string portDefinitionFileName(std::string_view port_name) {
  return std::string(port_name) + ".Def";
}

void readPortDefinitionText(std::string_view text, std::string_view file_name,
                            std::uint16_t& control, std::uint16_t& status) {
  DefinitionItems items(text, file_name);
  // The first address is kept even when the second is missing, so that DTR
  // can still be raised at the end of the run.
  control = registerAddress(items.next(), file_name);
  status = registerAddress(items.next(), file_name);
}

}  // namespace mirvando
