/*
 * Checks the reading of numbers from text, the writing of floats as text and the rounding to whole
 * numbers. Hand-written tables go through expectValues, which compares floats exactly, and texts
 * out of range go through expectOverflow. Two wide sweeps instead take the standard library's
 * to_chars and from_chars as the reference, over a pseudo-random sequence with a fixed seed, so a
 * failure comes back on the next run. The sweeps count their mismatches but print only the first
 * ten.
 */
#include "text/numeric_value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "errors/door_error.h"

namespace mirvando {
namespace {

struct ValueCase {
  const char* name;
  std::string_view text;
  float expected;
};

// The comparison is exact, with no tolerance: the literal in a table and the text must round to
// the same float. It can't tell -0 from 0, which compare equal.
void expectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->name) + ": \"" + std::string(c->text) + "\"");
    EXPECT_EQ(c->expected, numericValue(c->text));
  }
}

// Taking the array by reference lets N be deduced, so a table can grow without a count to keep in
// step.
template <std::size_t N>
void expectValues(const ValueCase (&cases)[N]) {
  expectValues(cases, cases + N);
}

void expectOverflow(std::string_view text) {
  SCOPED_TRACE("\"" + std::string(text) + "\"");
  try {
    numericValue(text);
    // Reached only when the call returns. ADD_FAILURE records the failure without throwing, so the
    // handler below is not entered.
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::Overflow, error.number());
  }
}

TEST(NumericValue, ReadsDecimalNumbers) {
  // Floats between 2^26 and 2^27 lie 8 apart, so 123456789 becomes 123456792, the nearest multiple
  // of 8.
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

TEST(NumericValue, StopsAtTheFirstCharacterThatCannotContinue) {
  // The literal with \x0b is split in two because a hex escape takes in all the hex digits that
  // follow: joined, the 5 would become part of the escape.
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
  // "-&H10" does not open with '&', so it is read as a decimal: the sign is taken, no digit
  // follows, and the value is 0.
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
  // Looks at the sign bit itself, since an equality check would let -0 pass as 0.
  EXPECT_FALSE(std::signbit(numericValue("-0")));
  EXPECT_FALSE(std::signbit(numericValue("-0.0E5")));
}

TEST(NumericValue, ReadsExponents) {
  // The long fraction has its 1 at the 39th decimal place, so with E40 the leading digit stands at
  // 10^1. A range check on the exponent alone would wrongly call it an overflow. With only zeros
  // as digits, the exponent is not looked at.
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

TEST(NumericValue, ReadsHexAndOctalAsBasicIntegers) {
  // The value, not the count of digits written, picks the width: &H0000FFFF is still 16 bits and
  // gives -1, while &H10000 needs 32 and stays 65536.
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

TEST(NumericValue, ValueBeyondFloatRangeOverflows) {
  expectOverflow("1E39");
  expectOverflow("-1E39");
  // 3.5E38 has the same power of ten as the largest float, so it passes the early magnitude check
  // and is caught only when strtof gives infinity; 1E39 stops at the check.
  expectOverflow("3.5E38");
  expectOverflow("1E99999999999999999999");
  expectOverflow(std::string(40, '9'));
  expectOverflow("&H100000000");
  // 4 times 8^10 is 2^32, the first value past 32 bits, the same as &H100000000.
  expectOverflow("&O40000000000");
}

// A float from its bits.
float floatOfBits(std::uint32_t bits) {
  float value;
  // Copies the bytes, because reading the integer through a float pointer would break the aliasing
  // rules.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The same sequence of numbers on every run.
struct Sequence {
  std::uint64_t State = 0x9e3779b97f4a7c15u;
  std::uint32_t next() {
    // Unsigned arithmetic wraps modulo 2^64, which this step relies on.
    State = State * 6364136223846793005u + 1442695040888963407u;
    // Takes the upper half, as the low bits of such a sequence repeat after short periods.
    return static_cast<std::uint32_t>(State >> 32);
  }
};

std::string toCharsText(float value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the returned pointer marks the end.
  return std::string(text, written.ptr);
}

// The messages write a number as the C++ library's to_chars does, worked out
// without it: every power of two and its neighbours (where the values that
// read back reach less far below than above), the ends of the range, and a
// spread of others.
TEST(NumberText, WritesEachFloatAsToCharsDoes) {
  std::vector<std::uint32_t> bits;
  // Exponent 0 covers zero and the subnormals; 255, which means infinity or NaN, is left out here
  // and checked at the end.
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (std::uint32_t mantissa : {0u, 1u, 2u, 0x3fffffu, 0x400000u, 0x7ffffeu, 0x7fffffu}) {
      bits.push_back(exponent << 23 | mantissa);
    }
  }
  Sequence sequence;
  for (int i = 0; i < 50000; ++i) {
    // Clears the sign bit, since the loop below tries both signs of each pattern.
    bits.push_back(sequence.next() & 0x7fffffffu);
  }
  int wrong = 0;
  for (const std::uint32_t positive : bits) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = floatOfBits(positive | sign);
      if (std::isnan(value) || (std::fabs(value) < 1e9f && value == std::nearbyint(value))) {
        continue;  // whole numbers below 1e9 are written as integers
      }
      const std::string expected = toCharsText(value);
      // The count goes up only on a mismatch, because && skips the increment when the texts agree.
      if (numberText(value) != expected && ++wrong <= 10) {
        ADD_FAILURE() << "bits " << std::hex << (positive | sign) << ": " << numberText(value)
                      << ", to_chars " << expected;
      }
    }
  }
  EXPECT_EQ(0, wrong);
  EXPECT_EQ("1.5", numberText(1.5f));
  EXPECT_EQ("-0.3", numberText(-0.3f));
  // Past 1e9 the number takes the to_chars form, yet fixed notation wins: ten characters against
  // twelve for 1.234568e+09. For 1e10 it is eleven against five, so the scientific form is
  // written.
  EXPECT_EQ("1234567936", numberText(1234567890.0f));
  EXPECT_EQ("1e+10", numberText(1e10f));
  EXPECT_EQ("1e-45", numberText(std::numeric_limits<float>::denorm_min()));
  EXPECT_EQ("16", numberText(16.0f));
  for (const float beyond : {std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(toCharsText(beyond), numberText(beyond));
  }
}

// Reading a number gives the float from_chars gives for the same digits:
// short and long runs of digits, with exponents from below the smallest
// subnormal float to beyond the largest float.
TEST(NumericValue, ReadsDigitsToTheFloatFromCharsGives) {
  Sequence sequence;
  int wrong = 0;
  for (int i = 0; i < 50000; ++i) {
    std::string digits;
    const std::uint32_t count = 1 + sequence.next() % 30;
    for (std::uint32_t d = 0; d < count; ++d) {
      digits.push_back(static_cast<char>('0' + sequence.next() % 10));
    }
    // Runs from -70 to 39, past both ends of the float range.
    const int exponent = static_cast<int>(sequence.next() % 110) - 70;
    const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent);
    std::string parsed = text;
    parsed[parsed.find('E')] = 'e';
    float expected = 0.0f;
    const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), expected);
    (void)end;
    try {
      const float value = numericValue(text);
      // from_chars leaves its output untouched when out of range, so expected means nothing then;
      // a call that returned must have found the number too small and given 0.
      const bool same = error == std::errc::result_out_of_range ? value == 0.0f : value == expected;
      if (!same && ++wrong <= 10) {
        ADD_FAILURE() << text << ": " << value << ", from_chars " << expected;
      }
    } catch (const DoorError&) {
      // An overflow is right only where from_chars also found the number too large. It reports too
      // small with the same error, so the exponent's sign tells the two apart.
      if (!(error == std::errc::result_out_of_range && exponent > 0) && !std::isinf(expected) &&
          ++wrong <= 10) {
        ADD_FAILURE() << text << ": overflow, from_chars " << expected;
      }
    }
  }
  EXPECT_EQ(0, wrong);
}

// Rounding to a whole number, a half to the even one, as nearbyint does.
TEST(NearestWhole, RoundsAsNearbyintDoes) {
  // 0.49999999999999994 is the last double below a half, which adding 0.5 and cutting the fraction
  // would turn into 1. 4503599627370495.5 is the last half below 2^52 and goes up to the even
  // 2^52.
  const double cases[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                          -0.49999999999999994, 4503599627370495.5, -4503599627370495.5,
                          4503599627370496.0, 9007199254740993.0, 1e300, -1e300, 5e-324,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 65535.5, 65536.5, 16383.49};
  for (const double value : cases) {
    SCOPED_TRACE(value);
    const double expected = std::nearbyint(value);
    EXPECT_EQ(expected, nearestWhole(value));
    // -0.3 must round to -0, which only the sign bit shows.
    EXPECT_EQ(std::signbit(expected), std::signbit(nearestWhole(value)));
  }
  // NaN equals nothing, itself included, so it can't stand in the table above.
  EXPECT_TRUE(std::isnan(nearestWhole(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace mirvando
