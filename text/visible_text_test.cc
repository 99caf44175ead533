/*
 * Checks hexText for padding and letter case, and quoted, through it visibleText, for each kind of
 * byte.
 */
#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace mirvando {
namespace {

TEST(HexText, DigitsPaddedToTheWidthInEitherCase) {
  EXPECT_EQ("3E8", hexText(0x3E8));
  EXPECT_EQ("0", hexText(0));
  EXPECT_EQ("0A", hexText(10, 2));
  EXPECT_EQ("001b", hexText(0x1b, 4, HexLetters::Lower));
  EXPECT_EQ("FFFFFFFF", hexText(0xFFFFFFFFu, 2));
}

TEST(Quoted, EveryByteCanBeSeen) {
  EXPECT_EQ("\"\"", quoted(""));
  EXPECT_EQ("\"a b\"", quoted("a b"));
  // The length 4 is needed because the text begins with a zero byte.
  EXPECT_EQ("\"^@^I^[^?\"", quoted(std::string_view("\0\t\x1b\x7f", 4)));
  EXPECT_EQ("\"\\x80\\xCD\\xFF\"", quoted("\x80\xcd\xff"));
}

}  // namespace
}  // namespace mirvando
