// The run as a whole, against the fakes: which handler takes which failure,
// what each way of ending leaves behind, and the exit status.

#include "app/run_door.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "errors/error_log.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

const char kHistory[] = "LASTCALL.ANS";
const char kPlain[] = "LASTCALL.TXT";

std::string joinLines(const std::map<int, std::string>& lines, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto line = lines.find(n);
    text += (line == lines.end() ? std::string() : line->second) + "\r\n";
  }
  return text;
}

// One call's inputs and the fakes it runs against.
struct DoorCall {
  DoorCall() {
    settings = {{1, "BBS\\Test Board"}, {2, "DOOR.SYS"}, {3, kPlain},     {4, kHistory},
                {5, "255"},             {6, "10"},       {7, "1"},        {8, "1"},
                {9, "0"},               {10, "N"},       {11, "1"},       {12, "1"},
                {13, "Y   ; show"},     {14, "N"},       {15, "4"},       {16, "20"}};
    drop = {{1, "COM1:"}, {2, "2400"}, {3, "8"}, {4, "1"}, {10, "Jane Caller"},
            {11, "Springfield"}, {15, "30"}, {20, "GR"}, {28, "3"}, {29, "4"}};
  }

  int run() {
    if (!settings_missing) {
      fake.files.files["Mirvando.cfg"] = joinLines(settings, 16);
    }
    if (!drop_missing) {
      fake.files.files["DOOR.SYS"] = joinLines(drop, 29);
    }
    return runDoor(fake.platform);
  }

  std::string log() const {
    auto entry = fake.files.files.find(kErrorLogFileName);
    return entry == fake.files.files.end() ? std::string() : entry->second;
  }
  std::string modem() const { return fake.ports.line.sent; }

  testing::FakePlatform fake;
  std::map<int, std::string> settings;
  std::map<int, std::string> drop;
  bool settings_missing = false;
  bool drop_missing = false;
};

class RunDoorTest : public ::testing::Test, public DoorCall {};

constexpr char kClosingTexts[] = " \r\n\r\r";

TEST_F(RunDoorTest, MissingSettingsFileShowsTheMessageAndTouchesNothing) {
  fake.files.files.erase("Mirvando.cfg");
  EXPECT_EQ(0, runDoor(fake.platform));
  EXPECT_EQ(settingsMessage(), fake.terminal.messages);
  EXPECT_EQ(std::vector<std::string>{"read Mirvando.cfg"}, fake.files.log);
  EXPECT_TRUE(fake.ports.opens.empty());
  EXPECT_TRUE(fake.ports.dtr_raised.empty());
}

TEST_F(RunDoorTest, SettingsFailuresShowTheSettingsMessage) {
  struct Case {
    const char* Name;
    int Line;
    const char* Value;
  };
  const Case cases[] = {{"title colour past the choices", 12, "31"},
                        {"BBS type past the choices", 15, "17"},
                        {"row tables too large", 6, "16381"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing::FakePlatform platform;
    std::map<int, std::string> lines = settings;
    lines[c.Line] = c.Value;
    platform.files.files["Mirvando.cfg"] = joinLines(lines, 16);
    EXPECT_EQ(0, runDoor(platform.platform));
    EXPECT_EQ(settingsMessage(), platform.terminal.messages);
    EXPECT_EQ(1u, platform.files.log.size());
  }
  // Fifteen lines are too few.
  fake.files.files["Mirvando.cfg"] = joinLines(settings, 15);
  EXPECT_EQ(0, runDoor(fake.platform));
  EXPECT_EQ(settingsMessage(), fake.terminal.messages);
}

TEST_F(RunDoorTest, MissingDropFileNamesItsPath) {
  settings[2] = "/bbs/node1/DOOR.SYS";
  EXPECT_EQ(0, run());
  EXPECT_EQ(dropFileMessage("/bbs/node1/DOOR.SYS"), fake.terminal.messages);
  EXPECT_FALSE(fake.files.exists(kHistory));
  EXPECT_FALSE(fake.files.exists(kPlain));
}

TEST_F(RunDoorTest, ExemptCallerLeavesEverythingUntouched) {
  drop[15] = "255";
  fake.files.files[kHistory] = "old colour list";
  EXPECT_EQ(0, run());
  EXPECT_EQ("old colour list", fake.files.files[kHistory]);
  EXPECT_FALSE(fake.files.exists(kPlain));
  EXPECT_TRUE(fake.ports.opens.empty());
  EXPECT_EQ("", modem());
  EXPECT_TRUE(fake.ports.dtr_raised.empty());
  EXPECT_TRUE(fake.speaker.tones.empty());
}

TEST_F(RunDoorTest, QuietCallerIsRecordedButShownNothing) {
  drop[15] = "20";
  EXPECT_EQ(0, run());
  EXPECT_TRUE(fake.files.exists(kHistory));
  EXPECT_TRUE(fake.files.exists(kPlain));
  EXPECT_TRUE(fake.ports.opens.empty());
  EXPECT_TRUE(fake.ports.dtr_raised.empty());
}

// A level that overflows ends the parsing of its list only: the levels
// before it count, and the run goes on.
TEST_F(RunDoorTest, LevelListThatOverflowsKeepsItsEarlierLevels) {
  settings[5] = "1E39 30";
  settings[16] = "30 1E39";
  EXPECT_EQ(0, run());
  EXPECT_TRUE(fake.files.exists(kHistory));
  EXPECT_TRUE(fake.files.exists(kPlain));
  EXPECT_TRUE(fake.ports.opens.empty());  // quiet: level 30 is on the quiet list
  EXPECT_TRUE(fake.terminal.messages.empty());
}

TEST_F(RunDoorTest, FirstCallRecreatesBothFilesThenWritesTheList) {
  settings[13] = "N";
  settings[9] = "1";
  EXPECT_EQ(0, run());
  const std::vector<std::string> writes = {"replace LASTCALL.ANS", "replace LASTCALL.TXT",
                                           "replace LASTCALL.ANS", "replace LASTCALL.TXT"};
  std::vector<std::string> seen;
  for (const std::string& entry : fake.files.log) {
    if (entry.rfind("replace", 0) == 0) {
      seen.push_back(entry);
    }
  }
  EXPECT_EQ(writes, seen);
  // A brand-new list starts from the seed (1, 34), so its first row is (1, 35).
  EXPECT_NE(std::string::npos, fake.files.files[kHistory].find("\xba \x1b[1;35mJane Caller"));
  EXPECT_EQ(std::string::npos, fake.files.files[kPlain].find('\x1b'));
  EXPECT_EQ(12u, fake.speaker.tones.size());
  EXPECT_EQ("", log());
}

TEST_F(RunDoorTest, RemoteGraphicsCallerSeesTheColourListAndTheClosingTexts) {
  fake.ports.line.incoming = {'x'};
  EXPECT_EQ(0, run());
  EXPECT_EQ(2, fake.ports.line.opens);
  EXPECT_EQ(0u, modem().find("\r\x1b[2J\r"));
  ASSERT_GE(modem().size(), 5u);
  EXPECT_EQ(kClosingTexts, modem().substr(modem().size() - 5));
  EXPECT_TRUE(fake.ports.line.closed);
  ASSERT_EQ(1u, fake.ports.dtr_raised.size());
  EXPECT_EQ(std::make_pair(1, std::uint16_t{0x3FC}), fake.ports.dtr_raised[0]);
  EXPECT_EQ("", log());
}

TEST_F(RunDoorTest, StopAtMorePromptSkipsThePlainPass) {
  settings[6] = "60";
  std::string history = "\xc7 separator\r\n";
  for (int i = 0; i < 40; ++i) {
    history += "\xba \x1b[1;33m" + std::string(73, 'r') + " \x1b[0;36m\xba\r\n";
  }
  history += "\xc8 bottom\r\n";
  fake.files.files[kHistory] = history;
  fake.files.files[kPlain] = "previous plain list";
  fake.ports.line.incoming = {'s'};
  EXPECT_EQ(0, run());
  EXPECT_EQ("previous plain list", fake.files.files[kPlain]);
  EXPECT_EQ(1, fake.ports.line.opens);
  EXPECT_EQ(std::string::npos, modem().find("End of list"));
}

TEST_F(RunDoorTest, LostCarrierEndsTheRunThroughTheEndStep) {
  fake.ports.line.status = 0x80;
  EXPECT_EQ(0, run());
  EXPECT_EQ(1, fake.ports.line.opens);
  EXPECT_EQ(std::string("\r") + kClosingTexts, modem());
  EXPECT_EQ("", log());
}

// Each failure, provoked in the fakes, and what it must leave behind.
TEST_F(RunDoorTest, LoggedFailuresCarryTheSectionOfTheFailingOperation) {
  struct Case {
    const char* Name;
    void (*Provoke)(DoorCall&);
    const char* Log;
    std::size_t DtrRaised;
  };
  const Case cases[] = {
      {"port word names no port", [](DoorCall& t) { t.drop[1] = "COM5:"; },
       "Error  5 at line # 600 \r\n", 0},
      {"port word in lower case", [](DoorCall& t) { t.drop[1] = "com1:"; },
       "Error  5 at line # 600 \r\n", 0},
      {"modem port cannot be opened",
       [](DoorCall& t) { t.fake.ports.open_error = ErrorNumber::FileNotFound; },
       "Error  53 at line # 700 \r\n(Could not open Modem)\r\n", 1},
      {"device string with a speed too large", [](DoorCall& t) { t.drop[2] = "70000"; },
       "Error  64 at line # 700 \r\n(Could not open Modem)\r\n", 1},
      {"colour list cannot be written",
       [](DoorCall& t) {
         t.fake.files.write_errors[kHistory] = ErrorNumber::PathFileAccessError;
         t.fake.files.files[kHistory] = "\xc7\r\n\xc8\r\n";
       },
       "Error  75 at line # 500 \r\n(Possibly in use on other Node ?)\r\n", 0},
      {"plain list cannot be written",
       [](DoorCall& t) {
         t.fake.files.write_errors[kPlain] = ErrorNumber::PermissionDenied;
         t.fake.files.files[kHistory] = "\xc7\r\n\xc8\r\n";
       },
       "Error  70 at line # 500 \r\n(Possibly in use on other Node ?)\r\n", 1},
      {"list file gone between writing and showing",
       [](DoorCall& t) { t.fake.files.read_errors[kHistory] = ErrorNumber::FileNotFound; },
       "Error  53 at line # 910 \r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall t;
    t.fake.files.files[kErrorLogFileName] = "kept\r\n";
    t.fake.ports.line.incoming = {'x'};
    c.Provoke(t);
    EXPECT_EQ(0, t.run());
    EXPECT_EQ(std::string("kept\r\n") + c.Log, t.log());
    EXPECT_EQ(c.DtrRaised, t.fake.ports.dtr_raised.size());
    EXPECT_EQ(std::string::npos, t.modem().find(kClosingTexts));
  }
}

// Whatever reaches the error log or the local screen reaches the system log
// too, once, with what the platform said about it and what the door did.
TEST_F(RunDoorTest, EachReportedFailureGoesToTheSystemLogWithItsDetail) {
  const std::string settings_outcome =
      " -- Mirvando.cfg is missing or not configured correctly; nothing recorded (mirvando "
      "--check in the door's folder tells why)";
  struct Case {
    const char* Name;
    void (*Provoke)(DoorCall&);
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"settings file missing", [](DoorCall& t) { t.settings_missing = true; },
       {"error 53 (File not found) in section 100: read Mirvando.cfg: File not found" +
        settings_outcome}},
      {"title colour past the choices", [](DoorCall& t) { t.settings[12] = "31"; },
       {"error 4 (Out of DATA) in section 100: Mirvando.cfg line 12 (TitleColourNumber): 31 "
        "picks past the end of the choice list (at most 30)" +
        settings_outcome}},
      {"drop file missing", [](DoorCall& t) { t.drop_missing = true; },
       {"error 53 (File not found) in section 200: read DOOR.SYS: File not found -- the drop "
        "file DOOR.SYS cannot be read; nothing recorded"}},
      {"speed too large for the port", [](DoorCall& t) { t.drop[2] = "70000"; },
       {"error 64 (Bad file name) in section 700: device string \"COM1:70000,N,8,1,CS,DS,CD\" "
        "cannot be used -- written to Mirvando.Err; the run ends"}},
      {"port definition missing", [](DoorCall& t) { t.drop[1] = "COM4:"; },
       {"error 53 (File not found) in section 910: read Com4.Def: File not found -- Com4.Def is "
        "missing or not defined properly; the call ends without the list"}},
      {"error log cannot be written either",
       [](DoorCall& t) {
         t.drop[1] = "COM5:";
         t.fake.files.write_errors[kErrorLogFileName] = ErrorNumber::PathFileAccessError;
       },
       {"error 5 (Illegal function call) in section 600: port word \"COM5:\" names no port "
        "(COM0: to COM4:) -- written to Mirvando.Err; the run ends",
        "error 75 (Path/File access error) in section 910: append Mirvando.Err: Path/File "
        "access error -- no handler took it; the door exits with status 255"}},
      {"a run without failures", [](DoorCall&) {}, {}},
      {"a first run, whose list files are recreated",
       [](DoorCall& t) { t.fake.files.files.erase(kHistory); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall t;
    t.fake.files.files[kHistory] = "\xc7\r\n\xc8\r\n";
    t.fake.ports.line.incoming = {'x'};
    c.Provoke(t);
    t.run();
    EXPECT_EQ(c.Lines, t.fake.system_log.lines);
  }
}

TEST_F(RunDoorTest, BadPortDefinitionShowsItsMessageAndEndsTheSession) {
  drop[1] = "COM4:";
  EXPECT_EQ(0, run());
  EXPECT_NE(std::string::npos,
            fake.terminal.screen.find("<BEL>ERROR!!_____ Com4.DEF  not defined properly or "
                                      "missing..\r\n"));
  EXPECT_TRUE(fake.ports.opens.empty());
  EXPECT_TRUE(fake.ports.dtr_raised.empty());
  EXPECT_EQ("", log());
}

TEST_F(RunDoorTest, PortDefinitionWithOneNumberStillRaisesDtrAtIt) {
  drop[1] = "COM3:";
  fake.files.files["Com3.Def"] = "1004\r\n";
  EXPECT_EQ(0, run());
  EXPECT_TRUE(fake.ports.opens.empty());
  ASSERT_EQ(1u, fake.ports.dtr_raised.size());
  EXPECT_EQ(std::make_pair(3, std::uint16_t{1004}), fake.ports.dtr_raised[0]);
}

TEST_F(RunDoorTest, UntrappedErrorsEndWithStatus255AndNothingLogged) {
  struct Case {
    const char* Name;
    void (*Provoke)(DoorCall&);
    const char* Message;
  };
  const Case cases[] = {
      {"history recovery fails",
       [](DoorCall& t) { t.fake.files.write_errors[kHistory] = ErrorNumber::PathNotFound; },
       "Path not found in line 300"},
      {"error log cannot be written",
       [](DoorCall& t) {
         t.drop[1] = "COM5:";
         t.fake.files.write_errors[kErrorLogFileName] = ErrorNumber::PathFileAccessError;
       },
       "Path/File access error in line 910"},
      {"command interpreter missing",
       [](DoorCall& t) {
         t.fake.environment.entries = {"COMSPEC=/no/such/shell"};
         t.fake.spawner.fail_with = ErrorNumber::FileNotFound;
       },
       "File not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall t;
    t.fake.terminal.streams_are_console = true;
    t.fake.terminal.keys = {"k"};
    c.Provoke(t);
    EXPECT_EQ(255, t.run());
    ASSERT_FALSE(t.fake.terminal.messages.empty());
    EXPECT_EQ(0u, t.fake.terminal.messages.back().find(c.Message));
    EXPECT_NE(std::string::npos, t.fake.terminal.screen.find(kReturnToSystemPrompt));
    EXPECT_EQ(1, t.fake.terminal.key_waits);
    EXPECT_EQ(std::string::npos, t.modem().find(kClosingTexts));
    EXPECT_TRUE(t.fake.ports.dtr_raised.empty());
  }
}

}  // namespace
}  // namespace mirvando
