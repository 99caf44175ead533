#include "text/numeric_value.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  // strtof rounds to the nearest float as the C++ library's from_chars
  // does, without the maths library that from_chars needs (the door then
  // loads none at start). The text above has '.' for its decimal point, the
  // C locale's: a run never sets LC_NUMERIC. Whatever strtof says of the
  // range, the value tells: infinite is too large; 0 from a number with a
  // significant digit, too small (a subnormal float is kept).
  const float value = std::strtof(number.c_str(), nullptr);
  if (std::isinf(value)) {
    overflow();
  }
  return parts.Negative ? -value : value;
}

// A float's significant digits in scientific notation: value = D.DDD x 10^Exponent.
struct SignificantDigits {
  std::string Digits;
  int Exponent = 0;
};

// The first `count` significant digits of a positive finite float, rounded
// to the nearest (a half to the even one) by the C library's printf.
SignificantDigits roundedDigits(float value, int count) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
  SignificantDigits rounded;
  const char* at = text;
  for (; *at != 'e'; ++at) {
    if (*at != '.') {
      rounded.Digits.push_back(*at);
    }
  }
  rounded.Exponent = std::atoi(at + 1);
  return rounded;
}

std::string scientificText(const SignificantDigits& digits) {
  std::string text(1, digits.Digits[0]);
  if (digits.Digits.size() > 1) {
    text += "." + digits.Digits.substr(1);
  }
  const int size = digits.Exponent < 0 ? -digits.Exponent : digits.Exponent;
  text += digits.Exponent < 0 ? "e-" : "e+";
  if (size < 10) {
    text += '0';
  }
  return text + std::to_string(size);
}

bool readsBackAs(const SignificantDigits& digits, float value) {
  return std::strtof(scientificText(digits).c_str(), nullptr) == value;
}

// The next digits of the same count up or down from these: 9.99 up is
// 1.00 at one power more; 1.00 down is 9.99 at one power less, where the
// steps are ten times finer.
SignificantDigits stepped(SignificantDigits digits, bool up) {
  std::string& d = digits.Digits;
  const char last = up ? '9' : '0';
  std::size_t at = d.size();
  while (at > 0 && d[at - 1] == last) {
    d[--at] = up ? '0' : '9';
  }
  if (at == 0) {  // 9.99 up: carried out of the leading digit
    d.insert(d.begin(), '1');
    d.pop_back();
    ++digits.Exponent;
    return digits;
  }
  d[at - 1] = static_cast<char>(d[at - 1] + (up ? 1 : -1));
  if (d[0] == '0') {  // 1.00 down: 0.999 is 9.99 at one power less
    d.erase(d.begin());
    d.push_back('9');
    --digits.Exponent;
  }
  return digits;
}

// The fewest significant digits that read back as the same positive finite
// float and, of those, the ones nearest to it: printf's rounding gives the
// nearest digits of each length; where they miss, the float's range of
// values that read back may still hold the next step on its other side
// (the range reaches less far below a power of two than above it).
SignificantDigits shortestDigits(float value) {
  for (int count = 1;; ++count) {
    const SignificantDigits nearest = roundedDigits(value, count);
    if (readsBackAs(nearest, value) || count >= std::numeric_limits<float>::max_digits10) {
      return nearest;
    }
    const bool below = std::strtod(scientificText(nearest).c_str(), nullptr) <
                       static_cast<double>(value);
    const SignificantDigits other = stepped(nearest, below);
    if (readsBackAs(other, value)) {
      return other;
    }
  }
}

// The float as the C++ library's to_chars writes it without a format: the
// shortest digits that read back as the same float, in fixed or scientific
// notation, whichever is shorter (fixed on a tie); a whole number in fixed
// notation with all its digits. Worked out with the C library's printf and
// strtof, which need no maths library.
std::string shortestText(float value) {
  if (std::isnan(value)) {
    return std::signbit(value) ? "-nan" : "nan";
  }
  const std::string sign = std::signbit(value) ? "-" : "";
  const float size = std::fabs(value);
  if (std::isinf(size)) {
    return sign + "inf";
  }
  if (size == 0.0f) {
    return sign + "0";
  }
  SignificantDigits digits = shortestDigits(size);
  while (digits.Digits.size() > 1 && digits.Digits.back() == '0') {
    digits.Digits.pop_back();
  }
  const int count = static_cast<int>(digits.Digits.size());
  std::string fixed;
  if (digits.Exponent >= count - 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(size));
    fixed = text;
  } else if (digits.Exponent >= 0) {
    const auto point = static_cast<std::size_t>(digits.Exponent) + 1;
    fixed = digits.Digits.substr(0, point) + "." + digits.Digits.substr(point);
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-digits.Exponent - 1), '0') + digits.Digits;
  }
  const std::string scientific = scientificText(digits);
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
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
  if (std::fabs(value) < 1e9f && value == nearestWhole(value)) {
    return std::to_string(static_cast<long long>(value));
  }
  return shortestText(value);
}

double nearestWhole(double value) {
  // From 2^52 up every double is whole; infinities and NaN stay as they are.
  constexpr double kAllWhole = 4503599627370496.0;
  const double size = std::fabs(value);
  if (!(size < kAllWhole)) {
    return value;
  }
  // The sum has no bits left for a fraction, so it is rounded to a whole
  // number as every sum is: to the nearest, a half to the even one.
  const double whole = (size + kAllWhole) - kAllWhole;
  return std::copysign(whole, value);
}

}  // namespace mirvando
