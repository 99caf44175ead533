// The device string the modem port is opened with: the port name, the speed
// from the drop file and the line settings.
//
// A string that cannot be used fails with 64 and nothing else. A string that
// can gives settings a serial line can take; the same string in other letter
// case gives the same settings; and the settings written out again as a
// device string read back the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "link/device_string.h"

namespace mirvando::fuzz {
namespace {

constexpr int kLargestNumber = 65535;

std::optional<PortSettings> parsed(std::string_view text) {
  PortSettings settings;
  if (!succeeds({ErrorNumber::BadFileName}, [&] { settings = parseDeviceString(text); })) {
    return std::nullopt;
  }
  return settings;
}

bool same(const PortSettings& a, const PortSettings& b) {
  return a.Speed == b.Speed && a.Parity == b.Parity && a.DataBits == b.DataBits &&
         a.StopBits == b.StopBits && a.CtsTimeoutMs == b.CtsTimeoutMs &&
         a.DsrTimeoutMs == b.DsrTimeoutMs && a.CdTimeoutMs == b.CdTimeoutMs &&
         a.OpenTimeoutMs == b.OpenTimeoutMs;
}

void checkUsable(const PortSettings& settings) {
  FUZZ_CHECK(settings.Speed <= 65535u);
  FUZZ_CHECK(std::string_view("NEOMS").find(settings.Parity) != std::string_view::npos);
  FUZZ_CHECK(settings.DataBits >= 5 && settings.DataBits <= 8);
  FUZZ_CHECK(settings.StopBits == 1 || settings.StopBits == 2);
  for (int timeout : {settings.CtsTimeoutMs, settings.DsrTimeoutMs, settings.CdTimeoutMs}) {
    FUZZ_CHECK(timeout >= 0 && timeout <= kLargestNumber);
  }
  // An open timeout is given (at most 65535) or ten times a handshake timeout.
  FUZZ_CHECK(settings.OpenTimeoutMs >= 0 && settings.OpenTimeoutMs <= 10 * kLargestNumber);
}

std::string withCase(std::string_view text, char from, char to) {
  std::string changed(text);
  for (char& c : changed) {
    if (c >= from && c <= static_cast<char>(from + 25)) {
      c = static_cast<char>(c - from + to);
    }
  }
  return changed;
}

void checkCase(std::string_view text, const std::optional<PortSettings>& settings) {
  for (const std::string& other : {withCase(text, 'a', 'A'), withCase(text, 'A', 'a')}) {
    const std::optional<PortSettings> other_settings = parsed(other);
    FUZZ_CHECK(settings.has_value() == other_settings.has_value());
    FUZZ_CHECK(!settings || same(*settings, *other_settings));
  }
}

// Every field and option written out; an open timeout above 65535 can only
// have come from the handshake timeouts, so it is left to them again.
std::string written(const PortSettings& settings) {
  std::string text = "COM1:" + std::to_string(settings.Speed) + "," + settings.Parity + "," +
                     std::to_string(settings.DataBits) + "," + std::to_string(settings.StopBits) +
                     ",CS" + std::to_string(settings.CtsTimeoutMs) + ",DS" +
                     std::to_string(settings.DsrTimeoutMs) + ",CD" +
                     std::to_string(settings.CdTimeoutMs);
  if (settings.OpenTimeoutMs <= kLargestNumber) {
    text += ",OP" + std::to_string(settings.OpenTimeoutMs);
  }
  return text;
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando;
  using namespace mirvando::fuzz;
  const std::string_view text = asText(data, size);
  const std::optional<PortSettings> settings = parsed(text);
  checkCase(text, settings);
  if (!settings) {
    return 0;
  }
  checkUsable(*settings);
  const std::optional<PortSettings> again = parsed(written(*settings));
  FUZZ_CHECK(again.has_value() && same(*settings, *again));
  return 0;
}
