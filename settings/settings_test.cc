#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/door_error.h"
#include "text/month_names.h"

namespace mirvando {
namespace {

// Passes when `run` raises a DoorError with the expected number. A normal return has to be failed
// by hand, or a call that raises nothing would pass unnoticed. Other exception types are not
// caught here and reach the test framework.
void expectError(ErrorNumber expected, const std::function<void()>& run) {
  try {
    run();
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(expected, error.number());
  }
}

// A working settings file; each test changes the lines it is about.
class SettingsFile : public ::testing::Test {
 protected:
  // These values derive without a fault, so a failure in a test comes from the lines it changed.
  // Some carry comments and blanks before them, which readSettings has to cut.
  std::vector<std::string> lines = {
      "My BBS\\ The Board   ; name",
      "C:\\BBS\\DOOR.SYS   ; drop file",
      "LASTCALL.TXT",
      "LASTCALL.ANS",
      "10 20",
      "15",
      "1",
      "1",
      "0",
      "Y",
      "2",
      "1",
      "Y",
      "N",
      "2",
      "30",
  };

  // Puts `line_end` after each line, the last included. LastLineWithoutLineEndCounts relies on
  // this when it erases the final two bytes.
  std::string text(const char* line_end = "\r\n") const {
    std::string file;
    for (const std::string& line : lines) {
      file += line + line_end;
    }
    return file;
  }

  // Goes through both stages, so a DoorError can come from readSettings (too few lines) or from
  // deriveSettings (a faulty value).
  Settings derive() const { return deriveSettings(readSettings(text())); }

  // The change stays in `lines`, so calls within one test add up; the framework gives the next
  // test a new fixture with the working lines.
  Settings withLine(int n, const std::string& value) {
    lines[n - 1] = value;
    return derive();
  }

  // Line `n` set to `value` makes the settings fail with `expected`.
  void expectLineFails(int n, const std::string& value, ErrorNumber expected) {
    SCOPED_TRACE("line " + std::to_string(n) + " \"" + value + "\"");
    // The bad value stays behind. A later check of another line in the same test must put this one
    // right first, or its fault may be the one raised.
    lines[n - 1] = value;
    expectError(expected, [&] { derive(); });
  }
};


TEST_F(SettingsFile, CutsCommentsAndTrailingBlanksOnly) {
  lines[1] = "C:\\BBS\\DOOR.SYS   ; the drop file";
  lines[2] = "   LEADING.TXT";
  // The cut leaves a tab and a blank. The blank goes, and trimming stops at the tab, which counts
  // as part of the value.
  lines[3] = "TAB.TXT\t ;x";
  lines[4] = "; only a comment";
  // The cut is at the first ";", so "20;30" goes as a whole and not just the last piece.
  lines[5] = "10;20;30";
  const SettingsLines read = readSettings(text());
  EXPECT_EQ("C:\\BBS\\DOOR.SYS", read[2]);
  EXPECT_EQ("   LEADING.TXT", read[3]);
  EXPECT_EQ("TAB.TXT\t", read[4]);
  EXPECT_EQ("", read[5]);
  EXPECT_EQ("10", read[6]);
  // Index 0 belongs to no settings line and stays empty.
  EXPECT_EQ("", read[0]);
}

TEST_F(SettingsFile, FieldsTakeTheirLines) {
  const Settings s = derive();
  EXPECT_EQ("My BBS\\ The Board", s.BbsNameLine);
  EXPECT_EQ("C:\\BBS\\DOOR.SYS", s.DropFilePath);
  EXPECT_EQ("LASTCALL.TXT", s.PlainListPath);
  EXPECT_EQ("LASTCALL.ANS", s.HistoryPath);
  EXPECT_EQ("10 20", s.ExemptLevelText);
  EXPECT_EQ(15.0f, s.ListLength);
  EXPECT_EQ(1.0f, s.ColumnAChoice);
  EXPECT_EQ(1.0f, s.ColumnBChoice);
  EXPECT_EQ(0.0f, s.AlertCount);
  EXPECT_TRUE(s.FirstCodeWanted);
  EXPECT_EQ(2.0f, s.HeadBreaks);
  EXPECT_EQ(1.0f, s.TitleColourNumber);
  EXPECT_TRUE(s.ShowToCaller);
  EXPECT_FALSE(s.UseLockedSpeed);
  EXPECT_EQ(2.0f, s.BbsTypeNumber);
  EXPECT_EQ("30", s.QuietLevelText);
  EXPECT_EQ(18, s.RowTableSize);
}

TEST_F(SettingsFile, YesOnlyForASingleY) {
  struct Case {
    const char* line;
    bool yes;
  };
  // Comment and trailing blanks are gone before the comparison, so "Y   ; show it" is a yes. A
  // leading blank or a trailing tab survives the trimming and makes the line a no.
  const Case kCases[] = {
      {"Y", true},  {"y", true}, {"Y   ; show it", true}, {" Y", false}, {"Yes", false},
      {"N", false}, {"", false}, {"Y\t", false},          {"YY", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    lines[9] = c.line;
    lines[12] = c.line;
    lines[13] = c.line;
    const Settings s = derive();
    EXPECT_EQ(c.yes, s.FirstCodeWanted);
    EXPECT_EQ(c.yes, s.ShowToCaller);
    EXPECT_EQ(c.yes, s.UseLockedSpeed);
  }
}

TEST_F(SettingsFile, NumericLinesUseTheNumericValue) {
  // A blank inside the digits is skipped, so "1 5" reads as 15; reading stops at the first letter
  // in "15abc", and text without a number gives 0.
  EXPECT_EQ(15.0f, withLine(7, "1 5").ColumnAChoice);
  EXPECT_EQ(15.0f, withLine(7, "15abc").ColumnAChoice);
  EXPECT_EQ(0.0f, withLine(7, "abc").ColumnAChoice);
  EXPECT_EQ(3.0f, withLine(8, "3 ; uploads").ColumnBChoice);
  EXPECT_EQ(-1.0f, withLine(9, "-1").AlertCount);
}

TEST_F(SettingsFile, HeadBreaksAreAtLeastOne) {
  EXPECT_EQ(1.0f, withLine(11, "0").HeadBreaks);
  EXPECT_EQ(1.0f, withLine(11, "-3").HeadBreaks);
  EXPECT_EQ(1.0f, withLine(11, "many").HeadBreaks);
  // Values below 1 are raised to 1, while 2.5 keeps its fraction: there is a lower bound but no
  // rounding.
  EXPECT_EQ(1.0f, withLine(11, "0.5").HeadBreaks);
  EXPECT_EQ(2.5f, withLine(11, "2.5").HeadBreaks);
}

TEST_F(SettingsFile, HeadBreaksBeyondTheLongestHeadFail) {
  // The limit itself is still accepted; 16384 is the first whole number refused.
  EXPECT_EQ(16383.0f, withLine(11, "16383").HeadBreaks);
  for (const char* line : {"16384", "1E30"}) {
    expectLineFails(11, line, ErrorNumber::OutOfStringSpace);
  }
}

TEST_F(SettingsFile, TitleLetterIsPickedFromTheFirstGroupOn) {
  struct Case {
    const char* line;
    const char* letter;
  };
  // The pick starts at position 1 and the number is rounded down, so 2.9 takes position 2, "b". 15
  // runs on into the second letter group, and 19 into the months: 27 - 18 is month 9, "Sept".
  // Anything below 1 picks nothing.
  const Case kCases[] = {
      {"1", "a"},    {"2.9", "b"},   {"14", "n"},   {"15", "a"}, {"18", "d"},
      {"19", "Jan"}, {"27", "Sept"}, {"30", "Dec"}, {"0", ""},   {"0.9", ""},
      {"-5", ""},    {"", ""},       {"x", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line 12 \"") + c.line + "\"");
    EXPECT_EQ(c.letter, withLine(12, c.line).TitleLetter);
  }
}

TEST_F(SettingsFile, BbsTypeAndDisplayCodesArePickedFromTheSecondGroupOn) {
  struct Case {
    const char* line;
    const char* type;
    const char* code1;
    const char* code2;
  };
  // The walk starts at position 15, so 4.5 ends at 15 - 1 + 4 = 18, the letter "d", shown in upper
  // case. From 5 on it reaches the months, which have no display codes; 16 ends at position 30,
  // the last.
  const Case kCases[] = {
      {"1", "A", "\x05\x10", "\x02"}, {"2", "B", "{PB", "{NS"}, {"3", "C", "\x05\x01", "\x0c"},
      {"4.5", "D", " ", "\x02"},      {"5", "JAN", "", ""},     {"13", "SEPT", "", ""},
      {"16", "DEC", "", ""},          {"0", "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line 15 \"") + c.line + "\"");
    const Settings s = withLine(15, c.line);
    EXPECT_EQ(c.type, s.BbsType);
    EXPECT_EQ(c.code1, s.DisplayCode1);
    EXPECT_EQ(c.code2, s.DisplayCode2);
  }
}

TEST_F(SettingsFile, PickPastTheChoiceListFails) {
  // Position 30 is the end of the list, so 31 is the first whole number to fail, and 31.5 rounds
  // down to it.
  for (const char* line : {"31", "31.5", "1E30", "&H7FFF"}) {
    expectLineFails(12, line, ErrorNumber::OutOfData);
  }
  lines[11] = "30";
  for (const char* line : {"17", "1E30"}) {
    expectLineFails(15, line, ErrorNumber::OutOfData);
  }
}

TEST_F(SettingsFile, RowTablesHoldListLengthPlusThreeRoundedHalfToEven) {
  struct Case {
    const char* line;
    int size;
  };
  // Halves go to the even neighbour after 3 is added: 0.5 gives 3.5 and so 4, 1.5 gives 4.5 and
  // also 4, 2.5 gives 5.5 and so 6. A line that is only a comment reads as 0 and gives 3.
  const Case kCases[] = {
      {";", 3},    {"0", 3},  {"15", 18},       {"0.5", 4},         {"1.5", 4}, {"2.5", 6},
      {"-1.5", 2}, {"-2", 1}, {"16380", 16383}, {"16379.5", 16382}, {"abc", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line 6 \"") + c.line + "\"");
    EXPECT_EQ(c.size, withLine(6, c.line).RowTableSize);
  }
}

TEST_F(SettingsFile, RowTablesOutsideOneTo16383Fail) {
  // 16380.5 + 3 is 16383.5, which rounds to the even 16384, one too many. -2.5 + 3 is 0.5, which
  // rounds to 0, one too few.
  for (const char* line : {"16381", "16380.5", "1E30", "-3", "-2.5", "-1E30"}) {
    expectLineFails(6, line, ErrorNumber::SubscriptOutOfRange);
  }
}

TEST_F(SettingsFile, NumberBeyondFloatRangeFails) {
  // The number cannot be held at all, so the fault comes from reading it, before any range check
  // of a line's own.
  lines[8] = "1E40";
  expectError(ErrorNumber::Overflow, [&] { derive(); });
}

TEST_F(SettingsFile, FifteenLinesAreTooFew) {
  lines.pop_back();
  // The error comes from readSettings, before a value is derived; an empty text takes the same
  // path.
  expectError(ErrorNumber::InputPastEndOfFile, [&] { readSettings(text()); });
  expectError(ErrorNumber::InputPastEndOfFile, [] { readSettings(""); });
}

TEST_F(SettingsFile, ShortFileTellsHowManyLinesItHeld) {
  lines.resize(15);
  const SettingsText read = readSettingsText(text());
  EXPECT_EQ(15u, read.LinesRead);
  EXPECT_EQ("2", read.Lines[15]);
  // A line the file does not reach is empty, just like a line left blank, so LinesRead is what
  // tells the two apart.
  EXPECT_EQ("", read.Lines[16]);
  EXPECT_EQ(0u, readSettingsText("").LinesRead);
  try {
    readSettings(text());
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ("Mirvando.cfg holds 15 lines; a run needs 16", error.detail());
  }
}

// A sysop's check sees every faulty line, while a run raises the first one a
// run meets, with the line and its reason as the detail.
TEST_F(SettingsFile, FaultsAreAllCollectedAndTheFirstIsRaised) {
  lines[5] = "16381";  // line 6
  lines[10] = "20000"; // line 11
  lines[11] = "31";    // line 12
  lines[14] = "17";    // line 15
  lines[8] = "1E40";   // line 9
  const SettingsReading reading = readSettingsValues(readSettings(text()));
  struct Expected {
    int Line;
    ErrorNumber Number;
    const char* Detail;
  };
  const Expected expected[] = {
      {9, ErrorNumber::Overflow,
       "Mirvando.cfg line 9 (AlertCount): \"1E40\" is a number too large to hold"},
      {11, ErrorNumber::OutOfStringSpace,
       "Mirvando.cfg line 11 (HeadBreaks): 20000 asks for more than 16383 line ends"},
      {12, ErrorNumber::OutOfData,
       "Mirvando.cfg line 12 (TitleColourNumber): 31 picks past the end of the choice list "
       "(at most 30)"},
      {15, ErrorNumber::OutOfData,
       "Mirvando.cfg line 15 (BbsTypeNumber): 17 picks past the end of the choice list "
       "(at most 16)"},
      {6, ErrorNumber::SubscriptOutOfRange,
       "Mirvando.cfg line 6 (ListLength): 16381 gives row tables of 16384 entries; they hold 1 "
       "to 16383"},
  };
  // An assertion that ends the test, since the loop below would index past `expected` if there
  // were more faults.
  ASSERT_EQ(std::size(expected), reading.Faults.size());
  for (std::size_t i = 0; i < reading.Faults.size(); ++i) {
    SCOPED_TRACE(expected[i].Detail);
    EXPECT_EQ(expected[i].Line, reading.Faults[i].Line);
    EXPECT_EQ(expected[i].Number, reading.Faults[i].Number);
    EXPECT_EQ(expected[i].Detail, reading.Faults[i].detail());
  }
  // The lines that are right keep their values.
  EXPECT_EQ("LASTCALL.ANS", reading.Values.HistoryPath);
  EXPECT_TRUE(reading.Values.ShowToCaller);
  // The failed pick leaves the letter empty, as it was before the step.
  EXPECT_EQ("", reading.Values.TitleLetter);

  try {
    derive();
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::Overflow, error.number());
    EXPECT_EQ(expected[0].Detail, error.detail());
  }
}

TEST_F(SettingsFile, PathHoldingByteZeroIsABadFileName) {
  // Each pass starts again from the working lines, so one fault is expected and not one more per
  // pass.
  const auto good = lines;
  for (int line : {2, 3, 4}) {
    SCOPED_TRACE("line " + std::to_string(line));
    lines = good;
    // The explicit length of 11 keeps the byte 0 and the two characters after it; without it the
    // string would end after "Hist.ans".
    lines[static_cast<std::size_t>(line - 1)] = std::string("Hist.ans\0.x", 11);
    const SettingsReading reading = readSettingsValues(readSettings(text()));
    ASSERT_EQ(1u, reading.Faults.size());
    EXPECT_EQ(line, reading.Faults[0].Line);
    EXPECT_EQ(ErrorNumber::BadFileName, reading.Faults[0].Number);
    EXPECT_EQ("Mirvando.cfg line " + std::to_string(line) + " (" +
                  std::string(settingsFieldName(line)) +
                  "): the name holds byte 0, which no file name can",
              reading.Faults[0].detail());
  }
}

TEST_F(SettingsFile, GoodSettingsHaveNoFaults) {
  const SettingsReading reading = readSettingsValues(readSettings(text()));
  EXPECT_TRUE(reading.Faults.empty());
  EXPECT_EQ(18, reading.Values.RowTableSize);
}

TEST(Settings, EachLineNamesItsField) {
  EXPECT_EQ("BbsName", settingsFieldName(1));
  EXPECT_EQ("DropFilePath", settingsFieldName(2));
  EXPECT_EQ("TitleColourNumber", settingsFieldName(12));
  EXPECT_EQ("QuietLevelText", settingsFieldName(16));
  // Numbers on either side of 1 to 16 give an empty name and raise nothing.
  EXPECT_EQ("", settingsFieldName(0));
  EXPECT_EQ("", settingsFieldName(17));
}

TEST_F(SettingsFile, LinesAfterSixteenAreIgnored) {
  for (int n = 17; n <= 20; ++n) {
    // The reader stops at 16 lines, so extra ones neither fail nor move the earlier ones.
    lines.push_back("extra line " + std::to_string(n));
  }
  const SettingsLines read = readSettings(text());
  EXPECT_EQ("30", read[16]);
  EXPECT_EQ("My BBS\\ The Board", read[1]);
}

TEST_F(SettingsFile, LastLineWithoutLineEndCounts) {
  std::string file = text();
  file.erase(file.size() - 2);
  EXPECT_EQ("30", readSettings(file)[16]);
}

TEST_F(SettingsFile, LineFeedOrCarriageReturnAloneEndsALine) {
  const SettingsLines crlf = readSettings(text("\r\n"));
  EXPECT_EQ(crlf, readSettings(text("\n")));
  EXPECT_EQ(crlf, readSettings(text("\r")));
  EXPECT_EQ("C:\\BBS\\DOOR.SYS", readSettings(text("\n"))[2]);
}

TEST_F(SettingsFile, EndOfFileByteEndsTheFile) {
  // The literal is split after the escape because a hex escape takes in as many hex digits as
  // follow it; the "0" further down would otherwise join it.
  std::string sixteen = text() +
                        "\x1a"
                        "garbage";
  EXPECT_EQ("30", readSettings(sixteen)[16]);

  lines[15] =
      "3\x1a"
      "0";
  EXPECT_EQ("3", readSettings(text())[16]);

  lines[15] = "30";
  lines[9] = "\x1aY";
  std::string cut = text();
  expectError(ErrorNumber::InputPastEndOfFile, [&] { readSettings(cut); });
}

TEST(Settings, PickChoiceWalksFromTheGroupStart) {
  EXPECT_EQ("a", pickChoice(1, 1));
  EXPECT_EQ("a", pickChoice(15, 1));
  EXPECT_EQ("Jan", pickChoice(19, 1));
  EXPECT_EQ("Dec", pickChoice(19, 12));
  EXPECT_EQ("", pickChoice(19, 0));
  // Twelve months follow from position 19, so a count of 13 would end at 31.
  expectError(ErrorNumber::OutOfData, [] { pickChoice(19, 13); });
  // The end of the walk is worked out rather than stepped to, so a huge count fails at once.
  expectError(ErrorNumber::OutOfData, [] { pickChoice(19, 3.0e38f); });
}

TEST(Settings, MonthNamesComeFromTheThirdGroup) {
  const char* const kNames[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(kNames[month - 1], monthName(month));
    // Checks that the third group and monthName agree, since code may take a month from either.
    EXPECT_EQ(kNames[month - 1], pickChoice(19, static_cast<float>(month)));
  }
}

TEST(Settings, BbsNameIsTheTextAfterTheFirstBackslash) {
  struct Case {
    const char* line1;
    const char* name;
  };
  // Everything after the first backslash is kept, later backslashes and leading blanks included,
  // and may be empty. "0" means the default just when it is the whole line: "0\\Zero" gives
  // "Zero".
  const Case kCases[] = {
      {"0", kDefaultBbsName},
      {"My BBS", kDefaultBbsName},
      {"", kDefaultBbsName},
      {"My BBS\\The Board", "The Board"},
      {"x\\   Spaced Out", "   Spaced Out"},
      {"a\\b\\c", "b\\c"},
      {"\\", ""},
      {"0\\Zero", "Zero"},
      {" 0", kDefaultBbsName},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("line 1 \"") + c.line1 + "\"");
    EXPECT_EQ(c.name, bbsNameFrom(c.line1, kDefaultBbsName));
  }
}

}  // namespace
}  // namespace mirvando
