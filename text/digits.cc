/*
 * Tests the characters and the length first, so the conversion loop meets neither a stray
 * character nor an overflow.
 */
#include "text/digits.h"

#include <algorithm>

namespace mirvando {
namespace {

// Nine nines still fit a 32-bit int; ten digits may not.
constexpr std::size_t kMostSmallDigits = 9;

}  // namespace

bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> smallDigitsNumber(std::string_view text) {
  if (!isDigits(text) || text.size() > kMostSmallDigits) {
    return std::nullopt;
  }
  int number = 0;
  for (char digit : text) {
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace mirvando
