#ifndef MIRVANDO_TEXT_NUMERIC_VALUE_H_
#define MIRVANDO_TEXT_NUMERIC_VALUE_H_

#include <string>
#include <string_view>

namespace mirvando {

/// The numeric value of a text: its leading number in decimal notation
/// (optional sign, digits, decimal point, fraction, exponent), with blanks,
/// tabs and line feeds skipped wherever they stand; reading stops at the
/// first character that cannot continue the number; a text that does not
/// begin with a number has the value 0; "&H" and "&O" introduce a whole
/// number in hexadecimal or octal. The value is kept as a 32-bit float; a
/// value beyond the range of a 32-bit float raises DoorError 6 (overflow).
float numericValue(std::string_view text);

/// A value as the sysop's messages show it: a whole number without a
/// fraction, anything else in the shortest form that reads back the same.
std::string numberText(float value);

/// The whole number nearest to a value, a half going to the even one (the
/// processor's default rounding, as std::nearbyint gives it), worked out
/// without the C maths library, which the door then need not load at start.
double nearestWhole(double value);

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_NUMERIC_VALUE_H_
