// The list outside a call: --show and --export of the real binary.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// A folder with a list of `callers` calls of the default caller's name with
// a number.
void recordCalls(DoorHarness& h, int callers) {
  ConfigFile config = quietDisplayConfig();
  for (int i = 1; i <= callers; ++i) {
    DropFileText drop = defaultDropFile();
    drop.line(10) = "Caller " + std::to_string(i);
    setUpDoor(h, config, drop);
    ASSERT_EQ(0, h.run().ExitStatus);
  }
}

TEST(Export, JsonHtmlAndShowOfTheListTheDoorWrote) {
  DoorHarness h;
  recordCalls(h, 3);
  const std::string before = folderSnapshot(h.dir());

  const CommandResult json = runDoorCommand(h.dir(), {"--export", "json"});
  EXPECT_EQ(0, json.ExitStatus) << json.Err;
  EXPECT_NE(std::string::npos, json.Out.find("\"count\": 3"));
  EXPECT_NE(std::string::npos, json.Out.find("\"bbs\": \"Night Owl BBS\""));
  for (const char* name : {"\"Caller 1\"", "\"Caller 2\"", "\"Caller 3\""}) {
    EXPECT_EQ(1, countOf(json.Out, name)) << name << json.Out;
  }
  // Newest first.
  EXPECT_LT(json.Out.find("Caller 3"), json.Out.find("Caller 1"));

  const CommandResult html = runDoorCommand(h.dir(), {"--export", "html"});
  EXPECT_EQ(0, html.ExitStatus) << html.Err;
  EXPECT_EQ(0u, html.Out.find("<!DOCTYPE html>"));
  EXPECT_EQ(1, countOf(html.Out, "Caller 2"));

  // The plain list as it stands, in the bytes of the file (the locale is C),
  // into the pipe without the BBS's display codes that start it (^B, a form
  // feed): text that `file` calls text.
  const CommandResult plain = runDoorCommand(h.dir(), {"--show", "plain"});
  EXPECT_EQ(0, plain.ExitStatus) << plain.Err;
  const std::string stored = h.readFile("LASTCALL.TXT").value_or("");
  ASSERT_EQ(0u, stored.find("\x02\x0c\r\n"));
  EXPECT_EQ(stored.substr(2), plain.Out);
  const CommandResult colour = runDoorCommand(h.dir(), {"--show"});
  EXPECT_EQ(0, colour.ExitStatus) << colour.Err;
  EXPECT_EQ(std::string::npos, colour.Out.find("\x1b[2J")) << visible(colour.Out);
  EXPECT_EQ(std::string::npos, colour.Out.find('\x02')) << visible(colour.Out);
  EXPECT_NE(std::string::npos, colour.Out.find("\x1b[0;36m")) << visible(colour.Out);

  // Nothing recorded, nothing written.
  EXPECT_EQ(before, folderSnapshot(h.dir()));

  const CommandResult to_file =
      runDoorCommand(h.dir(), {"--export", "json", "--output", "lastcallers.json"});
  EXPECT_EQ(0, to_file.ExitStatus) << to_file.Err;
  EXPECT_EQ(json.Out, h.readFile("lastcallers.json").value_or(""));
  EXPECT_EQ(2, runDoorCommand(h.dir(), {"--export", "xml"}).ExitStatus);
  const CommandResult over_list =
      runDoorCommand(h.dir(), {"--export", "json", "--output", "./LASTCALL.ANS"});
  EXPECT_EQ(1, over_list.ExitStatus);
  EXPECT_NE(std::string::npos, over_list.Err.find("names a list file"));

  // When the list was written, in the local time zone with its offset:
  // 2026-12-24 20:05:00 UTC is 21:05 in Central Europe.
  const timespec times[2] = {{1798142700, 0}, {1798142700, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, h.path("LASTCALL.ANS").c_str(), times, 0));
  const std::map<std::string, std::string> central_europe = {{"TZ", "CET-1"}};
  EXPECT_NE(std::string::npos,
            runDoorCommand(h.dir(), {"--export", "json"}, central_europe)
                .Out.find("\n  \"updated\": \"2026-12-24T21:05:00+01:00\",\n"));
  EXPECT_NE(std::string::npos,
            runDoorCommand(h.dir(), {"--export", "html"}, central_europe)
                .Out.find("<p>Updated <time datetime=\"2026-12-24T21:05:00+01:00\">2026-12-24 "
                          "21:05 (UTC+01:00)</time></p>"));
}

// A command that fails says what the system said, not the error number's
// old wording ("Path not found", "Path/File access error").
TEST(Export, FailuresSayWhatTheSystemSaid) {
  DoorHarness h;
  recordCalls(h, 1);
  h.makeDir("folder.json");
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  };
  const Case cases[] = {
      {{"--export", "json", "--output", "nowhere/last.json"},
       "mirvando: cannot write \"nowhere/last.json\": No such file or directory\n"},
      {{"--export", "html", "--output", "folder.json"},
       "mirvando: cannot write \"folder.json\": not a regular file (a folder)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const CommandResult result = runDoorCommand(h.dir(), c.Args);
    EXPECT_EQ(1, result.ExitStatus);
    EXPECT_EQ(c.Err, result.Err);
  }
  std::remove(h.path("Mirvando.cfg").c_str());
  EXPECT_EQ("mirvando: cannot read Mirvando.cfg: No such file or directory\n",
            runDoorCommand(h.dir(), {"--show"}).Err);
}

// A damaged list is one answer: --export, --show (either list) and --check
// each name it and give status 1, and none changes it.
TEST(Export, DamagedListIsOneAnswerAcrossTheCommands) {
  DoorHarness h;
  recordCalls(h, 1);
  const std::string damaged = "\xc7 separator\r\nno frame here\r\n";
  h.writeFile("LASTCALL.ANS", damaged);
  const std::map<std::string, std::string> stdio = {{"MIRVANDO_COM1", "stdio"}};
  const std::vector<std::vector<std::string>> commands = {
      {"--export", "json"}, {"--export", "html"}, {"--show"}, {"--show", "plain"}, {"--check"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + (command.size() > 1 ? " " + command[1] : ""));
    const CommandResult result = runDoorCommand(h.dir(), command, stdio);
    EXPECT_EQ(1, result.ExitStatus) << result.Out << result.Err;
    EXPECT_NE(std::string::npos,
              (result.Err + result.Out).find("\"LASTCALL.ANS\" is damaged (list row without its frame byte)"))
        << result.Err << result.Out;
    EXPECT_EQ(damaged, h.readFile("LASTCALL.ANS").value_or(""));
  }
}

// Calls go on while the web page is exported: each export shows a whole
// list, old or new, never a half-written one.
TEST(Export, ListRewrittenMeanwhileIsExportedWhole) {
  DoorHarness h;
  // A full list (the settings keep 15 rows), so that every call rewrites
  // all of it.
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  h.writeFile("LASTCALL.ANS", historyFile(sampleRows(15)));
  std::atomic<bool> calls_done{false};
  std::thread calls([&] {
    for (int i = 0; i < 6; ++i) {
      h.run();
    }
    calls_done = true;
  });
  int exports = 0;
  while (!calls_done || exports < 5) {
    const CommandResult json = runDoorCommand(h.dir(), {"--export", "json"});
    ASSERT_EQ(0, json.ExitStatus) << json.Err;
    const std::size_t count_at = json.Out.find("\"count\": ");
    ASSERT_NE(std::string::npos, count_at);
    const int count = std::stoi(json.Out.substr(count_at + 9));
    EXPECT_EQ(count, countOf(json.Out, "\"name\": ")) << json.Out;
    EXPECT_GE(count, 15);  // the list keeps 15 rows
    ++exports;
  }
  calls.join();
}

}  // namespace
}  // namespace mirvando::e2e
