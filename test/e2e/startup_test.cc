// The start of a run: the command interpreter, the settings file and the
// drop file, and the messages the sysop gets when either file is unusable.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// Each text line is filled up to 41 characters, the width of the dashed rules, so changed wording
// has to be filled up again.
const std::string kSettingsMessage = kClearLocal + repeat('-', 41) + "\r\n" +
                                     "Something is WRONG with  MIRVANDO.CFG.   \r\n" +
                                     "It is either missing from the Directory  \r\n" +
                                     "Or it is not configured correctly .......\r\n" +
                                     repeat('-', 41) + "\r\n";

std::string dropFileMessage(const std::string& path) {
  return kClearLocal + repeat('-', 48) + "\r\n" + " MIRVANDO reports it Cannot find " + path +
         "\r\n" + repeat('-', 48) + "\r\n";
}

// Each case makes the settings unusable in one way while the drop file is in place, so the message
// can only come from the settings. The run must still exit with 0 and send the caller nothing.
TEST(SettingsFile, UnusableSettingsShowTheSettingsMessageAndTouchNothing) {
  struct Case {
    const char* Name;
    int Line;            // the line changed, 0 for none
    std::string Value;
    bool Write;          // whether Mirvando.cfg is written at all
    bool DropLastLine;   // write only 15 lines
    bool AsFolder;       // Mirvando.cfg is a folder
  };
  // The two names with a byte 0 are built with an explicit length, as a plain literal would end at
  // that byte: 12 characters, the byte 0 and ".ANS" make 17; 12 and the byte 0 make 13.
  const Case cases[] = {
      {"missing", 0, "", false, false, false},
      {"15 lines", 0, "", true, true, false},
      {"title colour 31", 12, "31", true, false, false},
      {"BBS type 17", 15, "17", true, false, false},
      {"row tables above 16383", 6, "16381", true, false, false},
      {"row tables below 1", 6, "-5", true, false, false},
      {"byte 0 in the plain list's name", 3, std::string("LASTCALL.TXT\0.ANS", 17), true, false,
       false},
      {"byte 0 in the colour list's name", 4, std::string("LASTCALL.ANS\0", 13), true, false,
       false},
      {"a folder of that name", 0, "", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    if (c.Line != 0) {
      config.line(c.Line) = c.Value;
    }
    DropFileText drop = defaultDropFile();
    drop.line(1) = "COM1:";
    h.writeFile("DOOR.SYS", drop.text());
    std::vector<std::string> names = {"DOOR.SYS"};
    if (c.Write) {
      std::string text = config.text();
      if (c.DropLastLine) {
        // Cuts at the last "20" line, which leaves 15 lines only while the default settings end in
        // 20; with no match substr would keep the whole text.
        text = text.substr(0, text.rfind("20\r\n"));
      }
      h.writeFile("Mirvando.cfg", text);
      names.push_back("Mirvando.cfg");
    }
    if (c.AsFolder) {
      h.makeDir("Mirvando.cfg");
      names.push_back("Mirvando.cfg");
    }
    h.attachModem(1);
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(visible(result.Local), visible(kSettingsMessage));
    EXPECT_EQ(visible(result.Modem), "");
    // The listing is compared as a whole, so a list file or Mirvando.Err left behind fails the
    // case too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(h.listDir(), withSysopLog(names));
    EXPECT_TRUE(result.LocalCookedAfter);
  }
}

// With the caller on the standard streams there is no sysop screen; with no
// log daemon either, the sysop still finds the message and its reason in
// Mirvando.log beside the door, one line each with the date and time.
TEST(DropFile, MessageNoScreenNorSystemLogTakesGoesToTheDoorsLogFile) {
  if (systemLogListens()) {
    GTEST_SKIP() << "a log daemon listens on /dev/log: the lines go there";
  }
  DoorHarness h;
  h.writeFile("Mirvando.cfg", defaultConfig().text());
  h.setEnv("MIRVANDO_COM1", "stdio");
  RunResult result = h.run();
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_FALSE(h.exists("Mirvando.Err"));
  // The last digit of the seconds is left off, so a line logged from 13:45:00 to 13:45:09 matches.
  const std::string stamp = "2026-12-23 13:45:0";  // the door's clock, a moment after its start
  std::vector<std::string> lines;
  std::istringstream log(h.readFile("Mirvando.log").value_or(""));
  for (std::string line; std::getline(log, line);) {
    EXPECT_EQ(stamp, line.substr(0, stamp.size())) << line;
    // Date, blank, time and blank take 10 + 1 + 8 + 1 = 20 characters; a line no longer than that
    // is kept whole.
    lines.push_back(line.size() > 20 ? line.substr(20) : line);
  }
  ASSERT_EQ(4u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("read DOOR.SYS: No such file or directory"))
      << lines[0];
  EXPECT_EQ(std::string(48, '-'), lines[1]);
  EXPECT_EQ(" MIRVANDO reports it Cannot find DOOR.SYS", lines[2]);
  EXPECT_EQ(std::string(48, '-'), lines[3]);
}

TEST(DropFile, UnreadableDropFileShowsItsPathAndTouchesNothing) {
  struct Case {
    const char* Name;
    // Line2 goes into the settings as written, Path is what the message must show: for
    // "nodes/DOOR1.SYS   ; node 1" the blanks and the remark are gone.
    const char* Line2;
    const char* Path;
    const char* Folder;  // made in the scratch folder, or empty
  };
  const Case cases[] = {
      {"missing", "DOOR.SYS", "DOOR.SYS", ""},
      {"in a missing folder", "nodes/DOOR1.SYS   ; node 1", "nodes/DOOR1.SYS", ""},
      {"a folder of that name", "DOOR.SYS", "DOOR.SYS", "DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(2) = c.Line2;
    h.writeFile("Mirvando.cfg", config.text());
    std::vector<std::string> names = {"Mirvando.cfg"};
    if (*c.Folder != '\0') {
      h.makeDir(c.Folder);
      names.insert(names.begin(), c.Folder);
    }
    h.writeFile("LASTCALL.ANS", "old colour list\r\n");
    names.insert(names.begin(), "LASTCALL.ANS");
    h.attachModem(1);
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(visible(result.Local), visible(dropFileMessage(c.Path)));
    EXPECT_EQ(visible(result.Modem), "");
    // Names went in at the front, so the folder case holds LASTCALL.ANS, DOOR.SYS, Mirvando.cfg
    // and needs sorting to match the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(h.listDir(), withSysopLog(names));
    EXPECT_EQ(h.readFile("LASTCALL.ANS").value_or("missing"), "old colour list\r\n");
  }
}

// The run without settings proves the order: it ends with the settings message, yet shell.log is
// there, so the interpreter ran before the door gave up on the settings.
TEST(CommandInterpreter, StartedOnceBeforeTheSettingsAreRead) {
  for (bool with_settings : {true, false}) {
    SCOPED_TRACE(with_settings ? "with settings" : "without settings");
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(13) = "N";
    if (with_settings) {
      setUpDoor(h, config, defaultDropFile());
    }
    std::string shell = h.path("shell.sh");
    h.writeFile("shell.sh", "#!/bin/sh\necho \"$*\" >> shell.log\n");
    chmod(shell.c_str(), 0755);
    h.setEnv("COMSPEC", shell);
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 0);
    // The script appends a line for each start, so a second start would make the text differ. The
    // line also pins the arguments: /C, the interpreter's own path and /c.
    EXPECT_EQ(h.readFile("shell.log").value_or("missing"), "/C " + shell + " /c\n");
    if (with_settings) {
      expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
    } else {
      EXPECT_EQ(visible(result.Local), visible(kSettingsMessage));
    }
  }
}

}  // namespace
}  // namespace mirvando::e2e
