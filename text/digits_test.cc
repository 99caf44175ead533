/*
 * Runs one table of texts through both functions, so a row can show where they part: "0000000001"
 * is all digits yet gives no number, because the length and not the value sets the limit.
 */
#include "text/digits.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvando {
namespace {

TEST(Digits, OnlyDigitsAndAtMostNineMakeASmallNumber) {
  struct Case {
    // A std::string keeps its own length, so the two-byte case "5\0" retains its zero byte, where
    // a plain literal would end at it.
    std::string Text;
    bool Digits;
    std::optional<int> Number;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"5", true, 5},
      {"007", true, 7},
      {"999999999", true, 999999999},
      {"000000012", true, 12},
      {"2147483648", true, std::nullopt},  // ten digits: past what an int holds
      {"0000000001", true, std::nullopt},
      {"", false, std::nullopt},
      {"-1", false, std::nullopt},
      {"-2", false, std::nullopt},
      {"+5", false, std::nullopt},
      {"5abc", false, std::nullopt},
      {" 5", false, std::nullopt},
      {"5 ", false, std::nullopt},
      {"5\t", false, std::nullopt},
      {"0x10", false, std::nullopt},
      {"1.0", false, std::nullopt},
      {std::string("5\0", 2), false, std::nullopt},
      {"\xd9\xa5", false, std::nullopt},  // an Arabic-Indic five in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.Text + "\"");
    EXPECT_EQ(c.Digits, isDigits(c.Text));
    EXPECT_EQ(c.Number, smallDigitsNumber(c.Text));
  }
}

}  // namespace
}  // namespace mirvando
