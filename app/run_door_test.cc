// The run as a whole, against the fakes: which handler takes which failure,
// what each way of ending leaves behind, and the exit status.

#include "app/run_door.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

#include "errors/error_log.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

const char kHistory[] = "LASTCALL.ANS";
const char kPlain[] = "LASTCALL.TXT";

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
      fake.files.files["Mirvando.cfg"] = testing::numberedLines(settings, 16);
    }
    if (!drop_missing) {
      fake.files.files["DOOR.SYS"] = testing::numberedLines(drop, 29);
    }
    return runDoor(fake.platform, options);
  }

  // Gives an empty string both when there is no error log and when it is empty, so a comparison
  // with "" means that nothing was logged.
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
  RunOptions options;
};

// Inheriting DoorCall lets a test use settings, drop and fake as its own members. A test that
// loops over cases builds a new DoorCall in each round instead, because the fakes keep their logs
// and files from one run to the next.
class RunDoorTest : public ::testing::Test, public DoorCall {};

// Five bytes, which the comparisons with the last five bytes sent depend on. Their presence at the
// end of the modem output marks a run that went through its normal end step; the runs that end on
// a logged error lack them.
constexpr char kClosingTexts[] = " \r\n\r\r";

// A colour list of `rows` earlier callers, enough for MORE prompts.
std::string manyRows(int rows) {
  // The list has the shape the run reads back: a line starting with \xc7, the rows, then a line
  // starting with \xc8. In the bottom line the space after \xc8 matters, since the b of "bottom"
  // is a hex digit and would otherwise become part of the escape.
  std::string history = "\xc7 separator\r\n";
  for (int i = 0; i < rows; ++i) {
    history += "\xba \x1b[1;33m" + std::string(73, 'r') + " \x1b[0;36m\xba\r\n";
  }
  return history + "\xc8 bottom\r\n";
}

// The status is 0 although nothing could be done, because a handler took the failure. The file log
// holds exactly one entry, which shows that the run gave up before it looked for a drop file or
// asked for the lock.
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
  // Each value lies outside what its line allows; for the title colour the highest choice is 30,
  // so 31 is the first to fail. The other fifteen lines stay valid, which leaves the changed one
  // as the sole cause.
  const Case cases[] = {{"title colour past the choices", 12, "31"},
                        {"BBS type past the choices", 15, "17"},
                        {"row tables too large", 6, "16381"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new platform for each case, because messages and the file log add up over runs and the
    // expected log size of 1 would fail from the second case on.
    testing::FakePlatform platform;
    std::map<int, std::string> lines = settings;
    lines[c.Line] = c.Value;
    platform.files.files["Mirvando.cfg"] = testing::numberedLines(lines, 16);
    EXPECT_EQ(0, runDoor(platform.platform));
    EXPECT_EQ(settingsMessage(), platform.terminal.messages);
    EXPECT_EQ(1u, platform.files.log.size());
  }
  // Fifteen lines are too few.
  fake.files.files["Mirvando.cfg"] = testing::numberedLines(settings, 15);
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

// --dropfile names this call's drop file in place of settings line 2; its
// failure names the path the run tried.
TEST_F(RunDoorTest, DropFileOptionTakesThePlaceOfSettingsLine2) {
  settings[2] = "/bbs/node1/DOOR.SYS";
  drop[10] = "Node Three";
  fake.files.files["node3/DOOR.SYS"] = testing::numberedLines(drop, 29);
  drop_missing = true;
  options.DropFilePath = "node3/DOOR.SYS";
  EXPECT_EQ(0, run());
  EXPECT_NE(std::string::npos, fake.files.files[kHistory].find("Node Three"));

  testing::FakePlatform other;
  other.files.files["Mirvando.cfg"] = testing::numberedLines(settings, 16);
  EXPECT_EQ(0, runDoor(other.platform, {std::string("node9/DOOR.SYS")}));
  EXPECT_EQ(dropFileMessage("node9/DOOR.SYS"), other.terminal.messages);
  EXPECT_FALSE(other.files.exists(kHistory));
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
  // There is no list yet, so the first pair of writes recreates both files and the second pair
  // writes the list with this caller. When a list already exists, each file is replaced once, as
  // the lock test below shows.
  const std::vector<std::string> writes = {"replace LASTCALL.ANS", "replace LASTCALL.TXT",
                                           "replace LASTCALL.ANS", "replace LASTCALL.TXT"};
  std::vector<std::string> seen;
  for (const std::string& entry : fake.files.log) {
    // With a start position of 0, rfind can match nowhere but at the beginning, which makes this a
    // test for the prefix.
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

// The lock and the list files, in the order the run used them.
std::vector<std::string> lockAndListUse(const std::vector<std::string>& log) {
  // The search text is found in both list names and in the lock's name, which contains one of
  // them. Reads of the settings and the drop file drop out, and the order of the rest is kept.
  std::vector<std::string> use;
  for (const std::string& entry : log) {
    if (entry.find("LASTCALL") != std::string::npos) {
      use.push_back(entry);
    }
  }
  return use;
}

TEST_F(RunDoorTest, TheLockCoversReadingBackAndWritingButNeverTheShowing) {
  struct Case {
    const char* name;
    const char* graphics;
    const char* show;
    std::vector<std::string> use;
  };
  // The lock is taken before the list is read back and held until both files are written. If it
  // were taken only for the writing, a row that another node added after the read would be lost.
  const std::vector<std::string> record_only = {
      "lock LASTCALL.ANS.lock exclusive", "read LASTCALL.ANS", "replace LASTCALL.ANS",
      "replace LASTCALL.TXT", "unlock LASTCALL.ANS.lock"};
  const Case cases[] = {
      {"nothing shown", "GR", "N", record_only},
      // The colour list is shown: the lock is let go before, and the plain
      // pass takes it again; nobody wrote meanwhile, so nothing is read again.
      {"colour list shown", "GR", "Y",
       {"lock LASTCALL.ANS.lock exclusive", "read LASTCALL.ANS", "replace LASTCALL.ANS",
        "unlock LASTCALL.ANS.lock", "read LASTCALL.ANS", "lock LASTCALL.ANS.lock exclusive",
        "replace LASTCALL.TXT", "unlock LASTCALL.ANS.lock"}},
      {"plain list shown", "NG", "Y",
       {"lock LASTCALL.ANS.lock exclusive", "read LASTCALL.ANS", "replace LASTCALL.ANS",
        "replace LASTCALL.TXT", "unlock LASTCALL.ANS.lock", "read LASTCALL.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorCall call;
    call.drop[20] = c.graphics;
    call.settings[13] = c.show;
    call.fake.files.files[kHistory] = manyRows(3);
    // The key answers the prompt at the end of the colour list. Without it the run would stop
    // after the colour pass, and the second lock and the write of the plain list would be missing
    // from the log.
    call.fake.ports.line.incoming = {'x'};
    EXPECT_EQ(0, call.run());
    EXPECT_EQ(c.use, lockAndListUse(call.fake.files.log));
    // The fake may keep an entry for a released lock with a count of 0, so both an empty map and a
    // zero count mean that nothing is held any more.
    EXPECT_TRUE(call.fake.locks.held.empty() ||
                call.fake.locks.held.begin()->second == 0);
    EXPECT_EQ("", call.log());
  }
}

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa". The rows searched for are runs of exactly 73 equal letters, so one row gives one match.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// While this caller reads the colour list, other nodes add their callers:
// the plain list is written from the colour list as they left it, every row
// of it, a full one (as many rows as the list keeps) included.
TEST_F(RunDoorTest, PlainListFollowsTheColourListAsAnotherNodeLeftIt) {
  struct Case {
    const char* Name;
    std::string Added;  // a letter for each row another node added
    const char* Head;
  };
  // The list keeps 5 rows here. Two old rows and this caller make 3; one row from another node
  // gives 4, and two give 5, the case where the list is just full and no row may yet be dropped.
  const Case cases[] = {
      {"one row added", "o", "These are the last 4 Callers"},
      {"the list left full", "op", "These are the last 5 Callers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall call;
    call.settings[6] = "5";
    call.fake.files.files[kHistory] = manyRows(2);
    call.fake.ports.line.incoming = {'x'};
    call.fake.files.on_read[kHistory] = [&call, &c](int reads) {
      // The first read is the run reading the list back under the lock. The second is the showing,
      // when the lock has been let go and another node can write, so the rows are added at that
      // point.
      if (reads == 2) {
        std::string& list = call.fake.files.files[kHistory];
        // The line above the rows ends in \xb6, CR and LF; adding 3 skips these bytes and lands at
        // the start of the first row. The new rows thus go above this caller's, as those of later
        // callers.
        const std::size_t first_row = list.find("\xb6\r\n") + 3;
        for (const char letter : c.Added) {
          list.insert(first_row,
                      "\xba \x1b[0;31m" + std::string(73, letter) + " \x1b[0;36m\xba\r\n");
        }
      }
    };
    EXPECT_EQ(0, call.run());
    const std::string& plain = call.fake.files.files[kPlain];
    for (const char letter : c.Added) {
      // Exactly one match rules out both ways of going wrong: a row lost because the plain list
      // came from the older copy in memory, and a row written twice because the two copies were
      // joined.
      EXPECT_EQ(1u, occurrences(plain, std::string(73, letter))) << letter;
    }
    EXPECT_EQ(1u, occurrences(plain, "Jane Caller"));
    EXPECT_EQ(2u, occurrences(plain, std::string(73, 'r')));  // the two oldest rows
    EXPECT_EQ(1u, occurrences(plain, c.Head));
    EXPECT_EQ(std::string::npos, plain.find('\x1b'));
  }
}

TEST_F(RunDoorTest, LockHeldTooLongIsTheSharingFailureAndTouchesNoListFile) {
  fake.files.files[kHistory] = manyRows(3);
  fake.files.files[kPlain] = "plain";
  const std::string history = fake.files.files[kHistory];
  // A timeout means that another node holds the lock, and the run then gives up without writing.
  // This differs from a lock that cannot be had at all, where the caller is still recorded.
  fake.locks.timeouts.insert("LASTCALL.ANS.lock");
  fake.environment.entries.push_back("MIRVANDO_LOCK_TIMEOUT=3");
  EXPECT_EQ(0, run());
  EXPECT_EQ("Error  70 at line # 500 \r\n(Possibly in use on other Node ?)\r\n", log());
  EXPECT_EQ(history, fake.files.files[kHistory]);
  EXPECT_EQ("plain", fake.files.files[kPlain]);
  ASSERT_EQ(1u, fake.locks.requests.size());
  // The variable is in seconds and the request in milliseconds, so 3 becomes 3000. The single
  // request shows that the run does not try again after the timeout.
  EXPECT_EQ(3000, fake.locks.requests[0].TimeoutMs);
  EXPECT_TRUE(fake.ports.opens.empty());
}

TEST_F(RunDoorTest, LockTimeoutSettingFallsBackToTenSeconds) {
  // An empty value, a word, a negative number and a fraction are all refused as a whole: 2.5 does
  // not become 2 seconds but gives the default of 10000 milliseconds.
  for (const char* value : {"", "ten", "-1", "2.5"}) {
    SCOPED_TRACE(value);
    DoorCall call;
    call.settings[13] = "N";
    call.fake.environment.entries.push_back(std::string("MIRVANDO_LOCK_TIMEOUT=") + value);
    EXPECT_EQ(0, call.run());
    ASSERT_FALSE(call.fake.locks.requests.empty());
    EXPECT_EQ(10000, call.fake.locks.requests[0].TimeoutMs);
  }
}

TEST_F(RunDoorTest, NoLockToBeHadStillRecordsTheCaller) {
  settings[13] = "N";
  fake.files.files[kHistory] = manyRows(3);
  // Here the lock cannot be made at all, as opposed to being held by someone else. Waiting would
  // not help, so the run goes on without it, and nothing is written to the error log.
  fake.locks.unavailable.insert("LASTCALL.ANS.lock");
  EXPECT_EQ(0, run());
  EXPECT_NE(std::string::npos, fake.files.files[kHistory].find("Jane Caller"));
  EXPECT_NE(std::string::npos, fake.files.files[kPlain].find("Jane Caller"));
  EXPECT_EQ("", log());
}

TEST_F(RunDoorTest, RemoteGraphicsCallerSeesTheColourListAndTheClosingTexts) {
  fake.ports.line.incoming = {'x'};
  EXPECT_EQ(0, run());
  // One opening for the colour pass and one for the plain pass that follows when the caller
  // answers the end prompt.
  EXPECT_EQ(2, fake.ports.line.opens);
  EXPECT_EQ(0u, modem().find("\r\x1b[2J\r"));
  // Stops the test if fewer than five bytes were sent, because the unsigned subtraction below
  // would otherwise wrap round to a huge position.
  ASSERT_GE(modem().size(), 5u);
  EXPECT_EQ(kClosingTexts, modem().substr(modem().size() - 5));
  EXPECT_TRUE(fake.ports.line.closed);
  ASSERT_EQ(1u, fake.ports.dtr_raised.size());
  // 0x3FC is the modem control register of a standard COM1, its base address 0x3F8 plus 4; DTR is
  // a bit in that register.
  EXPECT_EQ(std::make_pair(1, std::uint16_t{0x3FC}), fake.ports.dtr_raised[0]);
  EXPECT_EQ("", log());
}

TEST_F(RunDoorTest, StopAtMorePromptSkipsThePlainPass) {
  // The default length of 10 would cut the 40 rows down before the showing. With 60 they all stay,
  // the list is longer than a screen, and the s meets a MORE prompt in the middle of it.
  settings[6] = "60";
  fake.files.files[kHistory] = manyRows(40);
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
  // Neither the screen clearing nor any of the list is sent, just a carriage return and the
  // closing texts. A lost carrier is thus an ordinary end, not an error, and leaves the error log
  // empty.
  EXPECT_EQ(std::string("\r") + kClosingTexts, modem());
  EXPECT_EQ("", log());
}

// The end pause is for the sysop: with no local screen there is nobody to
// wait for. Whether it comes changes nothing the caller gets, and it begins
// only once every byte for the caller is sent (the fake terminal fails any
// local wait begun with bytes unsent).
TEST_F(RunDoorTest, EndPauseOnlyWithALocalScreenAndAfterTheCallersBytes) {
  struct Case {
    const char* Name;
    const char* Show;         // settings line 13
    std::deque<int> Keys;     // the caller's
  };
  const Case cases[] = {
      {"list to the end", "Y", {'x', 'x', 'x'}},
      {"stop at the first prompt", "Y", {'s'}},
      {"record only", "N", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string sent[2];
    // Each case runs twice with the same input, and the two outputs are kept side by side: index 0
    // with a local screen, index 1 without. Their equality shows that the pause has no effect on
    // the caller.
    for (bool screen : {true, false}) {
      SCOPED_TRACE(screen ? "local screen" : "no local screen");
      DoorCall call;
      call.settings[6] = "60";
      call.settings[13] = c.Show;
      call.fake.files.files[kHistory] = manyRows(40);
      call.fake.terminal.has_screen = screen;
      call.fake.ports.line.incoming = c.Keys;
      EXPECT_EQ(0, call.run());
      // The braces make a vector with the one element 1000, not one of a thousand elements: a
      // single pause with a screen, none without.
      EXPECT_EQ(screen ? std::vector<int>{1000} : std::vector<int>{}, call.fake.terminal.pauses);
      sent[screen ? 0 : 1] = call.modem();
    }
    EXPECT_EQ(sent[0], sent[1]);
  }
}

// Each failure, provoked in the fakes, and what it must leave behind.
TEST_F(RunDoorTest, LoggedFailuresCarryTheSectionOfTheFailingOperation) {
  struct Case {
    const char* Name;
    void (*Provoke)(DoorCall&);
    const char* Log;
    // Tells how far the run got. A bad port word or a failed write of the colour list comes before
    // the modem step and gives 0; from the attempt to open the port onwards it is 1.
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
         // An empty but valid list lets the reading back succeed, so the write error strikes the
         // ordinary write in section 500. With no list at all, the error would strike while the
         // files are recreated, which no handler takes and which ends with status 255.
         t.fake.files.files[kHistory] = "\xc7\r\n\xc8\r\n";
       },
       "Error  75 at line # 500 \r\n(Possibly in use on other Node ?)\r\n", 0},
      {"plain list cannot be written",
       [](DoorCall& t) {
         // This gives one raised DTR where the colour list gives none: the plain list is written
         // after the colour list has been shown, so the modem has already been opened by then.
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
    // Earlier content must survive in front of the new entry, since the log is added to and not
    // replaced.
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
         // Two failures in a row: the bad port word is to be logged, and the logging itself then
         // fails. The system log gets a line for both, and the second one, which no handler takes,
         // ends the run with 255.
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
      // A damaged list is replaced: the rows after the fault are lost, and
      // the system log says so.
      {"a colour list that cannot be read back",
       [](DoorCall& t) { t.fake.files.files[kHistory] = "garbage\r\n"; },
       {"error 62 (Input past end of file) in section 400: list file read past its end "
        "-- the colour list LASTCALL.ANS cannot be read back: both list files are replaced by "
        "a list of this caller and the 0 rows read before the fault"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall t;
    t.fake.files.files[kHistory] = "\xc7\r\n\xc8\r\n";
    t.fake.ports.line.incoming = {'x'};
    c.Provoke(t);
    // The status is left unchecked because it differs between the cases: 255 where the error log
    // cannot be written, 0 where a handler takes the failure.
    t.run();
    EXPECT_EQ(c.Lines, t.fake.system_log.lines);
  }
}

TEST_F(RunDoorTest, BadPortDefinitionShowsItsMessageAndEndsTheSession) {
  // COM4: needs a Com4.Def, which the fake does not hold. With no definition there is no address
  // for DTR either, so nothing is raised, and the failure goes to the screen instead of the error
  // log.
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
  // One number is too few to open the port but enough for DTR, as it is the address used. It is
  // decimal: 1004 is 0x3EC, the modem control register of a standard COM3.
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
    // Other nodes never wait on a run that waits for the sysop's key.
    int locks_held_at_key_wait = -1;
    t.fake.terminal.on_key_wait = [&t, &locks_held_at_key_wait] {
      locks_held_at_key_wait = 0;
      for (const auto& [path, held] : t.fake.locks.held) {
        locks_held_at_key_wait += held;
      }
    };
    c.Provoke(t);
    EXPECT_EQ(255, t.run());
    EXPECT_EQ(0, locks_held_at_key_wait);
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

namespace mirvando {
namespace {

// A DOOR32.SYS, known by its own name, stands in for the DOOR.SYS: the
// caller's line it names reaches the ports unless MIRVANDO_COM1 is set.
TEST(RunDoorDoor32, ItsValuesAndItsLineReachTheRun) {
  struct Case {
    const char* Name;
    // MIRVANDO_COM1 takes precedence over the line named in the file, in which case the opening is
    // told no line at all. It also makes a type 0 call, otherwise local, use the port.
    const char* Com1;  // nullptr: unset
    const char* Type;
    const char* LineTold;  // to the port's opening
    int Opens;  // the caller gives no key at the end prompt: the colour pass only
  };
  const Case cases[] = {
      {"telnet socket", nullptr, "2", "telnet:7", 1},
      {"the variable wins", "stdio", "2", "", 1},
      {"type 0 with the variable set", "fd:3", "0", "", 1},
      {"type 0 alone is a local call", nullptr, "0", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorCall call;
    call.settings[2] = "nodes/3/door32.sys";
    if (c.Com1 != nullptr) {
      call.fake.environment.entries.push_back(std::string("MIRVANDO_COM1=") + c.Com1);
    }
    call.fake.files.files["nodes/3/door32.sys"] =
        std::string(c.Type) + "\n7\n9600\nBBS\n1\nReal Name\nHandle\n30\n60\n1\n3\n";
    call.drop_missing = true;
    EXPECT_EQ(0, call.run());
    ASSERT_EQ(static_cast<std::size_t>(c.Opens), call.fake.ports.opens.size());
    for (const testing::FakeSerialPorts::Open& open : call.fake.ports.opens) {
      EXPECT_EQ(c.LineTold, open.HandedOverLine.Value);
    }
    const std::string& list = call.fake.files.files[kHistory];
    EXPECT_NE(std::string::npos, list.find("Handle                  \xb3                    \xb3"))
        << list;
  }
}

// A DOOR32.SYS gives one rate for both speeds: the port opens at a speed it
// takes whatever settings line 14 says, and the Baud column shows the rate.
TEST(RunDoorDoor32, ThePortGetsASpeedItTakesAndTheListTheRate) {
  struct Case {
    const char* Rate;
    const char* UseLockedSpeed;
    unsigned PortSpeed;
    const char* Baud;
  };
  const Case cases[] = {
      {"115200", "N", 0, " 11.5"}, {"115200", "Y", 0, " 11.5"}, {"19200", "N", 19200, " 19.2"},
      {"2400", "Y", 2400, " 2400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Rate) + ", line 14 " + c.UseLockedSpeed);
    DoorCall call;
    call.settings[2] = "door32.sys";
    call.settings[14] = c.UseLockedSpeed;
    call.fake.files.files["door32.sys"] =
        "2\n7\n" + std::string(c.Rate) + "\nBBS\n1\nReal Name\nHandle\n30\n60\n1\n3\n";
    call.drop_missing = true;
    EXPECT_EQ(0, call.run());
    EXPECT_EQ("", call.log());
    ASSERT_EQ(1u, call.fake.ports.opens.size());
    EXPECT_EQ(c.PortSpeed, call.fake.ports.opens[0].Settings.Speed);
    const std::string& list = call.fake.files.files[kHistory];
    EXPECT_NE(std::string::npos, list.find(std::string("\xb3") + c.Baud + "\xb3")) << list;
  }
}

// A ListLength that reads below 1 (a word such as "forty" reads as 0)
// keeps only this caller: every run that drops the earlier rows for it
// notes it in the system log; a length of 1 written as such does not.
TEST_F(RunDoorTest, ListLengthBelowOneIsNotedAtEachRun) {
  // The last value is the counterpart: 1 keeps just as few rows as the others, but it was asked
  // for, so no note appears. The word and "0" both give a note that says 0, while "-1" is quoted
  // as -1.
  for (const char* length : {"forty", "0", "-1", "1"}) {
    SCOPED_TRACE(length);
    DoorCall t;
    t.settings[6] = length;
    t.fake.files.files[kHistory] = manyRows(3);
    t.fake.ports.line.incoming = {'x'};
    EXPECT_EQ(0, t.run());
    const bool below = std::string(length) != "1";
    const std::string reads = std::string(length) == "-1" ? "-1" : "0";
    EXPECT_EQ(below ? std::vector<std::string>{"settings line 6 (ListLength) reads as " + reads +
                                               ", below 1: the list keeps 1 caller, this one, "
                                               "and drops the rows before"}
                    : std::vector<std::string>{},
              t.fake.system_log.notes);
  }
}

TEST(RunDoorCharset, UnknownCharsetIsNotedAndTheCallerGetsCodePage437) {
  DoorCall cp437;
  EXPECT_EQ(0, cp437.run());
  DoorCall unknown;
  unknown.fake.environment.entries.push_back("MIRVANDO_CALLER_CHARSET=latin1");
  EXPECT_EQ(0, unknown.run());
  // The first run has no variable set, so equal output means that an unknown name changes nothing
  // the caller receives.
  EXPECT_EQ(cp437.modem(), unknown.modem());
  // A note, as for every other variable the run cannot read, not an error.
  EXPECT_EQ(std::vector<std::string>{"MIRVANDO_CALLER_CHARSET=\"latin1\" is none of cp437, utf-8, "
                                     "us-ascii; sending code page 437 to the caller"},
            unknown.fake.system_log.notes);
  EXPECT_TRUE(unknown.fake.system_log.lines.empty());
  EXPECT_TRUE(cp437.fake.system_log.notes.empty());
}

}  // namespace
}  // namespace mirvando
