#include "text/numeric_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "errors/door_error.h"

// The numeric value follows the rules of BASIC's VAL, which is how every
// number in the settings and drop files has always been read:
//
// - Blanks, tabs and line feeds are skipped everywhere, even between the
//   digits of one number ("1 5" is 15, "- 3" is -3).
// - Decimal: an optional sign, digits with at most one decimal point, then
//   an optional exponent introduced by E or D (either case) with an optional
//   sign. A marker with no digits after it adds nothing ("1.5E" is 1.5).
// - "&H" (hexadecimal), "&O" or "&" followed directly by octal digits give a
//   whole number, typed as BASIC types such a constant: a value that fits in
//   16 bits is a signed 16-bit integer (&HFFFF is -1, &H8000 is -32768), one
//   that fits in 32 bits a signed 32-bit integer (&HFFFFFFFF is -1); a larger
//   one overflows. The prefix must open the text: "-&H10" is 0.
// - Reading stops at the first character that cannot continue the number;
//   what was read so far is the value, nothing read gives 0.

namespace mirvando {
namespace {

// BASIC's overflow for any result outside the range of a 32-bit float.
[[noreturn]] void overflow() { throw DoorError(ErrorNumber::Overflow); }

std::string withoutSkippedBytes(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') {
      kept.push_back(c);
    }
  }
  return kept;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

int octalDigit(char c) { return (c >= '0' && c <= '7') ? c - '0' : -1; }

// `text` starts after the "&H", "&O" or "&".
float radixValue(std::string_view text, int radix) {
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = radix == 16 ? hexDigit(c) : octalDigit(c);
    if (digit < 0) {
      break;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow();
    }
  }
  if (value <= 0xFFFFu) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
  }
  return static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// The pieces of a decimal number as written, before any conversion.
struct DecimalParts {
  bool Negative = false;
  std::string Whole;
  std::string Fraction;
  long long Exponent = 0;
};

// Reads a sign, digits with at most one decimal point and an exponent
// introduced by E or D (either case) with its own sign; reading stops at the
// first character that cannot continue the number.
DecimalParts readDecimalParts(std::string_view text) {
  DecimalParts parts;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    parts.Negative = text[at] == '-';
    ++at;
  }
  while (at < text.size() && isDigit(text[at])) {
    parts.Whole.push_back(text[at++]);
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at])) {
      parts.Fraction.push_back(text[at++]);
    }
  }
  // The exponent is kept within a bound far beyond any float, so that a
  // long run of exponent digits cannot overflow the count itself.
  constexpr long long kExponentBound = 1'000'000;
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      exponent_negative = text[at] == '-';
      ++at;
    }
    while (at < text.size() && isDigit(text[at])) {
      if (parts.Exponent < kExponentBound) {
        parts.Exponent = parts.Exponent * 10 + (text[at] - '0');
      }
      ++at;
    }
    if (exponent_negative) {
      parts.Exponent = -parts.Exponent;
    }
  }
  return parts;
}

// The 32-bit float of the parts: overflow beyond its range, 0 below it.
float decimalPartsValue(const DecimalParts& parts) {
  const std::string digits = parts.Whole + parts.Fraction;
  const std::size_t first_significant = digits.find_first_not_of('0');
  if (first_significant == std::string::npos) {
    return 0.0f;  // no digits, or only zeros: the exponent does not matter
  }
  // The power of ten of the leading significant digit decides overflow and
  // underflow before the digits are converted.
  const long long magnitude = static_cast<long long>(parts.Whole.size()) - 1 -
                              static_cast<long long>(first_significant) + parts.Exponent;
  if (magnitude > std::numeric_limits<float>::max_exponent10) {
    overflow();
  }
  if (magnitude < std::numeric_limits<float>::min_exponent10 - 10) {
    return 0.0f;  // below the smallest float: BASIC gives 0
  }
  const std::string number = (parts.Whole.empty() ? "0" : parts.Whole) + "." +
                             (parts.Fraction.empty() ? "0" : parts.Fraction) + "e" +
                             std::to_string(parts.Exponent);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) {
      overflow();
    }
    return 0.0f;
  }
  if (error != std::errc()) {
    return 0.0f;  // cannot happen for the text built above
  }
  if (std::isinf(value)) {
    overflow();
  }
  return parts.Negative ? -value : value;
}

}  // namespace

float numericValue(std::string_view text) {
  const std::string kept = withoutSkippedBytes(text);
  const std::string_view number = kept;
  if (!number.empty() && number.front() == '&') {
    if (number.size() >= 2 && (number[1] == 'H' || number[1] == 'h')) {
      return radixValue(number.substr(2), 16);
    }
    if (number.size() >= 2 && (number[1] == 'O' || number[1] == 'o')) {
      return radixValue(number.substr(2), 8);
    }
    return radixValue(number.substr(1), 8);
  }
  const float value = decimalPartsValue(readDecimalParts(number));
  return value == 0.0f ? 0.0f : value;  // no negative zero: "-0" is plain 0
}

std::string numberText(float value) {
  if (std::fabs(value) < 1e9f && value == std::nearbyint(value)) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace mirvando
