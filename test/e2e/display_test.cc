// Showing the list: the bytes on the modem line and on the sysop's screen.

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// Callers pass kClearLocal with the number of screen clears they expect in a row; a count of zero
// or less gives an empty string.
std::string repeatText(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += text;
  }
  return out;
}

// Code page 437 bytes 128 to 255 as UTF-8; everything below 128 as it is.
std::string upperHalfAsUtf8(const std::string& bytes) {
  iconv_t convert = iconv_open("UTF-8", "CP437");
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
  std::string out;
  for (char c : bytes) {
    // Where char is signed, 0xC4 is a negative number and would pass as below 128 without the
    // cast.
    if (static_cast<unsigned char>(c) < 128) {
      out += c;
      continue;
    }
    char in_byte = c;
    char glyph[8];
    // iconv moves the pointers and counts it is given, so it gets copies that start afresh for
    // each byte.
    char* in = &in_byte;
    char* to = glyph;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof glyph;
    iconv(convert, &in, &in_left, &to, &out_left);
    out.append(glyph, static_cast<std::size_t>(to - glyph));
  }
  iconv_close(convert);
  return out;
}

// Binary mode keeps the file's line ends byte for byte. A file that cannot be opened reads as an
// empty string.
std::string readExample(const std::string& name) {
  std::ifstream in(std::string(MIRVANDO_EXAMPLES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// These are EXPECT checks, so a bad ending is recorded and the test still goes on to compare the
// streams, which often show what went wrong.
void expectCleanEnd(const RunResult& result) {
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0) << describe(result);
  EXPECT_TRUE(result.LocalCookedAfter);
}

// The tables below fill this by position. A new field belongs at the end with a default value, or
// the existing rows would shift into the wrong fields.
struct GraphicsCall {
  const char* Name;
  const char* PortWord;
  int Port;
  // Empty when the port needs no definition file; checkGraphicsCall then writes none.
  const char* DefinitionFile;
  const char* Definition;
  bool AsDescriptor;
  const char* LocalScreen;  // MIRVANDO_LOCAL, or null to leave it unset
  bool Mirrored;            // whether the sysop's screen shows the list
  // Drop-file lines are numbered from 1, so 0 is free to mean that nothing is changed.
  int ChangedLine = 0;      // a drop-file line changed from the usual caller
  const char* ChangedTo = "";
  bool LockedSpeed = false;
};

// A remote GR caller is shown the colour list, answers the end-of-list
// prompt, and gets the closing texts.
void checkGraphicsCall(const GraphicsCall& c) {
  SCOPED_TRACE(c.Name);
  DoorHarness h;
  DropFileText drop = remoteCaller(c.PortWord, "GR");
  if (c.ChangedLine != 0) {
    drop.line(c.ChangedLine) = c.ChangedTo;
  }
  ConfigFile config = defaultConfig();
  if (c.LockedSpeed) {
    config.line(14) = "y";
    drop.line(5) = " 19200";
  }
  setUpDoor(h, config, drop);
  if (*c.DefinitionFile != '\0') {
    h.writeFile(c.DefinitionFile, c.Definition);
  }
  if (c.AsDescriptor) {
    h.attachModemAsDescriptor(c.Port, 5);
  } else {
    h.attachModem(c.Port);
  }
  if (c.LocalScreen != nullptr) {
    h.setEnv("MIRVANDO_LOCAL", c.LocalScreen);
  }
  // The reply has to be registered before run(), because the door waits at the end-of-list prompt
  // until a key arrives.
  h.answer(Stream::Modem, kEndPrompt, "x");
  RunResult result = h.run();
  expectCleanEnd(result);

  std::string body = c.ChangedLine == 2 ? rowBody("Ada Lovelace", "London, UK", " Dec.23",
                                                  " 1:45p", " 99.9", "  1 ")
                                        : adaBody();
  // The file on disk is checked first and its text then goes into the plan, so the stream
  // comparison below tests how the list is shown and not how it was written.
  std::string colour = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), body}}));
  ShowPlan plan;
  plan.File = colour;
  ShowStreams show = expectedShow(plan);
  // Carrier test of the colour pass, the showing, the carrier test of the
  // plain pass, the closing texts.
  EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + "\r" + kClosingTexts));
  // Four clears frame a mirrored colour showing, two before and two after. Without a sysop screen
  // not even a clear may appear, so the expected stream is empty.
  EXPECT_EQ(visible(result.Local),
            visible(c.Mirrored ? repeatText(kClearLocal, 2) + show.Local +
                                     repeatText(kClearLocal, 2)
                               : ""));
  // A missing error file and an empty one both pass here.
  EXPECT_EQ(visible(h.readFile("Mirvando.Err").value_or("")), "");
}

TEST(Display, GraphicsCallerGetsTheColourListOnTheModem) {
  // The COM3 and COM4 rows give their addresses in different notations and line layouts but expect
  // the same bytes as COM1. In the last row, 20 and "7E" replace the graphics word, and the caller
  // still counts as a colour caller.
  const GraphicsCall cases[] = {
      {"COM1", "COM1:", 1, "", "", false, nullptr, true},
      {"COM2", "COM2:", 2, "", "", false, nullptr, true},
      {"COM3 with decimal addresses", "COM3:", 3, "Com3.Def", "1004\r\n1006\r\n", false, nullptr,
       true},
      {"COM4 with hexadecimal addresses", "COM4:", 4, "Com4.Def", "&H2EC,&H2EE\r\n", false,
       nullptr, true},
      // A line handed over by the BBS has no sysop screen unless one is named.
      {"COM1 handed over as a descriptor", "COM1:", 1, "", "", true, nullptr, false},
      {"descriptor with the sysop screen named", "COM1:", 1, "", "", true, "/dev/tty", true},
      {"sysop screen switched off", "COM1:", 1, "", "", false, "none", false},
      {"graphics word 7E", "COM1:", 1, "", "", false, nullptr, true, 20, "7E"},
  };
  for (const GraphicsCall& c : cases) {
    checkGraphicsCall(c);
  }
}

// Both passes open the line with the drop file's data format, so the second
// opening must work as well as the first.
TEST(Display, LineSettingsFromTheDropFileServeBothPasses) {
  const GraphicsCall cases[] = {
      {"eight data bits", "COM1:", 1, "", "", false, nullptr, true, 3, "8"},
      {"seven data bits", "COM1:", 1, "", "", false, nullptr, true, 3, "7"},
      {"no data format: the port's defaults", "COM1:", 1, "", "", false, nullptr, true, 3, ""},
      {"locked speed used in place of a bad one", "COM1:", 1, "", "", false, nullptr, true, 2,
       "99999", true},
  };
  for (const GraphicsCall& c : cases) {
    checkGraphicsCall(c);
  }
}

TEST(Display, PlainCallerGetsThePlainListOnTheModem) {
  struct Case {
    const char* BbsType;
    const char* FirstCode;
    // The two codes that go with this BBS type. Both go into the show plan, but the list file
    // carries just one of them, picked by FirstCodeWanted.
    std::string DisplayCode1;
    std::string DisplayCode2;
    bool FirstCodeWanted;
  };
  // The first-code answer is given in both cases, "N" and "n", with the same outcome. Type 0 has
  // empty codes, which leaves the display code on the plain list's first line empty too.
  const Case cases[] = {
      {"4", "N", " ", "\x02", false},
      {"2", "Y", "{PB", "{NS", true},
      {"3", "n", "\x05\x01", "\f", false},
      {"0", "Y", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("BBS type ") + c.BbsType + ", first code " + c.FirstCode);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(15) = c.BbsType;
    config.line(10) = c.FirstCode;
    setUpDoor(h, config, remoteCaller("COM1:", "NG"));
    h.attachModem(1);
    h.answer(Stream::Modem, kEndPrompt, " ");
    RunResult result = h.run();
    expectCleanEnd(result);

    ListScreen screen = defaultScreen({Row{rowColour(1, 35), adaBody()}});
    // Has to be set before expectListFiles, which builds the expected plain list from this screen.
    screen.DisplayCode = c.FirstCodeWanted ? c.DisplayCode1 : c.DisplayCode2;
    expectListFiles(h, screen);
    ShowPlan plan;
    // A plain caller is shown the text file, so the plan takes that one and the colour text
    // returned above is not used. If the file is missing, expectListFiles has already recorded the
    // failure.
    plan.File = h.readFile("LASTCALL.TXT").value_or("");
    plan.ColourPass = false;
    plan.Graphics = "NG";
    plan.DisplayCode1 = c.DisplayCode1;
    plan.DisplayCode2 = c.DisplayCode2;
    ShowStreams show = expectedShow(plan);
    // Both carrier tests come before the list, since the colour pass shows nothing to an NG
    // caller. The sysop's screen shifts in the same way: three clears before the list and one
    // after, where a colour caller has two and two.
    EXPECT_EQ(visible(result.Modem), visible("\r\r" + show.Modem + kClosingTexts));
    EXPECT_EQ(visible(result.Local),
              visible(repeatText(kClearLocal, 3) + show.Local + kClearLocal));
    // The plain list's first line (display code, form feed) clears the
    // sysop's screen in place of being shown.
    EXPECT_EQ(visible(show.Local.substr(0, 2 + kClearLocal.size())),
              visible("\r\n" + kClearLocal));
  }
}

// The graphics word must match exactly: lower case or a trailing blank is enough to show no list.
// No key is registered, because no prompt is expected, yet both list files are still written in
// full.
TEST(Display, OtherGraphicsWordsShowNothing) {
  for (const char* graphics : {"gr", "GR ", "ng", ""}) {
    SCOPED_TRACE(std::string("graphics word '") + graphics + "'");
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller("COM1:", graphics));
    h.attachModem(1);
    RunResult result = h.run();
    expectCleanEnd(result);
    // The port is opened in both passes, and the closing texts still go out.
    EXPECT_EQ(visible(result.Modem), visible("\r\r" + kClosingTexts));
    expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  }
}

TEST(Display, MorePromptAfterLine29ThenEvery21Lines) {
  struct Case {
    const char* Graphics;
    int OldRows;
    std::size_t FileLines;
    std::string MoreKeys;  // one per MORE prompt
  };
  // The lengths sit on both sides of each limit: 28, 29 and 30 around the first prompt, 50 and 51
  // around the second. The keys differ on purpose, as letters, Return and Escape all have to
  // continue the list.
  const Case cases[] = {
      {"GR", 18, 28, ""},       // no MORE prompt
      {"GR", 19, 29, "c"},      // one after the last line, then the end
      {"GR", 20, 30, "c"},      // one after line 29, then the end after line 30
      {"GR", 40, 50, "c\r"},    // the list ends exactly at the second one
      {"NG", 40, 50, "x\x1b"},
      {"GR", 41, 51, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Graphics) + ", " + std::to_string(c.FileLines) + " lines");
    bool colour_pass = std::string(c.Graphics) == "GR";
    DoorHarness h;
    LongList list(c.OldRows);
    setUpDoor(h, list.Config, remoteCaller("COM1:", c.Graphics));
    // The door reads its earlier callers back from the colour list, so the history is planted
    // there, for plain callers too.
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    h.attachModem(1);
    for (char key : c.MoreKeys) {
      h.answer(Stream::Modem, kMorePrompt, std::string(1, key));
    }
    h.answer(Stream::Modem, kEndPrompt, "x");
    RunResult result = h.run();
    expectCleanEnd(result);

    ListScreen screen = defaultScreen(list.rowsAfter());
    std::string colour = expectListFiles(h, screen);
    ShowPlan plan;
    plan.File = colour_pass ? colour : h.readFile("LASTCALL.TXT").value_or("");
    // Fatal, unlike the other checks: with another number of lines the prompts would fall
    // elsewhere, and the comparisons below would fail for a reason that is hard to read.
    ASSERT_EQ(fileLines(plan.File).size(), c.FileLines);
    plan.ColourPass = colour_pass;
    plan.Graphics = c.Graphics;
    plan.MoreKeys = c.MoreKeys;
    ShowStreams show = expectedShow(plan);
    if (colour_pass) {
      EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + "\r" + kClosingTexts));
      EXPECT_EQ(visible(result.Local), visible(repeatText(kClearLocal, 2) + show.Local +
                                               repeatText(kClearLocal, 2)));
    } else {
      EXPECT_EQ(visible(result.Modem), visible("\r\r" + show.Modem + kClosingTexts));
      EXPECT_EQ(visible(result.Local),
                visible(repeatText(kClearLocal, 3) + show.Local + kClearLocal));
    }
  }
}

// The caller's keys are only given once the prompt stands on the sysop's
// screen, so a mirror held back until the caller answers never ends.
TEST(Display, SysopSeesEachPromptWhileTheCallerDecides) {
  DoorHarness h;
  LongList list(20);
  setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  h.attachModem(1);
  h.whenSeen(Stream::Local, kMorePrompt, Stream::Modem, "c");
  h.whenSeen(Stream::Local, kEndPrompt, Stream::Modem, "x");
  // If the prompt never reached the sysop's screen, no key would be sent and the run would hit
  // this limit, which expectCleanEnd reports as timed out.
  RunResult result = h.run(std::chrono::seconds(10));
  expectCleanEnd(result);
  EXPECT_EQ(2u, result.StepsDone);
}

TEST(Display, StopAtMorePromptEndsTheRunAndKeepsThePlainList) {
  for (const char* key : {"s", "S"}) {
    SCOPED_TRACE(std::string("key ") + key);
    DoorHarness h;
    LongList list;
    setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    // A marker: the plain pass replaces this file, so finding it untouched afterwards proves that
    // the stop came before that pass.
    h.writeFile("LASTCALL.TXT", "old plain list\r\n");
    h.attachModem(1);
    h.answer(Stream::Modem, kMorePrompt, key);
    RunResult result = h.run();
    expectCleanEnd(result);

    EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "old plain list\r\n");
    std::string colour = h.readFile("LASTCALL.ANS").value_or("");
    ShowPlan plan;
    plan.File = colour;
    plan.MoreKeys = key;
    ShowStreams show = expectedShow(plan);
    EXPECT_EQ(result.Modem.find(kEndPrompt), std::string::npos);
    // Just one carriage return here, because the plain pass and its carrier test are skipped. The
    // closing texts still go out. The sysop's screen likewise has one clear after the list in
    // place of two.
    EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + kClosingTexts));
    EXPECT_EQ(visible(result.Local),
              visible(repeatText(kClearLocal, 2) + show.Local + kClearLocal));
    // The colour list was written as usual before it was shown.
    expectColourFile(h, defaultScreen(list.rowsAfter()));
  }
}

// Losing the line is a normal end: exit status 0 and no error file, not even an empty one. The
// output has to break off right after the prompt, without closing texts.
TEST(Display, HangUpAtMorePromptEndsTheRun) {
  DoorHarness h;
  LongList list;
  setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  h.writeFile("LASTCALL.TXT", "old plain list\r\n");
  h.attachModem(1);
  h.hangUpWhenSeen(Stream::Modem, kMorePrompt);
  RunResult result = h.run();
  expectCleanEnd(result);

  ShowPlan plan;
  plan.File = h.readFile("LASTCALL.ANS").value_or("");
  // The plan describes the showing as if it went on; cutting behind the first MORE prompt leaves
  // what the caller had received when the line dropped.
  std::string full = "\r" + expectedShow(plan).Modem;
  std::string upToPrompt = full.substr(0, full.find(kMorePrompt) + kMorePrompt.size());
  EXPECT_EQ(visible(result.Modem), visible(upToPrompt));
  EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "old plain list\r\n");
  EXPECT_FALSE(h.exists("Mirvando.Err"));
  expectColourFile(h, defaultScreen(list.rowsAfter()));
}

TEST(Display, LocalCallShowsTheListOnTheSysopScreen) {
  DoorHarness h;
  // Runs on the example files as they ship, so the row and the board name expected below come from
  // them. Editing either example means changing this test as well.
  h.writeFile("Mirvando.cfg", readExample("Mirvando.cfg"));
  h.writeFile("DOOR.SYS", readExample("DOOR.SYS"));
  // The line is attached although the call is local, so that the check for an empty modem stream
  // means something: not even the carrier test's carriage return may be sent.
  h.attachModem(1);
  h.answer(Stream::Local, kEndPrompt, "x");
  RunResult result = h.run();
  expectCleanEnd(result);

  ListScreen screen = defaultScreen({Row{
      rowColour(1, 35),
      rowBody("Jane Sysop", "Springfield, IL", " Dec.23", " 1:45p", " 38.4", "  1 ")}});
  screen.BbsName = "The Linux Lounge";
  ShowPlan plan;
  plan.File = expectListFiles(h, screen);
  plan.Remote = false;
  ShowStreams show = expectedShow(plan);
  EXPECT_EQ(visible(result.Modem), "");
  EXPECT_EQ(visible(result.Local), visible(repeatText(kClearLocal, 2) + show.Local +
                                           repeatText(kClearLocal, 2)));
}

TEST(Display, LocalPagingWaitsForTheSysopsKeys) {
  struct Case {
    const char* Graphics;
    std::vector<std::string> Keys;  // typed at the MORE prompts
    // Differs from Keys where a key sends several bytes. The up arrow arrives as Escape, "[" and
    // "A", but it answers one prompt and counts by its first byte, so {"c", "\x1b[A"} is seen as
    // "c\x1b".
    std::string KeysSeen;           // what each prompt takes as its answer
    bool Stops;
  };
  const Case cases[] = {
      {"GR", {"c", "\x1b[A"}, "c\x1b", false},  // an arrow key at the second
      {"NG", {"c", "\x1b[A"}, "c\x1b", false},
      {"GR", {"s"}, "s", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Graphics) + (c.Stops ? ", stopped" : ""));
    bool colour_pass = std::string(c.Graphics) == "GR";
    DoorHarness h;
    LongList list;
    // The default drop file describes a local call, so the graphics word is the one thing to
    // change.
    DropFileText drop = defaultDropFile();
    drop.line(20) = c.Graphics;
    setUpDoor(h, list.Config, drop);
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    if (c.Stops) {
      h.writeFile("LASTCALL.TXT", "old plain list\r\n");
    }
    h.attachModem(1);
    for (const std::string& key : c.Keys) {
      h.answer(Stream::Local, kMorePrompt, key);
    }
    // After a stop no end prompt appears, so there must be no reply left waiting for it.
    if (!c.Stops) {
      h.answer(Stream::Local, kEndPrompt, "x");
    }
    RunResult result = h.run();
    expectCleanEnd(result);

    std::string colour;
    // expectListFiles would demand a freshly written plain list, which a stopped run does not
    // leave. In that case the colour file is checked alone.
    if (c.Stops) {
      colour = expectColourFile(h, defaultScreen(list.rowsAfter()));
      EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "old plain list\r\n");
    } else {
      colour = expectListFiles(h, defaultScreen(list.rowsAfter()));
    }
    ShowPlan plan;
    plan.File = colour_pass ? colour : h.readFile("LASTCALL.TXT").value_or("");
    plan.ColourPass = colour_pass;
    plan.Remote = false;
    plan.Graphics = c.Graphics;
    plan.MoreKeys = c.KeysSeen;
    ShowStreams show = expectedShow(plan);
    EXPECT_EQ(visible(result.Modem), "");
    // The clears show how far the run got: two and one when stopped in the colour pass, two and
    // two after a full colour showing, three and one after a plain showing.
    if (c.Stops) {
      EXPECT_EQ(visible(result.Local),
                visible(repeatText(kClearLocal, 2) + show.Local + kClearLocal));
    } else if (colour_pass) {
      EXPECT_EQ(visible(result.Local), visible(repeatText(kClearLocal, 2) + show.Local +
                                               repeatText(kClearLocal, 2)));
    } else {
      EXPECT_EQ(visible(result.Local),
                visible(repeatText(kClearLocal, 3) + show.Local + kClearLocal));
    }
  }
}

TEST(Display, StandardStreamsCanBeTheCallersLine) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "GR"));
  h.setEnv("MIRVANDO_COM1", "stdio");
  h.answer(Stream::Local, kEndPrompt, "x");
  RunResult result = h.run();
  // Checks the ending without expectCleanEnd, which would also look at LocalCookedAfter.
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);

  ShowPlan plan;
  plan.File = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  // Standard output is the caller's line, and there is no sysop screen to
  // mirror the list on.
  EXPECT_EQ(visible(result.Local),
            visible("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts));
}

void expectFrameInUtf8OnTheSysopsScreen(const std::string& locale);

// A UTF-8 locale, and one the environment does not name at all (a board
// started by systemd or cron): today's terminals read UTF-8, and raw code
// page 437 would lose the frame.
TEST(Display, Utf8SysopScreenGetsTheFrameInUtf8) {
  for (const char* locale : {"C.UTF-8", ""}) {
    SCOPED_TRACE(*locale == '\0' ? "no locale named" : locale);
    expectFrameInUtf8OnTheSysopsScreen(locale);
  }
}

void expectFrameInUtf8OnTheSysopsScreen(const std::string& locale) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "GR"));
  // LC_ALL overrides LC_CTYPE, which overrides LANG, and an empty value counts as not set. Setting
  // the three alike keeps a value left in one of them from deciding the outcome.
  h.setEnv("LANG", locale);
  h.setEnv("LC_ALL", locale);
  h.setEnv("LC_CTYPE", locale);
  h.attachModem(1);
  h.answer(Stream::Modem, kEndPrompt, "x");
  RunResult result = h.run();
  expectCleanEnd(result);

  ShowPlan plan;
  plan.File = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  ShowStreams show = expectedShow(plan);
  // Only the sysop's screen is translated; the caller gets code page 437.
  EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + "\r" + kClosingTexts));
  // The whole expected stream can go through the helper, clears included, because it leaves bytes
  // below 128 as they are.
  EXPECT_EQ(visible(result.Local),
            visible(upperHalfAsUtf8(repeatText(kClearLocal, 2) + show.Local +
                                    repeatText(kClearLocal, 2))));
}

}  // namespace
}  // namespace mirvando::e2e
