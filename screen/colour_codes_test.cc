/*
 * Checks the lookup of colour letters and the set of control texts built for a list pass. The
 * letter tests cover the sequences, the names and the texts that must give neither. The remaining
 * tests call buildScreenCodes for both passes and compare its fields with literal sequences, so a
 * changed sequence has to be changed here as well.
 */
#include "screen/colour_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvando {
namespace {

// ESC written out once, so expected texts read like the sequences they are.
const std::string E = "\x1b";

TEST(ColourCodes, EachLetterGivesItsSequenceInEitherCase) {
  struct Case {
    const char* letter;
    std::string expected;
  };
  // "A" to "H" carry intensity 1 and "I" to "M" intensity 0, in the order of the table that the
  // letter indexes.
  const Case kCases[] = {
      {"A", E + "[1;37;40m"}, {"B", E + "[1;33;40m"}, {"C", E + "[1;30;40m"},
      {"D", E + "[1;32;40m"}, {"E", E + "[1;36;40m"}, {"F", E + "[1;34;40m"},
      {"G", E + "[1;35;40m"}, {"H", E + "[1;31;40m"}, {"I", E + "[0;33;40m"},
      {"J", E + "[0;32;40m"}, {"K", E + "[0;36;40m"}, {"L", E + "[0;34;40m"},
      {"M", E + "[0;31;40m"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(c.expected, colourForLetter(c.letter));
    // Shifts the letter to lower case by its distance from 'A': "C" is 2 further on, which gives
    // 'c'.
    const std::string lower(1, static_cast<char>(c.letter[0] - 'A' + 'a'));
    EXPECT_EQ(c.expected, colourForLetter(lower));
  }
}

TEST(ColourCodes, OtherTextsNameNoColour) {
  // "N" is the first letter past the table; "@", "[", "`" and "{" are the neighbours of the two
  // alphabets in ASCII. "Jan" starts with a colour letter and " A" ends with one, but the length
  // check turns both away.
  const char* const kTexts[] = {"N", "n", "Z", "", "@", "[", "`", "{", "Jan", "Sept", "AB", " A"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ("", colourForLetter(text));
    EXPECT_EQ("", colourNameForLetter(text));
  }
  // Byte 0xC1 is 'A' with its high bit set and is negative where char is signed. The lookup
  // converts it to unsigned char before toupper, which is undefined for other negative values than
  // EOF.
  EXPECT_EQ("", colourForLetter(std::string_view("\xc1", 1)));
}

TEST(ColourCodes, LettersAreNamedAfterTheirColours) {
  EXPECT_EQ("bright white", colourNameForLetter("a"));
  EXPECT_EQ("bright cyan", colourNameForLetter("E"));
  EXPECT_EQ("brown", colourNameForLetter("i"));
  EXPECT_EQ("red", colourNameForLetter("M"));
}

TEST(ColourCodes, ColourPassHoldsEveryControlText) {
  // The lower-case "e" goes through the same lookup as "E", and 1 and 34 come back joined in
  // RowColour.
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "e", 1, 34);
  EXPECT_EQ(E + "[1;36;40m", codes.LetterColour);
  EXPECT_EQ(E + "[2J", codes.ClearScreen);
  EXPECT_EQ(E + "[s", codes.SaveCursor);
  EXPECT_EQ(E + "[u", codes.RestoreCursor);
  EXPECT_EQ(E + "[30;47m", codes.HeadingColour);
  EXPECT_EQ(E + "[0;40m", codes.HeadingEnd);
  EXPECT_EQ(E + "[0;36m", codes.FrameColour);
  EXPECT_EQ(E + "[0m", codes.Reset);
  EXPECT_EQ(E + "[1;34m", codes.RowColour);
}

TEST(ColourCodes, RowColourIsJoinedFromItsTwoNumbers) {
  struct Case {
    int intensity;
    int colour;
    std::string expected;
  };
  const Case kCases[] = {
      {0, 37, E + "[0;37m"},
      {1, 31, E + "[1;31m"},
      {0, 31, E + "[0;31m"},
      {1, 35, E + "[1;35m"},
  };
  for (const Case& c : kCases) {
    // Drops the ESC so that the trace prints as readable text.
    SCOPED_TRACE(c.expected.substr(1));
    EXPECT_EQ(c.expected, buildScreenCodes(ListPass::Colour, "a", c.intensity, c.colour).RowColour);
  }
}

TEST(ColourCodes, ColourPassWithoutColourLetterKeepsTheOtherTexts) {
  // "n" empties LetterColour alone; the other fields do not depend on the letter.
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "n", 0, 31);
  EXPECT_EQ("", codes.LetterColour);
  EXPECT_EQ(E + "[0m", codes.Reset);
  EXPECT_EQ(E + "[0;36m", codes.FrameColour);
}

TEST(ColourCodes, PlainPassHasNoEscapeAndClearsWithFormFeed) {
  // A valid letter and row numbers are passed on purpose: the plain pass returns before using
  // them, and the fields it never set stay empty.
  const ScreenCodes codes = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  EXPECT_EQ("\x0c", codes.ClearScreen);
  EXPECT_EQ("", codes.LetterColour);
  EXPECT_EQ("", codes.SaveCursor);
  EXPECT_EQ("", codes.RestoreCursor);
  EXPECT_EQ("", codes.HeadingColour);
  EXPECT_EQ("", codes.HeadingEnd);
  EXPECT_EQ("", codes.FrameColour);
  EXPECT_EQ("", codes.Reset);
  EXPECT_EQ("", codes.RowColour);
}

}  // namespace
}  // namespace mirvando
