// The command line of the real binary: --help, --version, a wrong option, the
// words some BBS packages pass, and `--check` on good and faulty folders.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  DoorHarness h;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CommandResult result = runDoorCommand(h.dir(), {option});
    EXPECT_EQ(0, result.ExitStatus);
    EXPECT_TRUE(startsWith(result.Out, "Usage: mirvando [--check | --show [colour|plain] | "
                                       "--export json|html | --help\n                | --version]\n"))
        << result.Out;
    EXPECT_NE(std::string::npos, result.Out.find("\n      --check "));
    EXPECT_EQ("", result.Err);
  }
  const CommandResult version = runDoorCommand(h.dir(), {"--version"});
  EXPECT_EQ(0, version.ExitStatus);
  // The package's version: the door's own, and in a git checkout the count
  // of commits.
  EXPECT_EQ("mirvando " MIRVANDO_PACKAGE_VERSION "\n", version.Out);
  EXPECT_TRUE(startsWith(version.Out, "mirvando 3.2")) << version.Out;
  EXPECT_EQ("", version.Err);
  // Nothing was run: the folder is as empty as it was.
  EXPECT_TRUE(h.listDir().empty());
}

// A wrong option typed by the sysop at a terminal: the usage there, status 2,
// nothing run. Standard error a pipe (cron's mail, a shell's redirection)
// gets one line, and nothing goes to standard output.
TEST(CommandLine, RefusedOptionShowsTheUsageOnATerminalAndOneLineInAPipe) {
  const std::vector<std::vector<std::string>> refused = {
      {"--chek"}, {"-x"}, {"--check=yes"}, {"--show", "rainbow"}, {"--dropfile"}};
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    DoorHarness h;
    setUpDoor(h, defaultConfig(), defaultDropFile());
    const std::string before = folderSnapshot(h.dir());
    h.setArguments(arguments);
    const RunResult result = h.run();
    EXPECT_EQ(2, result.ExitStatus);
    EXPECT_TRUE(startsWith(result.Local, "mirvando: ")) << visible(result.Local);
    EXPECT_NE(std::string::npos, result.Local.find("\nUsage: mirvando ")) << visible(result.Local);
    EXPECT_EQ(before, folderSnapshot(h.dir()));

    const CommandResult piped = runDoorCommand(h.dir(), arguments);
    EXPECT_EQ(2, piped.ExitStatus);
    EXPECT_EQ("", piped.Out);
    EXPECT_TRUE(startsWith(piped.Err, "mirvando: ")) << piped.Err;
    EXPECT_EQ(1, std::count(piped.Err.begin(), piped.Err.end(), '\n')) << piped.Err;
    EXPECT_EQ('\n', piped.Err.back());
    EXPECT_NE(std::string::npos, piped.Err.find("mirvando --help")) << piped.Err;
    EXPECT_FALSE(h.exists("LASTCALL.ANS"));
    EXPECT_FALSE(h.exists("Mirvando.Err"));
  }
}

// A cron job with a mistyped command, its standard error a pipe or a file:
// one line there, even where the settings name a DOOR32.SYS (a sysop's
// command is never a call), and none where a variable makes standard error
// possibly the caller's line on a call.
TEST(CommandLine, RefusedOptionFromCronReachesItsPipeOrFile) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    std::map<std::string, std::string> Environment;
    std::string DropFile;  // settings line 2
    bool OneLine;
  };
  const Case cases[] = {
      {"--export htm", {"--export", "htm"}, {}, "DOOR.SYS", true},
      {"--show rainbow, settings naming a DOOR32.SYS", {"--show", "rainbow"}, {},
       "drop/door32.sys", true},
      {"--export=csv with MIRVANDO_COM1=stdio", {"--export=csv"}, {{"MIRVANDO_COM1", "stdio"}},
       "DOOR.SYS", true},
      {"--network alone with MIRVANDO_COM1=stdio", {"--network"}, {{"MIRVANDO_COM1", "stdio"}},
       "DOOR.SYS", true},
      {"a board's -N1 with MIRVANDO_COM1=stdio", {"-N1"}, {{"MIRVANDO_COM1", "stdio"}},
       "DOOR.SYS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(2) = c.DropFile;
    setUpDoor(h, config, defaultDropFile());
    const CommandResult piped = runDoorCommand(h.dir(), c.Arguments, c.Environment);
    EXPECT_EQ(2, piped.ExitStatus);
    EXPECT_EQ("", piped.Out);
    if (c.OneLine) {
      EXPECT_TRUE(startsWith(piped.Err, "mirvando: ")) << piped.Err;
      EXPECT_EQ(1, std::count(piped.Err.begin(), piped.Err.end(), '\n')) << piped.Err;
    } else {
      EXPECT_EQ("", piped.Err);
    }
    // Standard error a file, as `2>>cron.log` makes it: the same line.
    std::vector<std::string> words = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>cron.log",
                                      MIRVANDO_BINARY};
    words.insert(words.end(), c.Arguments.begin(), c.Arguments.end());
    const CommandResult to_file = runCommand(h.dir(), words, c.Environment);
    EXPECT_EQ(2, to_file.ExitStatus);
    EXPECT_EQ("", to_file.Out + to_file.Err);
    EXPECT_EQ(piped.Err, h.readFile("cron.log").value_or("(no cron.log)"));
  }
}

// A BBS that hands the door the caller on its standard streams, with a word
// of its own the door refuses: status 2, nothing recorded, and not a byte of
// usage on the caller's line.
TEST(CommandLine, RefusedOptionNeverReachesTheCallersLine) {
  struct Case {
    std::string Variable;  // empty: no COM variable
    std::string Value;
    std::string DropFile;  // settings line 2
    std::vector<std::string> Arguments;
  };
  const std::vector<Case> cases = {
      {"MIRVANDO_COM1", "stdio", "DOOR.SYS", {"-N1", "/bbs/node1/DOOR.SYS"}},
      {"MIRVANDO_COM2", "fd:5", "DOOR.SYS", {"-N1"}},
      // A device path that is the door's own standard error.
      {"MIRVANDO_COM1", "/proc/self/fd/2", "DOOR.SYS", {"-N1"}},
      // No COM variable: a DOOR32.SYS, named on the command line or in the
      // settings, may name the caller's line itself.
      {"", "", "DOOR.SYS", {"--node=1", "--dropfile", "/bbs/node1/door32.sys"}},
      {"", "", "drop/DOOR32.SYS", {"-N1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Variable + "=" + c.Value + " " + c.DropFile);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(2) = c.DropFile;
    setUpDoor(h, config, remoteCaller("COM1:"), "\n");
    if (!c.Variable.empty()) {
      h.setEnv(c.Variable, c.Value);
    }
    h.setArguments(c.Arguments);
    const RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(2, result.ExitStatus);
    EXPECT_EQ("", visible(result.Local));
    EXPECT_FALSE(h.exists("LASTCALL.ANS"));
    EXPECT_FALSE(h.exists("LASTCALL.TXT"));
  }
}

// One folder and one Mirvando.cfg serve every node: each call's drop file on
// the command line, in place of settings line 2 (which names none here);
// --check looks at the same file.
TEST(CommandLine, DropFileOptionTakesThePlaceOfSettingsLine2) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(2) = "no-such-folder/DOOR.SYS";
  setUpDoor(h, config, defaultDropFile());
  h.makeDir("node7");
  DropFileText drop = defaultDropFile();
  drop.line(10) = "Grace Hopper";
  h.writeFile("node7/DOOR.SYS", drop.text());

  const CommandResult check =
      runCheckCommand(h.dir(), {"--dropfile=node7/DOOR.SYS"});
  EXPECT_NE(std::string::npos, check.Out.find("  drop file    \"node7/DOOR.SYS\" (--dropfile): "))
      << check.Out;
  EXPECT_NE(std::string::npos, check.Out.find("  name \"Grace Hopper\""));
  EXPECT_EQ(std::string::npos, check.Out.find("no-such-folder/DOOR.SYS\" is missing"));

  const CommandResult run = runDoorCommand(h.dir(), {"--dropfile", "node7/DOOR.SYS", "7"},
                                           {{"MIRVANDO_LOCAL", "none"}});
  EXPECT_EQ(0, run.ExitStatus) << run.Err;
  const std::optional<std::string> colour = h.readFile("LASTCALL.ANS");
  ASSERT_TRUE(colour.has_value());
  EXPECT_NE(std::string::npos, colour->find("Grace Hopper"));
  EXPECT_EQ(std::string::npos, colour->find("Ada Lovelace"));
}

// A door entry copied from another door may pass a node number and the drop
// file's name: the call runs as if they were not there.
TEST(CommandLine, BareWordsAreIgnoredAndTheCallRuns) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), defaultDropFile());
  const CommandResult result =
      runDoorCommand(h.dir(), {"1", "DOOR.SYS"}, {{"MIRVANDO_LOCAL", "none"}});
  EXPECT_EQ(0, result.ExitStatus) << result.Err;
  const std::optional<std::string> colour = h.readFile("LASTCALL.ANS");
  ASSERT_TRUE(colour.has_value());
  EXPECT_NE(std::string::npos, colour->find("Ada Lovelace"));
  EXPECT_TRUE(h.exists("LASTCALL.TXT"));
}

// The folder a sysop sets up for a telnet BBS: the caller on the door's
// standard input and output, on COM1.
void setUpTelnetDoor(const DoorHarness& h, ConfigFile config) {
  DropFileText drop = remoteCaller("COM1:");
  setUpDoor(h, config, drop, "\n");
}

const std::map<std::string, std::string> kStdioLine = {{"MIRVANDO_COM1", "stdio"}};

// The check's verdict, `verdict` on a machine with a system log; without
// one, the check names that as one surprise more, with the file the
// messages go to instead.
void expectVerdict(const std::string& out, const std::string& verdict,
                   const std::string& folder) {
  // Where the check runs adds surprises of its own: no log daemon, and root
  // (CI runs the tests as root), who passes every permission check.
  int surprises = 0;
  if (!systemLogListens()) {
    ++surprises;
    EXPECT_NE(std::string::npos,
              out.find("\n  SURPRISE: there is no system log: the door's messages go to \"" +
                       std::filesystem::canonical(folder).string() + "/Mirvando.log\"\n"))
        << out;
  }
  if (geteuid() == 0) {
    ++surprises;
    EXPECT_NE(std::string::npos,
              out.find("\n  SURPRISE: this check runs as root, who passes every permission "
                       "check\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("sudo -u bbs mirvando --check")) << out;
  }
  const bool fails = verdict.find("would fail") != std::string::npos;
  const std::string more = surprises == 0 ? ""
                           : std::string(fails ? ", and " : ", but ") + std::to_string(surprises) +
                                 (surprises == 1 ? " thing" : " things") + " may surprise you";
  EXPECT_NE(std::string::npos, out.find("\n" + verdict + more + ".\n")) << out;
}

// Runs of blanks as one: where the check broke a line at a run of blanks
// (before "<- this call's port"), the line joined again has one.
std::string oneBlankEach(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') {
      out += c;
    }
  }
  return out;
}

// Each of `lines` stands in the check's report.
void expectReportHolds(const std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& expected : lines) {
    EXPECT_NE(std::string::npos, oneBlankEach(out).find(oneBlankEach(expected)))
        << expected << "\n" << out;
  }
}

// Gigabytes past the lines the door reads of its settings and drop file cost
// --check and a refused command line nothing, as they cost a run nothing:
// each file is a normal one that goes on as a sparse 4 GiB, and the door is
// held to 64 MiB of address space.
TEST(CheckCommand, GigabytesBeyondTheLinesReadCostNothing) {
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  for (const char* file : {"Mirvando.cfg", "DOOR.SYS", "DOOR32.SYS"}) {
    SCOPED_TRACE(file);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), defaultDropFile());
    if (std::string_view(file) == "DOOR32.SYS") {
      // Its 11 lines, then zeros: read as far as a DOOR.SYS's 29 they were
      // too long to hold.
      ConfigFile config = defaultConfig();
      config.line(2) = file;
      h.writeFile("Mirvando.cfg", config.text());
      h.writeFile(file, "0\r\n-1\r\n38400\r\nA BBS\r\n12\r\nGrace Hopper\r\nGrace\r\n50\r\n58\r\n"
                        "1\r\n3\r\n");
    }
    const CommandResult normal = runDoorCommand(h.dir(), {"--check"});
    ASSERT_EQ(0, truncate(h.path(file).c_str(), 4LL << 30));
    const CommandResult check =
        runCommand(h.dir(), {"/bin/sh", "-c", "ulimit -v 65536 && exec \"$0\" --check",
                             MIRVANDO_BINARY});
    EXPECT_EQ(normal.ExitStatus, check.ExitStatus) << check.Out << check.Err;
    EXPECT_EQ(normal.Out, check.Out);
  }
  // With MIRVANDO_COM1 unset, a refused command line at a terminal looks at
  // settings line 2: a DOOR32.SYS there may name standard error as the
  // caller's line, so the usage must not be printed on it.
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(2) = "drop/DOOR32.SYS";
  setUpDoor(h, config, remoteCaller("COM1:"), "\n");
  ASSERT_EQ(0, truncate(h.path("Mirvando.cfg").c_str(), 4LL << 30));
  h.setArguments({"-N1"});
  h.limitAddressSpace(64L << 20);
  const RunResult refused = h.run();
  EXPECT_EQ(2, refused.ExitStatus) << describe(refused);
  EXPECT_EQ("", visible(refused.Local));
}

TEST(CheckCommand, GoodFolderIsExplainedAndPassesWithoutTouchingIt) {
  DoorHarness h;
  setUpTelnetDoor(h, defaultConfig());
  h.writeFile("LASTCALL.ANS", historyFile(sampleRows(3)));
  const std::string before = folderSnapshot(h.dir());
  const CommandResult result = runCheckCommand(h.dir(), {}, kStdioLine);
  EXPECT_EQ(0, result.ExitStatus) << result.Out;
  EXPECT_EQ("", result.Err);
  expectReportHolds(result.Out, {
      " 1  \"BBS\\Night Owl BBS\"\n    BbsName = \"Night Owl BBS\" ends the title line\n",
      " 3  \"LASTCALL.TXT\"\n    PlainListPath = \"LASTCALL.TXT\"\n",
      " 6  \"15\"\n    ListLength = 15: the list keeps 15 callers (row tables of 18 "
      "entries)\n",
      "12  \"5\"\n    TitleColourNumber = 5: title letter \"e\", bright cyan\n",
      "13  \"Y\"\n    ShowToCaller = yes: the list is shown to the caller\n",
      "15  \"4\"\n    BbsTypeNumber = 4: BBS type \"D\", display codes \" \" and \"^B\"\n",
      "16  \"20\"\n    QuietLevelText = level 20: recorded, but not shown the list\n",
      "  colour list  \"LASTCALL.ANS\": a file, can be read and written, 3 callers listed; "
      "folder \"" + std::filesystem::canonical(h.dir()).string() + "\" can be written\n",
      "  drop file    \"DOOR.SYS\": a file, can be read (a run only reads it)\n",
      "  COM1  MIRVANDO_COM1=stdio: the door's standard input and output  <- this call's "
      "port\n",
      "  name \"Ada Lovelace\", from \"London, UK\"\n",
      "  listed: recorded, and shown the colour list\n",
  });
  expectVerdict(result.Out, "A run would work", h.dir());
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(std::string::npos,
              result.Out.find("\n" + std::string(n < 10 ? " " : "") + std::to_string(n) + "  \""));
  }
  EXPECT_EQ(before, folderSnapshot(h.dir()));
}

TEST(CheckCommand, EachSettingsFailureIsNamedAndFails) {
  struct Case {
    const char* Name;
    int Line;  // 0: the file is missing; -1: it holds 15 lines
    const char* Value;
    const char* Named;
  };
  const Case cases[] = {
      {"missing", 0, "", "FAILS A RUN: there is no Mirvando.cfg in this folder\n"},
      {"15 lines", -1, "", "FAILS A RUN: Mirvando.cfg holds 15 lines; a run needs 16\n"},
      {"title colour 31", 12, "31",
       "FAILS A RUN: line 12 (TitleColourNumber) \"31\": 31 picks past the end of the choice "
       "list (at most 30)\n"},
      {"BBS type 17", 15, "17",
       "FAILS A RUN: line 15 (BbsTypeNumber) \"17\": 17 picks past the end of the choice list "
       "(at most 16)\n"},
      {"row tables above 16383", 6, "16381",
       "FAILS A RUN: line 6 (ListLength) \"16381\": 16381 gives row tables of 16384 entries; "
       "they hold 1 to 16383\n"},
      {"row tables below 1", 6, "-5",
       "FAILS A RUN: line 6 (ListLength) \"-5\": -5 gives row tables of -2 entries; they hold 1 "
       "to 16383\n"},
      {"head breaks above 16383", 11, "16384",
       "FAILS A RUN: line 11 (HeadBreaks) \"16384\": 16384 asks for more than 16383 line "
       "ends\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    if (c.Line > 0) {
      config.line(c.Line) = c.Value;
    }
    setUpTelnetDoor(h, config);
    if (c.Line == 0) {
      std::remove(h.path("Mirvando.cfg").c_str());
    } else if (c.Line < 0) {
      const std::string text = config.text();
      h.writeFile("Mirvando.cfg", text.substr(0, text.rfind("20\r\n")));
    }
    const std::string before = folderSnapshot(h.dir());
    const CommandResult result = runCheckCommand(h.dir(), {}, kStdioLine);
    EXPECT_EQ(1, result.ExitStatus) << result.Out;
    EXPECT_NE(std::string::npos, result.Out.find(c.Named)) << result.Out;
    EXPECT_NE(std::string::npos, result.Out.find("\n    fix: ")) << result.Out;
    if (c.Line <= 0) {
      // A run stops at the settings file; the check tells no more.
      EXPECT_NE(std::string::npos, result.Out.find("\nA run would fail: 1 problem fails it"))
          << result.Out;
      EXPECT_EQ(1, countOf(result.Out, "FAILS A RUN: ")) << result.Out;
    } else {
      expectVerdict(result.Out, "A run would fail: 1 problem fails it", h.dir());
    }
    EXPECT_EQ(before, folderSnapshot(h.dir()));
  }
}

// A read-only tmpfs, unmounted again when the test ends: a folder no one may
// write in, root included.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& path) : path_(path) {
    mkdir(path.c_str(), 0755);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) {
      umount2(path_.c_str(), MNT_DETACH);
    }
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(CheckCommand, ListPathThatCannotBeWrittenFails) {
  struct Case {
    const char* Name;
    const char* Path;
    bool ReadOnlyFolder;  // "ro" is mounted read-only
    const char* Named;
  };
  const Case cases[] = {
      {"folder missing", "lists/LASTCALL.ANS", false,
       "FAILS A RUN: the folder \"DIR/lists\" of the colour list does not exist\n"},
      {"folder read-only", "ro/LASTCALL.ANS", true,
       "FAILS A RUN: the folder \"DIR/ro\" of the colour list cannot be written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(4) = c.Path;
    setUpTelnetDoor(h, config);
    std::optional<ReadOnlyMount> read_only;
    if (c.ReadOnlyFolder) {
      read_only.emplace(h.path("ro"));
      if (!read_only->mounted()) {
        continue;  // no mounting here: the unit tests cover a read-only folder
      }
    }
    const std::string before = folderSnapshot(h.dir());
    const CommandResult result = runCheckCommand(h.dir(), {}, kStdioLine);
    EXPECT_EQ(1, result.ExitStatus) << result.Out;
    // The folder is named in full (DIR: the scratch folder).
    std::string named = c.Named;
    named.replace(named.find("DIR"), 3, std::filesystem::canonical(h.dir()).string());
    EXPECT_NE(std::string::npos, result.Out.find(named)) << result.Out;
    EXPECT_EQ(before, folderSnapshot(h.dir()));
  }
}

// What a sysop met on a real board: a word in line 6 that would cut the
// shared list to one row, a local call on a door whose screen is the
// caller's line, an idle timeout with a unit.
TEST(CheckCommand, WhatWouldCutOrHideTheListIsNamed) {
  struct Case {
    const char* Name;
    const char* ListLength;
    const char* PortWord;
    std::map<std::string, std::string> Environment;
    int ExitStatus;
    const char* Named;
  };
  const Case cases[] = {
      {"a word in line 6", "forty", "COM1:", kStdioLine, 1,
       "FAILS A RUN: line 6 (ListLength) \"forty\" is not a whole number: it reads as 0, so the "
       "list keeps 1 caller; it holds 39 now\n"},
      {"a local call on the caller's line", "40", "COM0:", kStdioLine, 1,
       "FAILS A RUN: a local call (COM0: in DOOR.SYS line 1), and there is no local screen "
       "(MIRVANDO_COM1=stdio)\n"},
      // The check runs with no controlling terminal, as a board started as
      // a daemon runs the door: /dev/tty is there, but does not open.
      {"a local call with no controlling terminal", "40", "COM0:", {}, 1,
       "FAILS A RUN: a local call (COM0: in DOOR.SYS line 1), and the local screen \"/dev/tty\" "
       "(the controlling terminal) does not open (No such device or address)\n"},
      {"an idle timeout with a unit", "40", "COM1:",
       {{"MIRVANDO_COM1", "stdio"}, {"MIRVANDO_IDLE_TIMEOUT", "5s"}}, 0,
       "SURPRISE: MIRVANDO_IDLE_TIMEOUT is \"5s\", not a whole number of seconds, so a run takes "
       "300 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(6) = c.ListLength;
    setUpDoor(h, config, remoteCaller(c.PortWord), "\n");
    h.writeFile("LASTCALL.ANS", historyFile(sampleRows(39)));
    const CommandResult result = runCheckCommand(h.dir(), {}, c.Environment);
    EXPECT_EQ(c.ExitStatus, result.ExitStatus) << result.Out;
    EXPECT_NE(std::string::npos, result.Out.find(c.Named)) << result.Out;
  }
}

// The first cause of "the caller sees nothing": a board that writes comm
// type 0 for every caller (WWIV on Linux: the socket in line 2; Synchronet's
// standard I/O: -1), with no MIRVANDO_COM1 in the wrapper. A run would send
// the caller nothing; the check fails it, names the fix, and passes once
// the wrapper's variable is set.
TEST(CheckCommand, Door32OfCommType0HandingOverACallerFailsWithoutTheVariable) {
  struct Case {
    const char* Board;
    const char* Handle;
    const char* Com1;  // the fix
  };
  const Case cases[] = {{"WWIV 5 on Linux", "4", "telnet:4"},
                        {"Synchronet, standard I/O", "-1", "stdio"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), defaultDropFile());
    h.writeFile("door32.sys", std::string("0\r\n") + c.Handle +
                                  "\r\n38400\r\nBBS\r\n1\r\nGrace Hopper\r\nGRACE\r\n100\r\n"
                                  "60\r\n1\r\n1\r\n");
    const CommandResult result = runCheckCommand(h.dir(), {"--dropfile", "door32.sys"});
    EXPECT_EQ(1, result.ExitStatus) << result.Out;
    EXPECT_NE(std::string::npos,
              result.Out.find("FAILS A RUN: DOOR32.SYS says comm type 0, a local call, with comm "
                              "handle "))
        << result.Out;
    EXPECT_NE(std::string::npos, result.Out.find(std::string("MIRVANDO_COM1=") +
                                                 (c.Handle[0] == '-' ? "stdio" : "telnet:N")))
        << result.Out;
    const CommandResult fixed = runCheckCommand(h.dir(), {"--dropfile", "door32.sys"},
                                               {{"MIRVANDO_COM1", c.Com1}});
    EXPECT_EQ(0, fixed.ExitStatus) << fixed.Out;
  }
}

// The check names the user it looks through; as root it says that root
// passes every permission check, and how to check as the board's user.
TEST(CheckCommand, NamesTheUserItChecksAs) {
  DoorHarness h;
  setUpTelnetDoor(h, defaultConfig());
  const CommandResult result = runCheckCommand(h.dir(), {}, kStdioLine);
  const std::string uid = "(uid " + std::to_string(geteuid()) + ")";
  EXPECT_NE(std::string::npos, result.Out.find(uid + "\n")) << result.Out;
  EXPECT_NE(std::string::npos, result.Out.find("Files a run uses, as ")) << result.Out;
  EXPECT_EQ(geteuid() == 0,
            result.Out.find("SURPRISE: this check runs as root") != std::string::npos)
      << result.Out;
}

// A run replaces the file a link leads to, in that file's folder: the check
// looks at that folder, not the link's.
TEST(CheckCommand, ListBehindALinkIsCheckedWhereItIsWritten) {
  DoorHarness h;
  setUpTelnetDoor(h, defaultConfig());
  ASSERT_EQ(0, symlink("gone/LASTCALL.ANS", h.path("LASTCALL.ANS").c_str()));
  const CommandResult result = runCheckCommand(h.dir(), {}, kStdioLine);
  EXPECT_EQ(1, result.ExitStatus) << result.Out;
  // Line 4 names the link as meant: the link's target is what is at fault.
  EXPECT_NE(std::string::npos,
            result.Out.find("FAILS A RUN: the colour list \"LASTCALL.ANS\" is a symbolic link "
                            "to \"gone/LASTCALL.ANS\", whose folder \"" +
                            std::filesystem::canonical(h.dir()).string() +
                            "/gone\" does not exist\n"))
      << result.Out;
  EXPECT_NE(std::string::npos,
            result.Out.find("  colour list  \"LASTCALL.ANS\": a symbolic link to "
                            "\"gone/LASTCALL.ANS\", which does not exist;"))
      << result.Out;
  EXPECT_EQ(std::string::npos, result.Out.find("correct line 4")) << result.Out;
}

// A socket door's DOOR32.SYS, the node's only drop file: the check reads it
// as the run does, with the telnet socket it names as the caller's line. The
// board hands that descriptor to each call; the check has none, and passes.
TEST(CheckCommand, Door32FolderIsCheckedWithTheLineItNames) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), defaultDropFile());
  h.makeDir("node3");
  h.writeFile("node3/door32.sys",
              "2\r\n7\r\n38400\r\nNight Owl BBS\r\n12\r\nGrace Brewster Hopper\r\nGrace\r\n"
              "30\r\n58\r\n1\r\n3\r\n");
  const std::string before = folderSnapshot(h.dir());
  const CommandResult result =
      runCheckCommand(h.dir(), {"--dropfile", "node3/door32.sys"}, {});
  EXPECT_EQ(0, result.ExitStatus) << result.Out;
  expectReportHolds(result.Out, {
      "  drop file    \"node3/door32.sys\" (--dropfile): a file, read as DOOR32.SYS (its "
      "name), can be read (a run only reads it)\n",
      "  local screen none (the drop file's line telnet:7)\n",
      "  COM1  MIRVANDO_COM1 not set, so the drop file's line telnet:7: descriptor 7, the "
      "telnet protocol on it, handed over by the BBS with each call (this check's own "
      "process need not have it open)  <- this call's port\n",
      "  name \"Grace\", from \"\"\n",
      "  listed: recorded, and shown the colour list\n",
  });
  expectVerdict(result.Out, "A run would work", h.dir());
  EXPECT_EQ(before, folderSnapshot(h.dir()));
}

TEST(CheckCommand, SpeedAboveWhatThePortTakesFailsAndAnUnsetPortSurprises) {
  DoorHarness h;
  DropFileText drop = remoteCaller("COM1:");
  drop.line(2) = "115200";
  setUpDoor(h, defaultConfig(), drop);
  const CommandResult result = runCheckCommand(h.dir(), {});
  EXPECT_EQ(1, result.ExitStatus) << result.Out;
  EXPECT_NE(std::string::npos,
            result.Out.find("FAILS A RUN: the device string \"COM1:115200,N,8,1,CS,DS,CD\" "
                            "cannot be used (error 64)\n"))
      << result.Out;
  EXPECT_NE(std::string::npos,
            result.Out.find("SURPRISE: MIRVANDO_COM1 is not set, so COM1 is /dev/ttyS0\n"))
      << result.Out;
}

}  // namespace
}  // namespace mirvando::e2e
