#include "callers/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/door_error.h"

namespace mirvando {
namespace {

// The array starts zeroed, so slots the parser leaves alone compare equal to the zeros of a short
// expected list.
LevelList parsed(std::string_view text) {
  LevelList slots{};
  parseLevelList(text, slots);
  return slots;
}

TEST(LevelList, TakesLevelsUpToTheFirstZeroOrNonNumber) {
  struct Case {
    const char* name;
    const char* text;
    LevelList expected;
  };
  // There are ten slots, so an eleventh level is ignored. A word's leading digits count ("10abc"
  // gives 10) and "&H20" is 2 * 16 = 32. A tab is passed over inside a number, which turns
  // "10\t20" into 1020.
  const Case kCases[] = {
      {"two levels", "100 200", {100, 200}},
      {"blanks before and between", "   10    20", {10, 20}},
      {"trailing blanks", "10 20   ", {10, 20}},
      {"a word ends the list", "10 word 20", {10}},
      {"a zero ends the list", "10 0 20", {10}},
      {"empty", "", {}},
      {"blanks only", "     ", {}},
      {"eleven levels give ten", "1 2 3 4 5 6 7 8 9 10 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"ten levels", "10 20 30 40 50 60 70 80 90 99", {10, 20, 30, 40, 50, 60, 70, 80, 90, 99}},
      {"digits then letters", "10abc 20", {10, 20}},
      {"a tab does not separate", "10\t20 30", {1020, 30}},
      {"negative and fractional levels", "-5 2.5", {-5, 2.5f}},
      {"hex level", "&H20 5", {32, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, parsed(c.text));
  }
}

// 1E40 lies above the largest float, about 3.4E38. The slots are written one by one, so 10 and 20
// are already stored when the error is raised, and 30 is not reached.
TEST(LevelList, OverflowKeepsTheSlotsFilledSoFar) {
  LevelList slots{};
  try {
    parseLevelList("10 20 1E40 30", slots);
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::Overflow, error.number());
  }
  EXPECT_EQ((LevelList{10, 20}), slots);
}

TEST(LevelList, SlotsAfterTheEndAreLeftAsGiven) {
  LevelList slots{};
  // The sevens show which slots get written: 10, 20 and one closing 0. A caller that wants zeros
  // in the rest must pass a zeroed array.
  slots.fill(7);
  parseLevelList("10 20", slots);
  EXPECT_EQ((LevelList{10, 20, 0, 7, 7, 7, 7, 7, 7, 7}), slots);
}

// Line n holds the text "line n", so a wrong index shows in the compared text.
std::string dropText(int line_count, const char* line_end = "\r\n") {
  std::string text;
  for (int n = 1; n <= line_count; ++n) {
    text += "line " + std::to_string(n) + line_end;
  }
  return text;
}

TEST(DropFile, KeepsTwentyNineLinesExactly) {
  const DropFile drop = readDropFile(dropText(40));
  EXPECT_EQ("", drop.line(0));
  EXPECT_EQ("line 1", drop.line(1));
  EXPECT_EQ("line 29", drop.line(29));
}

TEST(DropFile, TwentyEightLinesLeaveLine29Empty) {
  const DropFile drop = readDropFile(dropText(28));
  EXPECT_EQ("line 28", drop.line(28));
  EXPECT_EQ("", drop.line(29));
}

TEST(DropFile, ShortFileLeavesTheRestEmpty) {
  // The second line has no line end and still counts as a line.
  const DropFile drop = readDropFile("COM1:\r\n2400");
  EXPECT_EQ("COM1:", drop.line(1));
  EXPECT_EQ("2400", drop.line(2));
  for (int n = 3; n <= kDropFileReadLimit; ++n) {
    EXPECT_EQ("", drop.line(n)) << "line " << n;
  }
  EXPECT_EQ("", drop.GraphicsMode);
  EXPECT_FALSE(drop.QuietCaller);
}

TEST(DropFile, LinesAreKeptAsRead) {
  const DropFile drop = readDropFile("  COM1:  \r\n\r\n8N1\tx\r\n");
  EXPECT_EQ("  COM1:  ", drop.line(1));
  EXPECT_EQ("", drop.line(2));
  EXPECT_EQ("8N1\tx", drop.line(3));
}

TEST(DropFile, LineFeedAloneEndsALine) {
  const DropFile crlf = readDropFile(dropText(29));
  EXPECT_EQ(crlf.DropLines, readDropFile(dropText(29, "\n")).DropLines);
}

// A CR or a byte 26 inside a caller's text is part of that line, so the
// level and every later line stay where the BBS wrote them.
TEST(DropFile, ControlBytesInsideALineNeverMoveTheLinesAfterIt) {
  struct Case {
    const char* name;
    std::string name_line;
  };
  // The literal before "Evil" is split because a hex escape takes in any hex digits that follow,
  // and E is one.
  const Case kCases[] = {
      {"bare CR", "Ann\rBee"},
      {"CR at the end", "Ann\r"},
      {"byte 26 inside", "Ann\x1a Bee"},
      {"byte 26 at the end", "Ann\x1a"},
      {"CR then byte 26", "\r\x1a"},
      {"byte 26 starting the line", "\x1a" "Evil"},
      {"byte 26 alone", "\x1a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int n = 1; n <= 29; ++n) {
      text += (n == 10 || n == 11 ? c.name_line : "line " + std::to_string(n)) + "\r\n";
    }
    const DropFile drop = readDropFile(text);
    EXPECT_EQ(c.name_line, drop.line(10));
    EXPECT_EQ(c.name_line, drop.line(11));
    EXPECT_EQ("line 15", drop.line(15));
    EXPECT_EQ("line 29", drop.line(29));
  }
}

TEST(DropFile, EndOfFileByteEndsTheFileOnlyWhereNothingButLineEndsFollow) {
  const DropFile ended = readDropFile("COM1:\r\n24\x1a" "00\r\n\x1a\r\n\r\n");
  EXPECT_EQ("24\x1a" "00", ended.line(2));
  EXPECT_EQ("", ended.line(3));
  const DropFile went_on = readDropFile("COM1:\r\n\x1a\r\n8N1\r\n");
  EXPECT_EQ("\x1a", went_on.line(2));
  EXPECT_EQ("8N1", went_on.line(3));
}

std::string withGraphicsWord(const std::string& word) {
  std::string text;
  for (int n = 1; n <= 19; ++n) {
    text += "x\r\n";
  }
  return text + word + "\r\n";
}

TEST(DropFile, GraphicsWord7EReadsAsGR) {
  struct Case {
    const char* word;
    const char* mode;
  };
  const Case kCases[] = {
      {"7E", "GR"}, {"GR", "GR"},   {"NG", "NG"},   {"7e", "7e"},
      {"gr", "gr"}, {"GR ", "GR "}, {" 7E", " 7E"}, {"", ""},
  };
  // The match is exact in case and blanks, and line(20) keeps the word as read even where the mode
  // becomes GR.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line 20 \"") + c.word + "\"");
    const DropFile drop = readDropFile(withGraphicsWord(c.word));
    EXPECT_EQ(c.mode, drop.GraphicsMode);
    EXPECT_EQ(c.word, drop.line(20));
  }
}

class CallerScreening : public ::testing::Test {
 protected:
  Screening screen(const std::string& level) {
    drop.DropLines[15] = level;
    return screenCaller(drop, exempt, quiet);
  }

  DropFile drop;
  LevelList exempt = parsed("10 20");
  LevelList quiet = parsed("30");
};

// Both sides are compared as numbers: " 20.0 " equals 20 and "3E1" equals 30. The sign counts, so
// -10 does not match 10.
TEST_F(CallerScreening, LevelsAreComparedByValue) {
  EXPECT_EQ(Screening::Exempt, screen("10"));
  EXPECT_EQ(Screening::Exempt, screen(" 20.0 "));
  EXPECT_EQ(Screening::Quiet, screen("30"));
  EXPECT_EQ(Screening::Quiet, screen("3E1"));
  EXPECT_EQ(Screening::Listed, screen("40"));
  EXPECT_EQ(Screening::Listed, screen("-10"));
}

TEST_F(CallerScreening, ExemptWinsOverQuiet) {
  quiet = parsed("10 30");
  EXPECT_EQ(Screening::Exempt, screen("10"));
}

// Unfilled slots take part in the comparison with their 0. An empty level or one without digits
// reads as 0 too, and so matches the exempt list, which is looked at first.
TEST_F(CallerScreening, LevelZeroMatchesAnUnfilledSlot) {
  EXPECT_EQ(Screening::Exempt, screen("0"));
  EXPECT_EQ(Screening::Exempt, screen(""));
  EXPECT_EQ(Screening::Exempt, screen("sysop"));

  exempt = parsed("");
  EXPECT_EQ(Screening::Exempt, screen("0"));
}

// Ten levels leave no zero slot in the exempt list, so level 0 passes on to the quiet list, whose
// nine unfilled slots match it. Once both are full, nothing does.
TEST_F(CallerScreening, FullExemptListLetsLevelZeroReachTheQuietList) {
  exempt = parsed("1 2 3 4 5 6 7 8 9 10");
  EXPECT_EQ(Screening::Quiet, screen("0"));
  quiet = parsed("1 2 3 4 5 6 7 8 9 10");
  EXPECT_EQ(Screening::Listed, screen("0"));
}

TEST_F(CallerScreening, DropFileShorterThanFifteenLinesReadsAsLevelZero) {
  drop = readDropFile("COM1:\r\n2400\r\n");
  EXPECT_EQ(Screening::Exempt, screenCaller(drop, exempt, quiet));
}

TEST_F(CallerScreening, LevelBeyondFloatRangeOverflows) {
  try {
    // The level is converted to a float before any comparison, so 1E99 raises the error instead of
    // counting as unlisted.
    screen("1E99");
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::Overflow, error.number());
  }
}

}  // namespace
}  // namespace mirvando
