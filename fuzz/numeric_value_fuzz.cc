// The numeric value of a text, which reads every number of the settings, the
// drop file, the port definition files and the list read back.
//
// Overflow (6) is its one failure. A value is always a finite float, never a
// negative zero; a text that opens with plain digits has the value of those
// digits as the nearest float; a sign in front negates what follows; blanks,
// tabs and line feeds change nothing; "&" numbers are whole 32-bit numbers.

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

void checkRadix(std::string_view text, const std::optional<float>& value) {
  std::size_t first = 0;
  while (first < text.size() && isSkipped(text[first])) {
    ++first;
  }
  if (first == text.size() || text[first] != '&' || !value) {
    return;
  }
  FUZZ_CHECK(*value == std::trunc(*value));
  // A 32-bit number as a float: 2147483647 rounds up to 2^31.
  FUZZ_CHECK(*value >= -2147483648.0f && *value <= 2147483648.0f);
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
