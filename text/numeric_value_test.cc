/*
 * Checks numericValue against tables of texts, each paired with the exact float it must give. A
 * test hands its table to expectValues, which reports a wrong result under the case's name and
 * text; texts out of range go to expectOverflow, which wants a DoorError in place of a value.
 */
#include "text/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "errors/door_error.h"

namespace mirvando {
namespace {

struct ValueCase {
  const char* name;
  std::string_view text;
  float expected;
};

void expectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->name) + ": \"" + std::string(c->text) + "\"");
    // Exact equality, with no tolerance, so a value one rounding step off fails. It takes -0.0 and
    // 0.0 as equal, which is why the sign of zero has a test of its own.
    EXPECT_EQ(c->expected, numericValue(c->text));
  }
}

// N is deduced from the table, so a case can be added without touching a count.
template <std::size_t N>
void expectValues(const ValueCase (&cases)[N]) {
  expectValues(cases, cases + N);
}

void expectOverflow(std::string_view text) {
  SCOPED_TRACE("\"" + std::string(text) + "\"");
  try {
    numericValue(text);
    // Reached only when nothing was thrown; ADD_FAILURE marks the test failed without leaving the
    // function.
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::Overflow, error.number());
  }
}

// Floats near 123456789 are 8 apart, so the nearest one is 123456792.
TEST(NumericValue, ReadsDecimalNumbers) {
  const ValueCase kCases[] = {
      {"whole", "2400", 2400.0f},
      {"plus sign", "+7", 7.0f},
      {"minus sign", "-3", -3.0f},
      {"fraction", "2.5", 2.5f},
      {"fraction only", ".25", 0.25f},
      {"negative fraction only", "-.5", -0.5f},
      {"trailing point", "12.", 12.0f},
      {"inexact fraction", "0.1", 0.1f},
      {"leading zeros", "0015", 15.0f},
      {"long number is rounded to float", "123456789", 123456792.0f},
      {"zero", "0", 0.0f},
  };
  expectValues(kCases);
}

TEST(NumericValue, SkipsBlanksTabsAndLineFeedsEverywhere) {
  const ValueCase kCases[] = {
      {"blank between digits", "1 5", 15.0f},
      {"blank after sign", "- 3", -3.0f},
      {"leading and trailing blanks", "   42   ", 42.0f},
      {"tab between digits", "1\t0", 10.0f},
      {"line feed between digits", "2\n5", 25.0f},
      {"blank around point", "1 . 5", 1.5f},
      {"blank inside exponent", "1 E +  2", 100.0f},
      {"blanks in hex", "& H 1 0", 16.0f},
  };
  expectValues(kCases);
}

// The byte 11 case is two literals because a hex escape takes in every hex digit that follows:
// \x0b5 would be one escape.
TEST(NumericValue, StopsAtTheFirstCharacterThatCannotContinue) {
  const ValueCase kCases[] = {
      {"digits then letters", "15abc", 15.0f},
      {"second point", "1.2.3", 1.2f},
      {"comma", "1,000", 1.0f},
      {"carriage return is not skipped", "1\r5", 1.0f},
      {"other control byte is not skipped",
       "1\x0b"
       "5",
       1.0f},
      {"second sign", "--5", 0.0f},
      {"sign after digits", "5-3", 5.0f},
      {"type suffix", "12%", 12.0f},
      {"exponent marker without digits", "1.5E", 1.5f},
      {"exponent sign without digits", "1.5E+x", 1.5f},
  };
  expectValues(kCases);
}

TEST(NumericValue, TextNotBeginningWithANumberIsZero) {
  const ValueCase kCases[] = {
      {"empty", "", 0.0f},
      {"blanks only", "   ", 0.0f},
      {"letters", "abc", 0.0f},
      {"word before digits", "Level 10", 0.0f},
      {"sign alone", "-", 0.0f},
      {"point alone", ".", 0.0f},
      {"exponent alone", "E5", 0.0f},
      {"ampersand alone", "&", 0.0f},
      {"hex prefix without digits", "&H", 0.0f},
      {"hex prefix then non-digit", "&HZ", 0.0f},
      {"sign before hex prefix", "-&H10", 0.0f},
  };
  expectValues(kCases);
}

TEST(NumericValue, NegativeZeroReadsAsPlainZero) {
  EXPECT_FALSE(std::signbit(numericValue("-0")));
  EXPECT_FALSE(std::signbit(numericValue("-0.0E5")));
}

// Range is judged on the whole number, not on its parts: the long fraction is 1E-39, which with
// the exponent 40 gives 10, though 1E40 alone would overflow. Values too small for a float become
// 0 without an error.
TEST(NumericValue, ReadsExponents) {
  const ValueCase kCases[] = {
      {"upper E", "1E3", 1000.0f},
      {"lower e", "2.5e2", 250.0f},
      {"negative exponent", "15E-1", 1.5f},
      {"plus exponent", "3E+2", 300.0f},
      {"upper D", "1D2", 100.0f},
      {"lower d", "4d1", 40.0f},
      {"zero mantissa with huge exponent", "0E999999999999", 0.0f},
      {"tiny value is zero", "1E-60", 0.0f},
      {"huge negative exponent is zero", "1E-99999999999999999999", 0.0f},
      {"largest float", "3.4028234E38", 3.4028234e38f},
      {"long fraction moves magnitude", "0.000000000000000000000000000000000000001E40", 10.0f},
  };
  expectValues(kCases);
}

// The value, not the count of digits, picks the width: up to FFFF it is a signed 16-bit number,
// above that a signed 32-bit one. So 8000 is 32768 - 65536 = -32768, and 0000FFFF is still -1.
TEST(NumericValue, ReadsHexAndOctalAsBasicIntegers) {
  const ValueCase kCases[] = {
      {"hex", "&H3F8", 1016.0f},
      {"lower-case hex", "&h3fc", 1020.0f},
      {"hex stops at non-digit", "&H1FG", 31.0f},
      {"largest positive 16-bit", "&H7FFF", 32767.0f},
      {"16-bit sign bit", "&H8000", -32768.0f},
      {"16-bit all ones", "&HFFFF", -1.0f},
      {"leading zeros do not widen", "&H0000FFFF", -1.0f},
      {"beyond 16 bits", "&H10000", 65536.0f},
      {"32-bit sign bit", "&H80000000", -2147483648.0f},
      {"32-bit all ones", "&HFFFFFFFF", -1.0f},
      {"octal", "&O17", 15.0f},
      {"lower-case octal", "&o17", 15.0f},
      {"ampersand with octal digits", "&17", 15.0f},
      {"octal stops at 8", "&O178", 15.0f},
      {"octal 16-bit all ones", "&O177777", -1.0f},
      {"octal beyond 16 bits", "&O200000", 65536.0f},
      {"hex prefix is whole only", "&H1.5", 1.0f},
  };
  expectValues(kCases);
}

// 3.5E38 is a little above the largest float, and both &H100000000 and &O40000000000 are 2^32, the
// first value that needs 33 bits.
TEST(NumericValue, ValueBeyondFloatRangeOverflows) {
  expectOverflow("1E39");
  expectOverflow("-1E39");
  expectOverflow("3.5E38");
  expectOverflow("1E99999999999999999999");
  expectOverflow(std::string(40, '9'));
  expectOverflow("&H100000000");
  expectOverflow("&O40000000000");
}

}  // namespace
}  // namespace mirvando
