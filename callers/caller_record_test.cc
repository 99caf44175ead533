/*
 * Checks the texts of a caller's row and the arrival alert, mostly with tables of inputs and exact
 * expected strings. Drop-file lines are set in memory and go through takeNameAndFrom, or through
 * buildCallerRecord and then finishColumns, which needs the column texts to be there already.
 * Blanks in the expected strings matter, because the final texts fill fixed widths. The last tests
 * feed in control bytes and UTF-8 to pin down what is replaced or converted on the way into the
 * record.
 */
#include "callers/caller_record.h"

#include <gtest/gtest.h>

#include <string>

#include "callers/drop_file.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

// The result has exactly the width asked for, even for an empty text or a width of 0.
TEST(CallerRecord, FixedWidthCutsOrPadsOnTheRight) {
  EXPECT_EQ("abc  ", fixedWidth("abc", 5));
  EXPECT_EQ("abcde", fixedWidth("abcdefg", 5));
  EXPECT_EQ("abcde", fixedWidth("abcde", 5));
  EXPECT_EQ("    ", fixedWidth("", 4));
  EXPECT_EQ("", fixedWidth("abc", 0));
}

// The name is 30 characters long and its first 24 end at "Quintessenti", so the capitals ABCDEF
// are exactly what the cut must remove.
TEST(CallerRecord, NameAndFromTakeTheirWidths) {
  DropFile drop;
  drop.DropLines[10] = "Bartholomew QuintessentiABCDEF";
  drop.DropLines[11] = "Paris";
  CallerRecord record;
  takeNameAndFrom(drop, record);
  EXPECT_EQ("Bartholomew Quintessenti", record.Name);
  EXPECT_EQ("Paris              ", record.From);
}

// A drop file and settings for the column choices.
class CallerColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    drop.DropLines[2] = "2400";
    drop.DropLines[4] = "1";
    drop.DropLines[15] = "10";
    drop.DropLines[28] = "123";
    drop.DropLines[29] = "7";
  }

  // finishColumns has to come second, since it reads the column texts that buildCallerRecord fills
  // in. Name and From stay empty here.
  CallerRecord build(float column_a, float column_b) {
    settings.ColumnAChoice = column_a;
    settings.ColumnBChoice = column_b;
    CallerRecord record;
    buildCallerRecord(drop, settings, LocalTime{12, 23, 13, 45}, record);
    finishColumns(record);
    return record;
  }

  DropFile drop;
  ColumnChoices settings;
};

// Choices 2, 3 and 4 must match exactly, and anything up to 1 formats the speed. Other values,
// such as 1.5 or 5, leave the speed line as it stands, without the leading blank. Kilobits are cut
// from the characters and not calculated: "115200" gives "11", a point and "5".
TEST_F(CallerColumns, ColumnAShowsTheChosenValue) {
  struct Case {
    const char* name;
    float choice;
    const char* speed;
    const char* label;
    // The text before finishColumns; `column` is the same text afterwards. " 7" is shorter than
    // four, so it gains a blank and is padded to "  7  ", while " 300" is only padded.
    const char* text;
    const char* column;
  };
  const Case kCases[] = {
      {"speed up to 9600", 1, "2400", "Baud", " 2400", " 2400"},
      {"9600 stays whole", 0, "9600", "Baud", " 9600", " 9600"},
      {"14400 in kilobits", 1, "14400", "Baud", " 14.4", " 14.4"},
      {"38400 in kilobits", 1, "38400", "Baud", " 38.4", " 38.4"},
      {"115200 in kilobits", 1, "115200", "Baud", " 11.5", " 11.5"},
      {"9601 in kilobits", 1, "9601", "Baud", " 96.0", " 96.0"},
      {"negative choice formats", -3, "19200", "Baud", " 19.2", " 19.2"},
      {"fraction below 1 formats", 0.5f, "57600", "Baud", " 57.6", " 57.6"},
      {"short speed", 1, "300", "Baud", " 300", " 300 "},
      {"speed with a suffix", 1, "28800/ARQ", "Baud", " 28.8", " 28.8"},
      {"kilobits come from the text", 1, "1E4", "Baud", " 1E.4", " 1E.4"},
      {"empty speed", 0, "", "Baud", " ", "     "},
      {"locked", 2, "2400", "Baud", "Lockd", "Lockd"},
      {"downloads", 3, "2400", "D/ls", " 7", "  7  "},
      {"uploads", 4, "2400", "U/ls", " 123", " 123 "},
      {"other choice keeps the speed line", 5, "14400", "Baud", "14400", "14400"},
      {"fraction above 1 keeps the speed line", 1.5f, "2400", "Baud", "2400", "2400 "},
      {"fraction near 2 is not 2", 2.5f, "300", "Baud", "300", " 300 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    drop.DropLines[2] = c.speed;
    const CallerRecord record = build(c.choice, 1);
    EXPECT_EQ(c.label, record.ColumnALabel);
    EXPECT_EQ(c.text, record.ColumnAText);
    EXPECT_EQ(c.column, record.ColumnA);
  }
}

TEST_F(CallerColumns, EmptyTransferCountsStayBlank) {
  drop.DropLines[29] = "";
  EXPECT_EQ("     ", build(3, 4).ColumnA);
  EXPECT_EQ("    ", build(3, 4).ColumnB);
}

// Column B has no special form for any value, and a choice other than exactly 2, 3 or 4 falls back
// to the node.
TEST_F(CallerColumns, ColumnBShowsTheChosenValue) {
  struct Case {
    const char* name;
    float choice;
    const char* label;
    const char* text;
  };
  const Case kCases[] = {
      {"node", 1, "Node", "1"},         {"level", 2, "Levl", "10"},
      {"uploads", 3, "U/ls", "123"},    {"downloads", 4, "D/ls", "7"},
      {"other choice", 5, "Node", "1"}, {"fraction", 2.5f, "Node", "1"},
      {"zero", 0, "Node", "1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CallerRecord record = build(1, c.choice);
    EXPECT_EQ(c.label, record.ColumnBLabel);
    EXPECT_EQ(c.text, record.ColumnBText);
  }
}

// The length without leading blanks picks the padding, but the padding goes round the untrimmed
// text. " 1" counts as one character, becomes "   1 " and is cut to "   1". From four characters
// on, the trimmed text is used, so "  1000" keeps all its digits.
TEST(CallerRecord, ColumnBIsCentredByItsTrimmedLength) {
  struct Case {
    const char* text;
    const char* column;
  };
  const Case kCases[] = {
      {"1", "  1 "},     {"12", " 12 "},  {"123", "123 "}, {"1000", "1000"},
      {"12345", "1234"}, {" 1", "   1"},  {" 12", "  12"}, {"  1000", "1000"},
      {"", "    "},      {"   ", "    "}, {"1 ", " 1  "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("column B text \"") + c.text + "\"");
    CallerRecord record;
    record.ColumnBText = c.text;
    finishColumns(record);
    EXPECT_EQ(c.column, record.ColumnB);
  }
}

// Here leading blanks do count towards the length, unlike in column B.
TEST(CallerRecord, ColumnAGetsABlankInFrontWhenShorterThanFour) {
  struct Case {
    const char* text;
    const char* column;
  };
  const Case kCases[] = {
      {"", "     "},     {" ", "     "},     {" 7", "  7  "},     {"123", " 123 "},
      {"1234", "1234 "}, {"Lockd", "Lockd"}, {"123456", "12345"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("column A text \"") + c.text + "\"");
    CallerRecord record;
    record.ColumnAText = c.text;
    finishColumns(record);
    EXPECT_EQ(c.column, record.ColumnA);
  }
}

// Only a name starting with S fills four places; the others get a blank in front. A day below 10
// gets a blank in place of its zero, so 5 January is " Jan. 5".
TEST(CallerRecord, VisitDateIsSevenWide) {
  struct Case {
    int month;
    int day;
    const char* date;
  };
  const Case kCases[] = {
      {1, 5, " Jan. 5"},   {1, 10, " Jan.10"}, {9, 1, "Sept. 1"},  {9, 15, "Sept.15"},
      {12, 31, " Dec.31"}, {5, 9, " May. 9"},  {2, 29, " Feb.29"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
    EXPECT_EQ(c.date, visitDate(c.month, c.day));
  }
}

// Hours 0 and 12 are the edges: both show as 12, and only the suffix tells them apart. Hour 21
// becomes 9 with "p", and the blank in front keeps the width at six.
TEST(CallerRecord, VisitTimeIsTwelveHourRightAligned) {
  struct Case {
    int hour;
    int minute;
    const char* time;
  };
  const Case kCases[] = {
      {0, 0, "12:00a"},   {0, 5, "12:05a"},   {1, 0, " 1:00a"},  {9, 5, " 9:05a"},
      {10, 30, "10:30a"}, {11, 59, "11:59a"}, {12, 0, "12:00p"}, {12, 59, "12:59p"},
      {13, 45, " 1:45p"}, {21, 9, " 9:09p"},  {22, 7, "10:07p"}, {23, 59, "11:59p"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(c.time, visitTime(c.hour, c.minute));
  }
}

// The clock fields are month, day, hour and minute, in that order; hour 0 also shows that midnight
// passes through as "12:07a".
TEST_F(CallerColumns, BuildTakesDateAndTimeFromTheClock) {
  CallerRecord record;
  buildCallerRecord(drop, settings, LocalTime{9, 3, 0, 7}, record);
  EXPECT_EQ("Sept. 3", record.VisitDate);
  EXPECT_EQ("12:07a", record.VisitTime);
  EXPECT_EQ("", record.ColumnA);  // the widths are applied later, with the row
  EXPECT_EQ("", record.ColumnB);
}

// Plays the alert on a fake speaker and returns the number of pairs, checking the pitch and length
// of each tone on the way.
int alertPairs(float alert_count) {
  testing::FakeSpeaker speaker;
  soundArrivalAlert(alert_count, speaker);
  // An odd tone left over would vanish in the division by two below, so it is caught here.
  EXPECT_EQ(0u, speaker.tones.size() % 2);
  for (std::size_t i = 0; i < speaker.tones.size(); ++i) {
    EXPECT_EQ(i % 2 == 0 ? 3000 : 3600, speaker.tones[i].Frequency) << "tone " << i;
    EXPECT_EQ(0.5, speaker.tones[i].Ticks) << "tone " << i;
  }
  return static_cast<int>(speaker.tones.size() / 2);
}

// The count plus 5 is rounded down: 1.9 gives 6.9 and so 6 pairs. -0.5 would give 4 that way, but
// a count not above 0 returns before the sum.
TEST(ArrivalAlert, PlaysFivePairsMoreThanTheCount) {
  struct Case {
    float count;
    int pairs;
  };
  const Case kCases[] = {
      {0, 0}, {-1, 0}, {-0.5f, 0}, {1, 6}, {2, 7}, {0.5f, 5}, {1.9f, 6}, {10, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(c.pairs, alertPairs(c.count));
  }
}

// 95 reaches the limit exactly and 96 is the first count to be cut. The limit is applied while the
// number is still a float, so 1e30 is never converted to an int.
TEST(ArrivalAlert, HugeCountIsCappedAtOneHundredPairs) {
  EXPECT_EQ(100, alertPairs(95));
  EXPECT_EQ(100, alertPairs(96));
  EXPECT_EQ(100, alertPairs(1e30f));
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

TEST(CallerText, BytesThatActOnATerminalOrTheReadingBackGetTheStandIn) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    // Appending byte by byte lets the text hold byte 0, which would end a plain C string.
    every_byte.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(kCallerTextStandIn, '?');
  // Bytes 0 to 31, 127 and 200 (the bottom frame corner) become "?", sixteen
  // bytes a line.
  const std::string expected =
      "????????????????"
      "????????????????"
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>\?"
      "@ABCDEFGHIJKLMNO"
      "PQRSTUVWXYZ[\\]^_"
      "`abcdefghijklmno"
      "pqrstuvwxyz{|}~?"
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
      "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
      "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
      "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf"
      "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7?\xc9\xca\xcb\xcc\xcd\xce\xcf"
      "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
      "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
      "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
  // Both lengths are asserted first, because the loop below indexes the two strings up to 255.
  ASSERT_EQ(256u, expected.size());
  const std::string harmless = harmlessCallerText(every_byte);
  ASSERT_EQ(256u, harmless.size());
  for (std::size_t byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(expected[byte], harmless[byte]);
  }
}

TEST(CallerText, NameLocationAndColumnsOfTheRowHoldNoControlByte) {
  DropFile drop;
  drop.DropLines[10] = "\x1b[2J\x1b[31mEvil\x07\x08\r";
  // The literal is split after \x82 because the "a" that follows is a hex digit and would be read
  // as part of the escape.
  drop.DropLines[11] = "Montr\x82" "al \xc8\xba\xcd";  // accent and box bytes stay, 200 goes
  drop.DropLines[2] = "24\r0";
  drop.DropLines[4] = "\x1b";
  CallerRecord record;
  takeNameAndFrom(drop, record);
  buildCallerRecord(drop, ColumnChoices{}, LocalTime{1, 2, 3, 4}, record);
  // The column values are cleaned only in this step; Name and From were already cleaned in
  // takeNameAndFrom.
  finishColumns(record);
  EXPECT_EQ(fixedWidth("?[2J?[31mEvil???", 24), record.Name);
  EXPECT_EQ(fixedWidth("Montr\x82" "al ?\xba\xcd", 19), record.From);
  EXPECT_EQ(" 24?0", record.ColumnA);
  EXPECT_EQ("  ? ", record.ColumnB);
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// Conversion comes first, then the cut, then the replacement. Cut as UTF-8 bytes, the Ångström
// line would lose half of its second ö at width 19. The glyph U+255A turns into byte 200 only by
// conversion, so replacing earlier would let it through. Text that is not valid UTF-8 is taken as
// code page 437 already and keeps its bytes.
TEST(CallerText, Utf8FromTheBoardIsRecordedInCodePage437) {
  struct Case {
    const char* Name;
    std::string Line;
    // Written without padding and possibly too long, since the checks below fit it to both widths.
    std::string Recorded;
  };
  const Case cases[] = {
      {"letters with a code page 437 form", "Zo\u00eb M\u00fcller", "Zo\x89 M\x81ller"},
      {"a character without one", "\u0141ukasz \U0001F600", "?ukasz ?"},
      {"cut after the letters, not the bytes", "\u00c5ngstr\u00f6m \u00c5ngstr\u00f6m \u00c5ngstr\u00f6m X",
       "\x8fngstr\x94m \x8fngstr\x94m \x8fngstr\x94"},
      {"code page 437 bytes, not UTF-8: kept", "M\x81ller K\x94ln", "M\x81ller K\x94ln"},
      {"an overlong form is no UTF-8: kept", "A\xc0\xaf", "A\xc0\xaf"},
      {"a surrogate is no UTF-8: kept", "A\xed\xa0\x80", "A\xed\xa0\x80"},
      {"cut short at the end: kept", "Zo\xc3", "Zo\xc3"},
      {"a control after the conversion still goes", "Zo\u00eb\x1b[2J", "Zo\x89?[2J"},
      {"the bottom corner's glyph still goes", "A\u255aB", "A?B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DropFile drop;
    drop.DropLines[10] = c.Line;
    drop.DropLines[11] = c.Line;
    CallerRecord record;
    takeNameAndFrom(drop, record);
    EXPECT_EQ(fixedWidth(c.Recorded, 24), record.Name);
    EXPECT_EQ(fixedWidth(c.Recorded, 19), record.From);
  }
}

// Padding counts converted letters: "Köln" is five bytes in UTF-8 but four in the record, so 15
// blanks follow it.
TEST(CallerText, TheBoardsExampleCaller) {
  DropFile drop;
  drop.DropLines[10] = "Zo\u00eb M\u00fcller";
  drop.DropLines[11] = "K\u00f6ln";
  CallerRecord record;
  takeNameAndFrom(drop, record);
  EXPECT_EQ(fixedWidth("Zo\x89 M\x81ller", 24), record.Name);
  EXPECT_EQ(fixedWidth("K\x94ln", 19), record.From);
}

}  // namespace
}  // namespace mirvando
