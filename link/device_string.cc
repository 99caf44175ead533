/*
 * Turns a device string into PortSettings in one pass from left to right, and throws at the first
 * item it cannot place. The text after the first colon is cut at commas: item 0 is the speed, up
 * to three more are read by position, and what remains must be options. Option values are gathered
 * apart from the result and resolved only after the last item, because the default of one timeout
 * depends on what was given for others.
 */
#include "link/device_string.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "errors/door_error.h"

namespace mirvando {
namespace {

constexpr unsigned kDefaultSpeed = 300;
constexpr unsigned kLargestNumber = 65535;
constexpr int kDefaultHandshakeTimeoutMs = 1000;
constexpr int kOpenWithoutNumberMs = 10000;
constexpr int kOpenTimeoutFactor = 10;

[[noreturn]] void unusable(std::string_view device_string) {
  throw DoorError(ErrorNumber::BadFileName,
                  "device string \"" + std::string(device_string) + "\" cannot be used");
}

// The list is never empty: a text without a comma, even an empty one, gives one item, so the
// parser may read items[0] unchecked. Empty items are kept because their place counts: "2400,,,2"
// gives four. The views point into the caller's text and hold only as long as it does.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

// Decimal digits only, at most 65535; nullopt for anything else.
std::optional<unsigned> smallNumber(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // The bound is tested after each digit, so a step starts from at most 65535 and reaches at
    // most 655359; a long run of digits cannot wrap round. Leading zeros add nothing: "02400" is
    // 2400.
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kLargestNumber) {
      return std::nullopt;
    }
  }
  return value;
}

bool isParity(const std::string& item) {
  return item.size() == 1 && std::string_view("NEOSM").find(item[0]) != std::string_view::npos;
}

bool startsWithLetter(const std::string& item) {
  return !item.empty() && std::isalpha(static_cast<unsigned char>(item[0])) != 0;
}

// An empty field means the option was not given, which is not the same as a given 0: only the
// former takes a default.
struct Options {
  std::optional<int> Cts;
  std::optional<int> Dsr;
  std::optional<int> Cd;
  std::optional<int> Open;
  bool RtsSuppressed = false;
};

// One option item, already upper-cased. False when it is no option.
bool takeOption(const std::string& item, Options& options) {
  if (item == "RS") {
    options.RtsSuppressed = true;
    return true;
  }
  if (item == "LF" || item == "PE" || item == "ASC" || item == "BIN") {
    return true;
  }
  if (item.size() < 2) {
    return false;
  }
  std::string name = item.substr(0, 2);
  std::optional<int>* target = nullptr;
  if (name == "CS") {
    target = &options.Cts;
  } else if (name == "DS") {
    target = &options.Dsr;
  } else if (name == "CD") {
    target = &options.Cd;
  } else if (name == "OP") {
    target = &options.Open;
  } else {
    return false;
  }
  // Two letters choose the option and the rest must be its number, so "CSX" is refused. An option
  // given twice keeps the later value.
  std::string_view number = std::string_view(item).substr(2);
  if (number.empty()) {
    *target = name == "OP" ? kOpenWithoutNumberMs : 0;
    return true;
  }
  std::optional<unsigned> value = smallNumber(number);
  if (!value) {
    return false;
  }
  *target = static_cast<int>(*value);
  return true;
}

}  // namespace

PortSettings parseDeviceString(std::string_view device_string) {
  std::size_t colon = device_string.find(':');
  if (colon == 0 || colon == std::string_view::npos) {
    unusable(device_string);
  }
  std::vector<std::string_view> items = splitAtCommas(device_string.substr(colon + 1));

  PortSettings settings;
  if (!items[0].empty()) {
    std::optional<unsigned> speed = smallNumber(items[0]);
    if (!speed) {
      unusable(device_string);
    }
    settings.Speed = *speed;
  } else {
    settings.Speed = kDefaultSpeed;
  }

  // Parity, data bits and stop bits by position, until an option stands in
  // the place of one of them.
  std::size_t next = 1;
  for (int field = 0; field < 3 && next < items.size(); ++field, ++next) {
    std::string item = upperCase(items[next]);
    if (item.empty()) {
      // The field keeps the value PortSettings starts with, and its place is used up all the same.
      continue;
    }
    if (field == 0 && isParity(item)) {
      settings.Parity = item[0];
    } else if (field == 1 && item.size() == 1 && item[0] >= '5' && item[0] <= '8') {
      settings.DataBits = item[0] - '0';
    } else if (field == 2 && (item == "1" || item == "2")) {
      settings.StopBits = item[0] - '0';
    } else if (startsWithLetter(item) && !(field == 0 && item.size() == 1)) {
      // Leaving here skips the increment, so the option loop reads this same item again. A lone
      // letter in the parity place does not get this far and is refused.
      break;
    } else {
      unusable(device_string);
    }
  }

  Options options;
  for (; next < items.size(); ++next) {
    if (!takeOption(upperCase(items[next]), options)) {
      unusable(device_string);
    }
  }

  settings.CtsTimeoutMs =
      options.Cts.value_or(options.RtsSuppressed ? 0 : kDefaultHandshakeTimeoutMs);
  settings.DsrTimeoutMs = options.Dsr.value_or(kDefaultHandshakeTimeoutMs);
  settings.CdTimeoutMs = options.Cd.value_or(0);
  // Needs the two timeouts above in their final form. With DS0 and no CD both are 0, so the open
  // timeout is 0 as well.
  settings.OpenTimeoutMs = options.Open.value_or(
      kOpenTimeoutFactor * std::max(settings.DsrTimeoutMs, settings.CdTimeoutMs));
  return settings;
}

}  // namespace mirvando
