// The numeric value of a text, which reads every number of the settings, the
// drop file, the port definition files and the list read back.
//
// Overflow (6) is its one failure. A value is always a finite float, never a
// negative zero; a text that opens with plain digits has the value of those
// digits as the nearest float; a sign in front negates what follows; blanks,
// tabs and line feeds change nothing; "&" numbers are whole numbers, signed
// 16-bit when they fit in 16 bits and signed 32-bit when they fit in 32.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/fuzz_check.h"
#include "text/numeric_value.h"

namespace mirvando::fuzz {
namespace {

// The value, or nullopt on overflow.
std::optional<float> valueOf(std::string_view text) {
  float value = 0;
  if (!succeeds({ErrorNumber::Overflow}, [&] { value = numericValue(text); })) {
    return std::nullopt;
  }
  FUZZ_CHECK(std::isfinite(value));
  FUZZ_CHECK(value != 0.0f || !std::signbit(value));
  return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A text of digits followed by nothing that could continue a number.
void checkPlainDigits(std::string_view text, const std::optional<float>& value) {
  std::size_t end = 0;
  while (end < text.size() && isDigit(text[end])) {
    ++end;
  }
  if (end == 0 || (end < text.size() &&
                   std::string_view("0123456789.EeDd \t\n").find(text[end]) != std::string_view::npos)) {
    return;
  }
  float expected = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, expected);
  FUZZ_CHECK(stop == text.data() + end || error != std::errc());
  if (error == std::errc::result_out_of_range) {
    FUZZ_CHECK(!value.has_value());  // digits alone never underflow
    return;
  }
  FUZZ_CHECK(error == std::errc());
  FUZZ_CHECK(value.has_value() && *value == expected);
}

// "-" and "+" in front of a number that starts with a digit or a point.
void checkSign(std::string_view text, const std::optional<float>& value) {
  if (text.empty() || (text[0] != '-' && text[0] != '+')) {
    return;
  }
  const std::string_view rest = text.substr(1);
  std::size_t first = 0;
  while (first < rest.size() && isSkipped(rest[first])) {
    ++first;
  }
  if (first == rest.size() || !(isDigit(rest[first]) || rest[first] == '.')) {
    return;
  }
  const std::optional<float> unsigned_value = valueOf(rest);
  FUZZ_CHECK(value.has_value() == unsigned_value.has_value());
  if (value && unsigned_value) {
    const float expected = text[0] == '-' ? -*unsigned_value : *unsigned_value;
    FUZZ_CHECK(*value == expected);
  }
}

void checkSkippedBytes(std::string_view text, const std::optional<float>& value) {
  std::string spaced(text);
  spaced.insert(spaced.size() / 2, " \t\n");
  const std::optional<float> spaced_value = valueOf(spaced);
  FUZZ_CHECK(value.has_value() == spaced_value.has_value());
  FUZZ_CHECK(!value || *value == *spaced_value);
}

// "&H", "&O" or "&" opening the text: the digits that follow (blanks, tabs
// and line feeds skipped) as a whole number typed as BASIC types it, signed
// 16-bit when it fits in 16 bits (&HFFFF is -1), else signed 32-bit
// (&HFFFFFFFF is -1), else an overflow.
void checkRadix(std::string_view text, const std::optional<float>& value) {
  std::string kept;
  for (const char c : text) {
    if (!isSkipped(c)) {
      kept.push_back(c);
    }
  }
  if (kept.empty() || kept[0] != '&') {
    return;
  }
  int base = 8;
  std::size_t first = 1;
  if (kept.size() >= 2 && (kept[1] == 'H' || kept[1] == 'h')) {
    base = 16;
    first = 2;
  } else if (kept.size() >= 2 && (kept[1] == 'O' || kept[1] == 'o')) {
    first = 2;
  }
  const std::string_view digits_allowed =
      base == 16 ? std::string_view("0123456789ABCDEFabcdef") : std::string_view("01234567");
  std::size_t end = first;
  while (end < kept.size() && digits_allowed.find(kept[end]) != std::string_view::npos) {
    ++end;
  }
  std::uint64_t whole = 0;
  if (end > first) {
    const auto [stop, error] = std::from_chars(kept.data() + first, kept.data() + end, whole, base);
    FUZZ_CHECK(stop == kept.data() + end || error == std::errc::result_out_of_range);
    if (error == std::errc::result_out_of_range || whole > 0xFFFFFFFFu) {
      FUZZ_CHECK(!value.has_value());
      return;
    }
  }
  double expected = static_cast<double>(whole);
  if (whole <= 0xFFFFu) {
    expected -= whole >= 0x8000u ? 65536.0 : 0.0;
  } else {
    expected -= whole >= 0x80000000u ? 4294967296.0 : 0.0;
  }
  FUZZ_CHECK(value.has_value() && *value == static_cast<float>(expected));
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando::fuzz;
  const std::string_view text = asText(data, size);
  const std::optional<float> value = valueOf(text);
  checkPlainDigits(text, value);
  checkSign(text, value);
  checkSkippedBytes(text, value);
  checkRadix(text, value);
  return 0;
}
