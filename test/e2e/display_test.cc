// Showing the list: the bytes on the modem line and on the sysop's screen.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

std::string repeatText(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += text;
  }
  return out;
}

std::string readExample(const std::string& name) {
  std::ifstream in(std::string(MIRVANDO_EXAMPLES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DropFileText remoteCaller(const std::string& port_word, const std::string& graphics) {
  DropFileText drop = defaultDropFile();
  drop.line(1) = port_word;
  drop.line(3) = "8";
  drop.line(20) = graphics;
  return drop;
}

// A history long enough for the list file to run to 50 lines with the new
// caller: a MORE prompt after line 29 and another after line 50, its last.
struct LongList {
  std::vector<Row> Old = sampleRows(40);
  ConfigFile Config = [] {
    ConfigFile config = defaultConfig();
    config.line(6) = "60";
    return config;
  }();
  std::vector<Row> rowsAfter() const {
    std::vector<Row> rows = {Row{rowColour(1, 34), adaBody()}};
    rows.insert(rows.end(), Old.begin(), Old.end());
    return rows;
  }
};

void expectCleanEnd(const RunResult& result) {
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0) << describe(result);
  EXPECT_TRUE(result.LocalCookedAfter);
}

TEST(Display, GraphicsCallerGetsTheColourListOnTheModem) {
  struct Case {
    const char* Name;
    const char* PortWord;
    int Port;
    const char* DefinitionFile;
    const char* Definition;
    bool AsDescriptor;
    const char* LocalScreen;  // MIRVANDO_LOCAL, or null to leave it unset
    bool Mirrored;            // whether the sysop's screen shows the list
  };
  const Case cases[] = {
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
      {"graphics word 7E", "COM1:", 1, "", "", false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    bool seven_e = std::string(c.Name) == "graphics word 7E";
    setUpDoor(h, defaultConfig(), remoteCaller(c.PortWord, seven_e ? "7E" : "GR"));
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
    h.answer(Stream::Modem, kEndPrompt, "x");
    RunResult result = h.run();
    expectCleanEnd(result);

    std::string colour = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
    ShowPlan plan;
    plan.File = colour;
    ShowStreams show = expectedShow(plan);
    // Carrier test of the colour pass, the showing, the carrier test of the
    // plain pass, the closing texts.
    EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + "\r" + kClosingTexts));
    EXPECT_EQ(visible(result.Local),
              visible(c.Mirrored ? repeatText(kClearLocal, 2) + show.Local +
                                       repeatText(kClearLocal, 2)
                                 : ""));
    EXPECT_FALSE(h.exists("Mirvando.Err"));
  }
}

TEST(Display, PlainCallerGetsThePlainListOnTheModem) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "NG"));
  h.attachModem(1);
  h.answer(Stream::Modem, kEndPrompt, " ");
  RunResult result = h.run();
  expectCleanEnd(result);

  expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  ShowPlan plan;
  plan.File = h.readFile("LASTCALL.TXT").value_or("");
  plan.ColourPass = false;
  plan.Graphics = "NG";
  ShowStreams show = expectedShow(plan);
  EXPECT_EQ(visible(result.Modem), visible("\r\r" + show.Modem + kClosingTexts));
  EXPECT_EQ(visible(result.Local),
            visible(repeatText(kClearLocal, 3) + show.Local + kClearLocal));
}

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
    EXPECT_EQ(visible(result.Local), visible(repeatText(kClearLocal, 4)));
    expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  }
}

TEST(Display, MorePromptAfterLine29ThenEvery21Lines) {
  for (const char* graphics : {"GR", "NG"}) {
    SCOPED_TRACE(graphics);
    bool colour_pass = std::string(graphics) == "GR";
    DoorHarness h;
    LongList list;
    setUpDoor(h, list.Config, remoteCaller("COM1:", graphics));
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    h.attachModem(1);
    h.answer(Stream::Modem, kMorePrompt, "c");
    h.answer(Stream::Modem, kMorePrompt, "\r");
    h.answer(Stream::Modem, kEndPrompt, "x");
    RunResult result = h.run();
    expectCleanEnd(result);

    ListScreen screen = defaultScreen(list.rowsAfter());
    std::string colour = expectListFiles(h, screen);
    ShowPlan plan;
    plan.File = colour_pass ? colour : h.readFile("LASTCALL.TXT").value_or("");
    ASSERT_EQ(fileLines(plan.File).size(), 50u);
    plan.ColourPass = colour_pass;
    plan.Graphics = graphics;
    plan.MoreKeys = "c\r";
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

TEST(Display, StopAtMorePromptEndsTheRunAndKeepsThePlainList) {
  for (const char* key : {"s", "S"}) {
    SCOPED_TRACE(std::string("key ") + key);
    DoorHarness h;
    LongList list;
    setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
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
    EXPECT_EQ(visible(result.Modem), visible("\r" + show.Modem + kClosingTexts));
    EXPECT_EQ(visible(result.Local),
              visible(repeatText(kClearLocal, 2) + show.Local + kClearLocal));
    // The colour list was written as usual before it was shown.
    expectColourFile(h, defaultScreen(list.rowsAfter()));
  }
}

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
  std::string full = "\r" + expectedShow(plan).Modem;
  std::string upToPrompt = full.substr(0, full.find(kMorePrompt) + kMorePrompt.size());
  EXPECT_EQ(visible(result.Modem), visible(upToPrompt));
  EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "old plain list\r\n");
  EXPECT_FALSE(h.exists("Mirvando.Err"));
  expectColourFile(h, defaultScreen(list.rowsAfter()));
}

TEST(Display, LocalCallShowsTheListOnTheSysopScreen) {
  DoorHarness h;
  h.writeFile("Mirvando.cfg", readExample("Mirvando.cfg"));
  h.writeFile("DOOR.SYS", readExample("DOOR.SYS"));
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
  for (const char* graphics : {"GR", "NG"}) {
    SCOPED_TRACE(graphics);
    bool colour_pass = std::string(graphics) == "GR";
    DoorHarness h;
    LongList list;
    DropFileText drop = defaultDropFile();
    drop.line(20) = graphics;
    setUpDoor(h, list.Config, drop);
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    h.attachModem(1);
    h.answer(Stream::Local, kMorePrompt, "c");
    h.answer(Stream::Local, kMorePrompt, "\x1b[A");  // an arrow key
    h.answer(Stream::Local, kEndPrompt, "x");
    RunResult result = h.run();
    expectCleanEnd(result);

    std::string colour = expectListFiles(h, defaultScreen(list.rowsAfter()));
    ShowPlan plan;
    plan.File = colour_pass ? colour : h.readFile("LASTCALL.TXT").value_or("");
    plan.ColourPass = colour_pass;
    plan.Remote = false;
    plan.Graphics = graphics;
    plan.MoreKeys = "c\x1b";
    ShowStreams show = expectedShow(plan);
    EXPECT_EQ(visible(result.Modem), "");
    if (colour_pass) {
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
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);

  ShowPlan plan;
  plan.File = expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  // Standard output is the caller's line, and there is no sysop screen to
  // mirror the list on.
  EXPECT_EQ(visible(result.Local),
            visible("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts));
}

}  // namespace
}  // namespace mirvando::e2e
