// Recording callers: what the two list files hold after a run.

#include <gtest/gtest.h>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// Runs the door once and makes the checks that hold for every run here, whatever the lists should
// contain. They are EXPECTs, not ASSERTs, so a failed one still returns the result and the calling
// test goes on to compare its files.
RunResult runChecked(DoorHarness& h) {
  RunResult result = h.run();
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0) << describe(result);
  EXPECT_TRUE(result.LocalCookedAfter);
  return result;
}

// No LASTCALL.ANS exists before the run, so there is no older row to take a colour from and the
// caller's row gets the starting colour (1, 35). The modem is attached to show that a quiet run
// sends nothing to it.
TEST(Recording, FirstCallWritesBothListFilesWhole) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  h.attachModem(1);
  RunResult result = runChecked(h);

  EXPECT_EQ(visible(result.Modem), "");
  std::string colour = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  // The lock file beside the colour list is what several nodes take turns on.
  EXPECT_EQ(h.listDir(), (std::vector<std::string>{"DOOR.SYS", "LASTCALL.ANS", "LASTCALL.ANS.lock",
                                                   "LASTCALL.TXT", "Mirvando.cfg"}));

  // Some lines spelt out in full, as a check on the comparison above.
  std::vector<std::string> plain = fileLines(h.readFile("LASTCALL.TXT").value_or(""));
  // The lines below are read by index up to 9, so a shorter file has to end the test here.
  ASSERT_EQ(plain.size(), 10u);
  EXPECT_EQ(plain[0], "\x02\f");
  EXPECT_EQ(plain[1], "");
  // The title fills the 73 places between the slashes: 10 blanks, 52 characters of text and 11
  // blanks. The odd blank goes to the right.
  EXPECT_EQ(plain[2], " /" + repeat(' ', 10) +
                          "These are the last 1 Callers to visit  Night Owl BBS" +
                          repeat(' ', 11) + "\\");
  EXPECT_EQ(plain[4],
            "\xBA CallerName                Calling From         Date     Time   Baud  Node \xBA");
  EXPECT_EQ(plain[6],
            "\xBA Ada Lovelace            \xB3 London, UK         \xB3 Dec.23\xB3  1:45p\xB3"
            " 38.4\xB3   1  \xBA");
  EXPECT_EQ(plain[9], "");
  std::vector<std::string> lines = fileLines(colour);
  ASSERT_EQ(lines.size(), 10u);
  // The cursor position is saved before the display code and restored after it, so the blanks that
  // follow cover whatever the code left on the screen.
  EXPECT_EQ(lines[0], "\x1b[2J\x1b[s\x02\x1b[u           ");
  EXPECT_EQ(lines[2], "\x1b[1;36;40m /" + repeat(' ', 10) +
                          "These are the last 1 Callers to visit  Night Owl BBS" +
                          repeat(' ', 11) + "\x1b[1;36;40m\\\x1b[0m");
  EXPECT_EQ(lines[4],
            "\xBA \x1b[30;47m" "CallerName                Calling From         Date     Time   "
            "Baud  Node\x1b[0;40m \x1b[0;36m\xBA");
  EXPECT_EQ(lines[6],
            "\xBA \x1b[1;35m" "Ada Lovelace            \xB3 London, UK         \xB3 Dec.23\xB3"
            "  1:45p\xB3 38.4\xB3   1  \x1b[0;36m\xBA");
  EXPECT_EQ(lines[7], "\xC8" + repeat('\xCD', 75) + "\xBC\x1b[0m");
}

// Both runs share one folder, so the second reads the list the first one wrote. Only DOOR.SYS is
// replaced in between. The older row must come back unchanged below the new one, and its colour 35
// leads to 36.
TEST(Recording, SecondCallGoesOnTopInTheNextColour) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  runChecked(h);
  DropFileText grace = defaultDropFile();
  grace.line(10) = "Grace Hopper";
  grace.line(11) = "Arlington, VA";
  grace.line(2) = "9600";
  grace.line(4) = "2";
  h.writeFile("DOOR.SYS", grace.text());
  runChecked(h);

  Row ada{rowColour(1, 35), adaBody()};
  Row hopper{rowColour(1, 36),
             rowBody("Grace Hopper", "Arlington, VA", " Dec.23", " 1:45p", " 9600", "  2 ")};
  expectListFiles(h, defaultScreen({hopper, ada}));
}

// The new row's colour follows from the newest old row alone. The row below it has colour (0, 33),
// which would lead to (0, 34); no case expects that, so a run that looked at the wrong row would
// fail.
TEST(Recording, NewRowTakesTheNextColourOfTheCycle) {
  const Row older{rowColour(0, 33), rowBody("Older Caller", "Elsewhere", " Nov. 2", "10:00a",
                                            " 2400", " 12 ")};
  struct Case {
    const char* Name;
    std::vector<Row> Old;
    std::string NewColour;
  };
  auto newest = [](std::string colour) {
    return Row{std::move(colour),
               rowBody("Newest Old", "Somewhere", " Dec.22", "11:11p", "  300", "123 ")};
  };
  // Colour numbers run from 31 to 37, then start at 31 again with the intensity flipped: (1, 37)
  // gives (0, 31), and (0, 37) gives (1, 31). A number below 30 keeps its intensity and starts at
  // 31. A list that exists but has no rows gives (0, 31), unlike a missing list, which gives (1,
  // 35).
  const Case cases[] = {
      {"after (1, 34)", {newest(rowColour(1, 34)), older}, rowColour(1, 35)},
      {"after (1, 36)", {newest(rowColour(1, 36)), older}, rowColour(1, 37)},
      {"after (1, 37) the intensity flips", {newest(rowColour(1, 37)), older}, rowColour(0, 31)},
      {"after (0, 37) it flips back", {newest(rowColour(0, 37)), older}, rowColour(1, 31)},
      {"after (0, 31)", {newest(rowColour(0, 31))}, rowColour(0, 32)},
      {"colour number below 30", {newest(kEsc + "[1;05m"), older}, rowColour(1, 31)},
      {"a list without rows", {}, rowColour(0, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    setUpDoor(h, quietDisplayConfig(), defaultDropFile());
    h.writeFile("LASTCALL.ANS", historyFile(c.Old));
    runChecked(h);
    std::vector<Row> rows = {Row{c.NewColour, adaBody()}};
    rows.insert(rows.end(), c.Old.begin(), c.Old.end());
    expectListFiles(h, defaultScreen(rows));
  }
}

// The list length counts the new row as well, so a length of n keeps at most n - 1 old rows, and
// the oldest are the ones dropped.
TEST(Recording, ListLengthBoundsTheRowsKept) {
  struct Case {
    const char* ListLength;
    int OldRows;
    int Kept;
  };
  // Length 5 with 7 old rows keeps 4, and length 1 keeps none. The cases with 14, 15 and 20 old
  // rows lie just below, at and beyond the length of 15: each ends with 14 kept rows and the new
  // one.
  const Case cases[] = {
      {"5", 7, 4}, {"1", 3, 0}, {"3", 2, 2}, {"15", 14, 14}, {"15", 15, 14}, {"15", 20, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ListLength ") + c.ListLength + ", old rows " +
                 std::to_string(c.OldRows));
    DoorHarness h;
    ConfigFile config = quietDisplayConfig();
    config.line(6) = c.ListLength;
    setUpDoor(h, config, defaultDropFile());
    std::vector<Row> old = sampleRows(c.OldRows);
    h.writeFile("LASTCALL.ANS", historyFile(old));
    runChecked(h);
    // The seed is the newest row kept; with none kept the list starts over.
    std::vector<Row> rows = {Row{c.Kept > 0 ? rowColour(1, 34) : rowColour(0, 31), adaBody()}};
    // The old rows are newest first, so the kept ones are the first c.Kept of them; with 0 the
    // range is empty and the new row stands alone.
    rows.insert(rows.end(), old.begin(), old.begin() + c.Kept);
    expectListFiles(h, defaultScreen(rows));
  }
}

// Rows count from the separator on and end at the bottom border. Blank lines among them, text
// before a row's frame byte and text after its end are dropped, and the head and foot are written
// anew from the settings.
TEST(Recording, UntidyHistoryIsTidiedWhenWrittenBack) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  Row first{rowColour(0, 36), rowBody("First Row", "Alpha", " Dec.20", " 9:00a", " 2400", "  3 ")};
  Row second{rowColour(1, 31), rowBody("Second Row", "Beta", " Dec.19", "10:30p", " 14.4", " 10 ")};
  // The date column is seven wide and starts with two blanks here, the one form among these rows
  // that is changed on the way through.
  Row third{rowColour(0, 32), rowBody("Third Row", "Gamma", "  Dec.5", " 1:05p", " 9600", "  4 ")};
  Row fourth{rowColour(1, 33),
             rowBody("Fourth Row", "Delta", " Nov.30", "12:00a", "  300", "  5 ")};
  std::string separator = kFrameColour + kTeeLeft + repeat(kSingleHorizontal, 75) + kFrameColour +
                          kTeeRight;
  h.writeFile("LASTCALL.ANS", "whatever came first\r\n\r\nsecond line of the head\r\n" +
                                  separator + "\r\n" + colourRowLine(first) + "\r\n" + "\r\n" +
                                  "text before the frame>" + colourRowLine(second) + "\r\n" +
                                  colourRowLine(third) + "\r\n" + colourRowLine(fourth) +
                                  " and more after the row\r\n" + kBottomLeft +
                                  repeat(kDoubleHorizontal, 75) + kBottomRight + kReset +
                                  "\r\nsome credit\r\n\r\n");
  runChecked(h);

  // A date column that starts with two blanks moves one place to the left.
  Row third_mended{third.Colour, third.Body.substr(0, 46) + " Dec.5" + kSingleVertical + "  " +
                                     third.Body.substr(55)};
  // The mended row keeps its length: bytes 46 to 54 were seven of date, the separator and a blank,
  // and become six of date, the separator and two blanks. From byte 55 on nothing moves. The new
  // colour (0, 37) follows the first row's (0, 36).
  expectListFiles(h, defaultScreen({Row{rowColour(0, 37), adaBody()}, first, second,
                                    third_mended, fourth}));
}

// A line among the rows that has no frame byte ends the reading. The two rows before it are kept,
// and the new row takes the colour of a first call, (1, 35), where the newest old row would have
// led to (1, 34).
TEST(Recording, RowLineWithoutFrameStartsTheListOverWithRowsReadBeforeIt) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  std::vector<Row> old = sampleRows(3);
  std::string history = historyFile(old);
  // Spoil the third row: no frame byte left in it.
  std::string third = colourRowLine(old[2]);
  std::string spoilt = third;
  // Both frame bytes of the row have to go, since one that is left would still mark where a row
  // starts. The single lines between the columns stay as they are.
  for (char& c : spoilt) {
    if (c == kDoubleVertical) {
      c = '|';
    }
  }
  // The spoilt line is as long as the one it replaces, so the rest of the history keeps its place.
  // If the row were not found, replace would throw and the test would fail rather than run on a
  // sound list.
  history.replace(history.find(third), third.size(), spoilt);
  h.writeFile("LASTCALL.ANS", history);
  runChecked(h);
  // The recovery restarts the colours at the brand-new seed; the faulty row is
  // not written.
  expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}, old[0], old[1]}));
}

TEST(Recording, LineEndsOfTheInputFilesDoNotMatter) {
  struct Case {
    const char* Name;
    const char* Settings;
    const char* DropFile;
    const char* History;
    bool ExtraSettingsLines;
  };
  // Most cases change the line ends of one file at a time, so that a failure points to the file
  // that was misread. The expected output is the same in all of them, because the door writes its
  // own line ends whatever it read.
  const Case cases[] = {
      {"CR LF everywhere", "\r\n", "\r\n", "\r\n", false},
      {"settings with LF", "\n", "\r\n", "\r\n", false},
      {"drop file with LF", "\r\n", "\n", "\r\n", false},
      {"history with LF", "\r\n", "\r\n", "\n", false},
      {"LF everywhere", "\n", "\n", "\n", false},
      // In the drop file a CR alone is part of the line (it may be in a name).
      {"CR alone everywhere but the drop file", "\r", "\r\n", "\r", false},
      {"settings with lines after the sixteenth", "\r\n", "\r\n", "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    // The settings are the first sixteen lines; the extra ones, a blank line among them, must have
    // no effect.
    h.writeFile("Mirvando.cfg", quietDisplayConfig().text(c.Settings) +
                                    (c.ExtraSettingsLines ? "line 17\r\n0\r\n\r\nlast\r\n" : ""));
    h.writeFile("DOOR.SYS", defaultDropFile().text(c.DropFile));
    std::vector<Row> old = sampleRows(2);
    std::string history;
    // The history is taken apart and joined again with the line end of the case, which leaves the
    // content of each line alone.
    for (const std::string& line : fileLines(historyFile(old))) {
      history += line + c.History;
    }
    h.writeFile("LASTCALL.ANS", history);
    runChecked(h);
    expectListFiles(h, defaultScreen({Row{rowColour(1, 34), adaBody()}, old[0], old[1]}));
  }
}

// An exempt caller is neither shown the list nor recorded, and this wins over the quiet list when
// a level is on both.
TEST(Recording, ExemptCallerLeavesEverythingUntouched) {
  struct Case {
    const char* Name;
    const char* ExemptLevels;
    const char* QuietLevels;
    const char* Level;
  };
  // Levels on a list are parted by any run of blanks, also at its ends. Level 0 counts as exempt
  // with an empty list, and so does an empty level line, although the list then holds only 255.
  const Case cases[] = {
      {"level on the exempt list", "  10   255 ", "20", "255"},
      {"level 0 and an empty exempt list", "", "20", "0"},
      {"empty level line", "255", "20", ""},
      {"level on both lists", "30", "30", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(5) = c.ExemptLevels;
    config.line(16) = c.QuietLevels;
    DropFileText drop = defaultDropFile();
    drop.line(1) = "COM1:";
    drop.line(15) = c.Level;
    setUpDoor(h, config, drop);
    h.attachModem(1);
    // Neither text is a list the door would write, so any rewriting shows up as a difference.
    h.writeFile("LASTCALL.ANS", "old colour list\r\n");
    h.writeFile("LASTCALL.TXT", "old plain list\r\n");
    RunResult result = runChecked(h);
    EXPECT_EQ(visible(result.Modem), "");
    // The fallback text tells a deleted file from one that was left alone.
    EXPECT_EQ(h.readFile("LASTCALL.ANS").value_or("missing"), "old colour list\r\n");
    EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "old plain list\r\n");
    EXPECT_FALSE(h.exists("Mirvando.Err"));
  }
}

TEST(Recording, CallerNotShownTheListIsStillRecorded) {
  struct Case {
    const char* Name;
    const char* ShowLine;
    const char* Level;
  };
  // Only a lone Y on the show line lets the list be shown: "Yes" and " Y" both count as no. The
  // first case has the Y and is held back by the caller's level instead.
  const Case cases[] = {
      {"quiet level", "Y", "20"},
      {"list not to be shown", "N", "30"},
      {"show line Yes", "Yes", "30"},
      {"show line with a blank in front", " Y", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(13) = c.ShowLine;
    DropFileText drop = defaultDropFile();
    drop.line(1) = "COM1:";
    drop.line(15) = c.Level;
    setUpDoor(h, config, drop);
    h.attachModem(1);
    // The caller is remote and the modem attached, so a list shown by mistake would turn up in
    // result.Modem.
    RunResult result = runChecked(h);
    EXPECT_EQ(visible(result.Modem), "");
    expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  }
}

TEST(Recording, VisitDateAndTimeComeFromTheClock) {
  struct Case {
    const char* Clock;
    const char* Date;
    const char* Time;
  };
  // The date is seven wide and the time six. Hours run from 12 to 11 with a or p, so 00:05 is
  // 12:05a and 12:59 is 12:59p. Days and hours of one digit get a blank in front, and "Sept."
  // takes the place of the blank that leads the other months.
  const Case cases[] = {
      {"2026-09-01 00:05:00", "Sept. 1", "12:05a"}, {"2026-01-05 09:05:00", " Jan. 5", " 9:05a"},
      {"2026-12-31 12:00:00", " Dec.31", "12:00p"}, {"2026-02-28 12:59:00", " Feb.28", "12:59p"},
      {"2026-10-10 00:00:00", " Oct.10", "12:00a"}, {"2026-05-19 23:07:00", " May.19", "11:07p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Clock);
    DoorHarness h;
    setUpDoor(h, quietDisplayConfig(), defaultDropFile());
    h.setClock(c.Clock);
    runChecked(h);
    expectListFiles(h, defaultScreen({Row{rowColour(1, 35),
                                          rowBody("Ada Lovelace", "London, UK", c.Date, c.Time,
                                                  " 38.4", "  1 ")}}));
  }
}

// Column A is five wide and column B four. The same number means different things in the two
// settings: downloads are 3 in A but 4 in B, and uploads are 4 in A but 3 in B.
TEST(Recording, ColumnChoicesPickColumnsAndLabels) {
  struct Case {
    const char* Name;
    const char* ChoiceA;
    const char* ChoiceB;
    const char* Speed;
    const char* Node;
    const char* LabelA;
    const char* LabelB;
    const char* ColumnA;
    const char* ColumnB;
  };
  // Speeds of up to four digits show as they are, while 115200 is cut to 11.5 to fit. A locked
  // speed changes the column's text but keeps the label Baud, and an empty speed leaves the column
  // blank.
  const Case cases[] = {
      {"speed 2400", "1", "1", "2400", "1", "Baud", "Node", " 2400", "  1 "},
      {"speed 300", "1", "1", "300", "12", "Baud", "Node", " 300 ", " 12 "},
      {"speed 115200", "1", "1", "115200", "123", "Baud", "Node", " 11.5", "123 "},
      {"empty speed", "0", "1", "", "1", "Baud", "Node", "     ", "  1 "},
      {"locked speed", "2", "1", "2400", "1", "Baud", "Node", "Lockd", "  1 "},
      {"downloads and level", "3", "2", "2400", "1", "D/ls", "Levl", "  17 ", " 30 "},
      {"uploads twice", "4", "3", "2400", "1", "U/ls", "U/ls", "  3  ", "  3 "},
      {"downloads in column B", "1", "4", "2400", "1", "Baud", "D/ls", " 2400", " 17 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = quietDisplayConfig();
    config.line(7) = c.ChoiceA;
    config.line(8) = c.ChoiceB;
    DropFileText drop = defaultDropFile();
    drop.line(2) = c.Speed;
    drop.line(4) = c.Node;
    setUpDoor(h, config, drop);
    runChecked(h);
    ListScreen screen = defaultScreen({Row{
        rowColour(1, 35),
        rowBody("Ada Lovelace", "London, UK", " Dec.23", " 1:45p", c.ColumnA, c.ColumnB)}});
    screen.LabelA = c.LabelA;
    screen.LabelB = c.LabelB;
    expectListFiles(h, screen);
  }
}

TEST(Recording, TitleLineFitsTheFrame) {
  struct Case {
    const char* Name;
    std::string NameLine;
    std::string BbsName;
    int Before;  // blanks between "/" and the title text
    int After;   // blanks between the title text and "\"
    const char* TitleColourNumber;
    std::string LetterColour;
  };
  const std::string default_name = "[+-------+---------+--------+]";
  // The text before the name takes 39 characters, so a name of 11 makes 50 and leaves 23 of the 73
  // places, split 11 and 12. At 70 the odd blank goes to the left instead, 2 and 1. From 71 on
  // there is one blank on each side and no letter colour, whatever its number, and from 72 on the
  // line grows past the frame.
  const Case cases[] = {
      {"50 characters", "BBS\\Moonbase II", "Moonbase II", 11, 12, "1", "\x1b[1;37;40m"},
      {"51 characters", "BBS\\Moonbase III", "Moonbase III", 11, 11, "13", "\x1b[0;31;40m"},
      {"name kept from the settings line", "0", default_name, 2, 2, "8", "\x1b[1;31;40m"},
      {"line without a backslash", "Moonbase", default_name, 2, 2, "15", "\x1b[1;37;40m"},
      {"70 characters", "X\\" + repeat('N', 31), repeat('N', 31), 2, 1, "5", "\x1b[1;36;40m"},
      {"71 characters", "X\\" + repeat('N', 32), repeat('N', 32), 1, 1, "14", ""},
      {"72 characters", "X\\" + repeat('N', 33), repeat('N', 33), 1, 1, "0", ""},
      {"80 characters", "X\\" + repeat('N', 41), repeat('N', 41), 1, 1, "19", ""},
      {"empty name", "BBS\\", "", 17, 17, "2", "\x1b[1;33;40m"},
      {"leading blanks kept", "BBS\\   Spaced", "   Spaced", 12, 13, "9", "\x1b[0;33;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = quietDisplayConfig();
    config.line(1) = c.NameLine;
    config.line(12) = c.TitleColourNumber;
    setUpDoor(h, config, defaultDropFile());
    runChecked(h);
    ListScreen screen = defaultScreen({Row{rowColour(1, 35), adaBody()}});
    screen.BbsName = c.BbsName;
    screen.LetterColour = c.LetterColour;
    expectListFiles(h, screen);
    std::vector<std::string> plain = fileLines(h.readFile("LASTCALL.TXT").value_or(""));
    ASSERT_GT(plain.size(), 2u);
    // The blanks are spelt out from the case's own counts, so the centring is checked apart from
    // the shared comparison above.
    EXPECT_EQ(plain[2], " /" + repeat(' ', static_cast<std::size_t>(c.Before)) +
                            "These are the last 1 Callers to visit  " + c.BbsName +
                            repeat(' ', static_cast<std::size_t>(c.After)) + "\\");
  }
}

TEST(Recording, HeadOfTheListFollowsTheSettings) {
  struct Case {
    const char* Name;
    const char* FirstCode;   // settings line 10
    const char* HeadBreaks;  // settings line 11
    const char* BbsType;     // settings line 15
    int LineEnds;
    std::string DisplayCode;
  };
  // The number of line ends is never below 1: 0, -3 and text all give 1, and 2.5 is cut to 2. For
  // the first code y is as good as Y, but "Yes" picks the second. Types outside 1 to 4 have no
  // display code at all.
  const Case cases[] = {
      {"one line end", "N", "1", "4", 1, "\x02"},
      {"no line ends asked for", "N", "0", "4", 1, "\x02"},
      {"negative line ends", "N", "-3", "4", 1, "\x02"},
      {"text for line ends", "N", "many", "4", 1, "\x02"},
      {"a fraction of line ends", "N", "2.5", "4", 2, "\x02"},
      {"four line ends", "N", "4", "4", 4, "\x02"},
      {"type A, first code", "Y", "2", "1", 2, "\x05\x10"},
      {"type A, second code", "N", "2", "1", 2, "\x02"},
      {"type B, first code", "y", "2", "2", 2, "{PB"},
      {"type B, second code", "N", "2", "2", 2, "{NS"},
      {"type C, first code", "Y", "2", "3", 2, "\x05\x01"},
      {"type C, second code", "Yes", "2", "3", 2, "\f"},
      {"type D, first code", "Y", "2", "4", 2, " "},
      {"a month name for the type", "Y", "2", "5", 2, ""},
      {"no type", "N", "2", "0", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = quietDisplayConfig();
    config.line(10) = c.FirstCode;
    config.line(11) = c.HeadBreaks;
    config.line(15) = c.BbsType;
    setUpDoor(h, config, defaultDropFile());
    runChecked(h);
    ListScreen screen = defaultScreen({Row{rowColour(1, 35), adaBody()}});
    screen.HeadBreaks = c.LineEnds;
    screen.DisplayCode = c.DisplayCode;
    expectListFiles(h, screen);
  }
}

TEST(Recording, CountOfAThousandShowsInFull) {
  DoorHarness h;
  ConfigFile config = quietDisplayConfig();
  // The length is above the 1000 rows that result, so no old row is dropped and the count in the
  // title reaches four digits.
  config.line(6) = "1200";
  setUpDoor(h, config, defaultDropFile());
  std::vector<Row> old = sampleRows(999);
  h.writeFile("LASTCALL.ANS", historyFile(old));
  runChecked(h);
  std::vector<Row> rows = {Row{rowColour(1, 34), adaBody()}};
  rows.insert(rows.end(), old.begin(), old.end());
  expectListFiles(h, defaultScreen(rows));
  std::vector<std::string> plain = fileLines(h.readFile("LASTCALL.TXT").value_or(""));
  ASSERT_GT(plain.size(), 2u);
  // The count has no blank or separator in it. The text is now 55 characters long, which leaves 18
  // of the 73 places, nine on each side.
  EXPECT_EQ(plain[2], " / " + repeat(' ', 8) +
                          "These are the last 1000 Callers to visit  Night Owl BBS" +
                          repeat(' ', 8) + " \\");
}

}  // namespace
}  // namespace mirvando::e2e
