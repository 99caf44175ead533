// Many nodes over the same list files, and runs killed while they write.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"
#include "test/e2e/process_state.h"

namespace mirvando::e2e {
namespace {

constexpr int kNodes = 20;

// The rows of a colour list, newest first, cut into the row colour and the
// body: frame byte and blank, 7 bytes of colour, 73 of body.
std::vector<Row> rowsOf(const std::string& colour_file) {
  std::vector<Row> rows;
  for (const std::string& line : rowLinesOf(colour_file)) {
    rows.push_back(Row{line.substr(2, 7), line.substr(9, 73)});
  }
  return rows;
}

// The colour the door gives the row after one of `older`'s colour.
std::string colourAfter(const std::string& older) {
  int intensity = older[2] - '0';
  int colour = std::stoi(older.substr(4, 2));
  if (colour >= 37) {
    intensity = 1 - intensity;
    colour = 30;
  }
  return rowColour(intensity, colour + 1);
}

std::string nodeName(int node) {
  char name[32];
  std::snprintf(name, sizeof name, "Node %02d Caller", node);
  return name;
}

// A copy of the door in a folder of its own that every user may enter: the
// nodes' users may be unable to reach the door where it was built (in a
// checkout under a folder of mode 0700, as /root is).
class ReachableDoor {
 public:
  ReachableDoor() : path_(programs_.path("mirvando")) {
    EXPECT_EQ(0, chmod(programs_.dir().c_str(), 0755));
    EXPECT_TRUE(std::filesystem::copy_file(MIRVANDO_BINARY, path_));
    EXPECT_EQ(0, chmod(path_.c_str(), 0755));
  }
  const std::string& path() const { return path_; }

 private:
  DoorHarness programs_;
  std::string path_;
};

// Settings for a node: its own folder, the list files in the shared folder.
ConfigFile nodeConfig(const DoorHarness& shared, bool show) {
  ConfigFile config = defaultConfig();
  config.line(3) = shared.path("LASTCALL.TXT");
  config.line(4) = shared.path("LASTCALL.ANS");
  config.line(6) = "50";
  config.line(13) = show ? "Y" : "N";
  return config;
}

DropFileText nodeCaller(int node, bool remote) {
  DropFileText drop = remote ? remoteCaller("COM1:") : defaultDropFile();
  drop.line(10) = nodeName(node);
  drop.line(4) = std::to_string(node);
  return drop;
}

// Runs every harness at the same moment, each on a thread of its own.
std::vector<RunResult> runAtOnce(std::vector<std::unique_ptr<DoorHarness>>& nodes) {
  std::vector<RunResult> results(nodes.size());
  std::latch start(static_cast<std::ptrdiff_t>(nodes.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = nodes[i]->run(std::chrono::seconds(60));
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return results;
}

// Both list files hold `rows` (newest first) as the door writes them for 50
// rows of the default settings, and the colours run in the door's cycle.
void expectWholeLists(const DoorHarness& shared, const std::vector<Row>& rows) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(visible(rows[i].Colour), visible(colourAfter(rows[i + 1].Colour)));
  }
  expectListFiles(shared, defaultScreen(rows));
}

// The node callers' rows among `rows`, by name, each once.
std::set<std::string> nodeNamesIn(const std::vector<Row>& rows) {
  std::set<std::string> names;
  for (const Row& row : rows) {
    const std::string name = row.Body.substr(0, 14);
    if (name.rfind("Node ", 0) == 0) {
      EXPECT_TRUE(names.insert(name).second) << name << " listed twice";
    }
  }
  return names;
}

std::set<std::string> allNodeNames() {
  std::set<std::string> names;
  for (int node = 1; node <= kNodes; ++node) {
    names.insert(nodeName(node));
  }
  return names;
}

TEST(MultiNode, RunsStartedAtOnceKeepEveryCaller) {
  DoorHarness shared;
  std::vector<std::unique_ptr<DoorHarness>> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    nodes.push_back(std::make_unique<DoorHarness>());
    setUpDoor(*nodes.back(), nodeConfig(shared, false), nodeCaller(node, false));
  }
  const std::vector<RunResult> results = runAtOnce(nodes);
  for (const RunResult& result : results) {
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
  }

  const std::vector<Row> rows = rowsOf(shared.readFile("LASTCALL.ANS").value_or(""));
  ASSERT_EQ(static_cast<std::size_t>(kNodes), rows.size());
  EXPECT_EQ(allNodeNames(), nodeNamesIn(rows));
  // The first run to write found no list and started the cycle afresh.
  EXPECT_EQ(visible(rowColour(1, 35)), visible(rows.back().Colour));
  expectWholeLists(shared, rows);
}

TEST(MultiNode, CallersPagingAtTheirOwnPaceStallNoOtherNode) {
  DoorHarness shared;
  // Twenty earlier rows make every showing one MORE prompt long.
  const std::vector<Row> old = sampleRows(20);
  shared.writeFile("LASTCALL.ANS", historyFile(old));
  std::vector<std::unique_ptr<DoorHarness>> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    nodes.push_back(std::make_unique<DoorHarness>());
    DoorHarness& h = *nodes.back();
    setUpDoor(h, nodeConfig(shared, true), nodeCaller(node, true));
    h.attachModem(1);
    if (node == 7) {
      h.answerAfter(Stream::Modem, kMorePrompt, "S", std::chrono::milliseconds(200));
    } else {
      // Slow readers and quick ones, up to a second and a half on a page.
      h.answerAfter(Stream::Modem, kMorePrompt, " ", std::chrono::milliseconds(75 * node));
      h.answer(Stream::Modem, "Press Any Key to Continue.. ", "x");
    }
  }
  const std::vector<RunResult> results = runAtOnce(nodes);
  for (const RunResult& result : results) {
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
    EXPECT_NE(std::string::npos, result.Modem.find(kMorePrompt)) << describe(result);
  }

  // The caller who stopped skipped the plain list; the next call that is
  // not stopped brings it level with the colour list again.
  DoorHarness next;
  setUpDoor(next, nodeConfig(shared, false), defaultDropFile());
  EXPECT_EQ(0, next.run().ExitStatus);

  const std::vector<Row> rows = rowsOf(shared.readFile("LASTCALL.ANS").value_or(""));
  ASSERT_EQ(old.size() + kNodes + 1, rows.size());
  EXPECT_EQ(allNodeNames(), nodeNamesIn(rows));
  for (std::size_t i = 0; i < old.size(); ++i) {
    EXPECT_EQ(visible(old[i].Body), visible(rows[kNodes + 1 + i].Body));
  }
  expectWholeLists(shared, rows);
}

// A list as the door leaves it: rows between the separator and the bottom
// border, the credit line and an empty last line.
bool wholeList(const std::string& text) {
  const std::size_t bottom = text.rfind(kBottomLeft);
  return text.find(kTeeLeft) != std::string::npos && bottom != std::string::npos &&
         text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0 &&
         text.find("MIRVANDO", bottom) != std::string::npos;
}

TEST(MultiNode, RunKilledWhileWritingLeavesAWholeListAndLosesNoRow) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(6) = "16380";
  config.line(13) = "N";
  setUpDoor(h, config, defaultDropFile());
  // A long list, so that the writing takes a while to hit.
  const std::vector<Row> old = sampleRows(6000);
  const std::string old_colour = historyFile(old);
  h.writeFile("LASTCALL.ANS", old_colour);

  std::set<std::string> seen_names = {"LASTCALL.ANS", "LASTCALL.ANS.lock", "LASTCALL.TXT"};
  for (int delay_us = 0; delay_us <= 60000; delay_us += 2000) {
    SCOPED_TRACE("killed after " + std::to_string(delay_us) + " us");
    const pid_t pid = h.startBare();
    usleep(static_cast<useconds_t>(delay_us));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::string colour = h.readFile("LASTCALL.ANS").value_or("");
    EXPECT_TRUE(colour == old_colour || wholeList(colour));
    const std::vector<Row> rows = rowsOf(colour);
    ASSERT_GE(rows.size(), old.size());
    EXPECT_EQ(visible(old.back().Body), visible(rows.back().Body));
    if (std::optional<std::string> plain = h.readFile("LASTCALL.TXT")) {
      EXPECT_TRUE(wholeList(*plain));
    }
    // Killed runs leave at most one stale temporary file beside each list
    // file, whatever its name, and nothing else.
    std::map<std::string, std::size_t> stale_beside = {{"LASTCALL.ANS", 0}, {"LASTCALL.TXT", 0}};
    for (const std::string& name : h.listDir()) {
      if (name == "DOOR.SYS" || name == "Mirvando.cfg" || seen_names.count(name) != 0) {
        continue;
      }
      const auto beside = [&](const auto& entry) {
        return name.find(entry.first) != std::string::npos;
      };
      const auto list = std::find_if(stale_beside.begin(), stale_beside.end(), beside);
      if (list == stale_beside.end()) {
        ADD_FAILURE() << name << " left beside no list file";
      } else {
        ++list->second;
      }
    }
    for (const auto& [list, stale] : stale_beside) {
      EXPECT_LE(stale, 1u) << "beside " << list;
    }
  }

  // The next run that is not killed keeps every old row.
  RunResult result = h.run();
  EXPECT_EQ(0, result.ExitStatus) << describe(result);
  const std::vector<Row> rows = rowsOf(h.readFile("LASTCALL.ANS").value_or(""));
  ASSERT_GT(rows.size(), old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    ASSERT_EQ(visible(old[i].Body), visible(rows[rows.size() - old.size() + i].Body)) << i;
  }
}

TEST(MultiNode, RunOverAFileSizeLimitLeavesTheOldListAndLogsTheFailure) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(6) = "16380";
  config.line(13) = "N";
  setUpDoor(h, config, defaultDropFile());
  const std::string old_colour = historyFile(sampleRows(100));
  h.writeFile("LASTCALL.ANS", old_colour);

  const pid_t pid = h.startBare(static_cast<long>(old_colour.size() / 2));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(old_colour, h.readFile("LASTCALL.ANS").value_or(""));
  EXPECT_EQ("Error  61 at line # 500 \r\n(Possibly in use on other Node ?)\r\n",
            h.readFile("Mirvando.Err").value_or(""));
  EXPECT_EQ(h.listDir(), withSysopLog({"DOOR.SYS", "LASTCALL.ANS", "LASTCALL.ANS.lock",
                                       "Mirvando.Err", "Mirvando.cfg"}));
}

}  // namespace
}  // namespace mirvando::e2e

namespace mirvando::e2e {
namespace {

// The BBS ends the door while another node holds the list: the door still
// records its caller once the lock is free, logs nothing and ends with 0.
TEST(MultiNode, StopWhileWaitingForTheLockStillRecordsTheCaller) {
  DoorHarness h;
  ConfigFile config = quietDisplayConfig();
  setUpDoor(h, config, defaultDropFile());
  const std::string lock_path = h.path("LASTCALL.ANS.lock");
  // The holder says when it has the lock, and lets go when its pipe closes
  // (close-on-exec, so that the door holds no end of it).
  int taken[2];
  int release[2];
  ASSERT_EQ(0, pipe2(taken, O_CLOEXEC));
  ASSERT_EQ(0, pipe2(release, O_CLOEXEC));
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(taken[0]);
    close(release[1]);
    const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(taken[1], "L", 1) != 1) {
      _exit(1);
    }
    char ignored;
    (void)!read(release[0], &ignored, 1);
    _exit(0);
  }
  close(taken[1]);
  close(release[0]);
  char ignored;
  ASSERT_EQ(1, read(taken[0], &ignored, 1));
  close(taken[0]);
  const pid_t door = h.startBare();
  // The door has the lock file open: it waits for the lock.
  EXPECT_TRUE(eventually([&] { return holdsOpen(door, lock_path); }));
  kill(door, SIGTERM);
  // The stop is taken while the lock is still held.
  EXPECT_TRUE(eventually([&] { return !signalPending(door, SIGTERM); }));
  close(release[1]);
  int status = 0;
  waitpid(door, &status, 0);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_FALSE(h.exists("Mirvando.Err"));
  const std::vector<Row> rows = rowsOf(h.readFile("LASTCALL.ANS").value_or(""));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(adaBody().substr(0, 45), rows[0].Body.substr(0, 45));  // name and location
}

}  // namespace
}  // namespace mirvando::e2e

namespace mirvando::e2e {
namespace {

// Ends of bare runs, by their exit status; -1 for one a signal ended.
std::vector<int> waitForAll(const std::vector<pid_t>& pids) {
  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

// Nodes that run as users of their own, each with umask 077, over list files
// every one of them may write: whichever makes the lock file first, the
// others can take it too, and no row is lost.
TEST(MultiNode, NodesOfDifferentUsersTakeTurnsAndKeepEveryCaller) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "running the nodes as other users needs root";
  }
  const ReachableDoor door;
  DoorHarness shared;
  ASSERT_EQ(0, chmod(shared.dir().c_str(), 0777));
  shared.writeFile("LASTCALL.ANS", historyFile({}));
  shared.writeFile("LASTCALL.TXT", "\r\n");
  for (const char* list : {"LASTCALL.ANS", "LASTCALL.TXT"}) {
    ASSERT_EQ(0, chmod(shared.path(list).c_str(), 0666));
  }
  std::vector<std::unique_ptr<DoorHarness>> nodes;
  std::vector<pid_t> pids;
  for (int node = 1; node <= kNodes; ++node) {
    nodes.push_back(std::make_unique<DoorHarness>());
    DoorHarness& h = *nodes.back();
    ASSERT_EQ(0, chmod(h.dir().c_str(), 0777));
    setUpDoor(h, nodeConfig(shared, false), nodeCaller(node, false));
    h.runBareAs(node % 2 == 0 ? 1002 : 1001, 077);
    h.setDoorCommand({door.path()});
  }
  for (const auto& h : nodes) {
    pids.push_back(h->startBare());
  }
  EXPECT_EQ(std::vector<int>(kNodes, 0), waitForAll(pids));
  for (const auto& h : nodes) {
    EXPECT_FALSE(h->exists("Mirvando.Err")) << h->readFile("Mirvando.Err").value_or("");
  }
  const std::vector<Row> rows = rowsOf(shared.readFile("LASTCALL.ANS").value_or(""));
  EXPECT_EQ(static_cast<std::size_t>(kNodes), rows.size());
  EXPECT_EQ(allNodeNames(), nodeNamesIn(rows));
  struct stat lock {};
  ASSERT_EQ(0, stat(shared.path("LASTCALL.ANS.lock").c_str(), &lock));
  EXPECT_EQ(0666u, lock.st_mode & 0777);
}

// util-linux's tool that runs a program as another user.
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// The group the nodes of the next test share, and their two users.
constexpr gid_t kNodeGroup = 1234;
constexpr uid_t kNodeA = 1001;
constexpr uid_t kNodeB = 1002;

// `door` with `arguments` in `folder` as user `uid` (group `uid`, and
// kNodeGroup besides) with umask 002, through setpriv, as a board whose
// nodes are users of one group starts it.
CommandResult runAsNodeUser(const std::string& folder, uid_t uid, const std::string& door,
                            const std::vector<std::string>& arguments = {}) {
  const std::string id = std::to_string(uid);
  std::vector<std::string> words = {kSetpriv, "--reuid=" + id, "--regid=" + id,
                                    "--groups=" + std::to_string(kNodeGroup), "/bin/sh", "-c",
                                    "umask 002 && exec \"$@\"", "sh", door};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return runCommand(folder, words, {{"MIRVANDO_LOCAL", "none"}});
}

// The folder shared by a group's nodes (2775, umask 002, lists 0664): node A
// was killed during its first write of the colour list and left its
// temporary file private to it (0600). Node B, another user, records its
// callers all the same, beside it; node A takes its own file over at its
// next call. Where B could use neither name, --check says so.
TEST(MultiNode, StaleTemporaryFileOfAnotherUserStopsNoNode) {
  if (geteuid() != 0 || access(kSetpriv, X_OK) != 0) {
    GTEST_SKIP() << "running the nodes as other users needs root and setpriv";
  }
  const ReachableDoor door;
  DoorHarness h;
  ASSERT_EQ(0, chown(h.dir().c_str(), 0, kNodeGroup));
  ASSERT_EQ(0, chmod(h.dir().c_str(), 02775));
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  h.writeFile("LASTCALL.ANS", historyFile(sampleRows(2)));
  h.writeFile("LASTCALL.ANS.tmp", "half of a list");
  for (const auto& [name, mode] : {std::pair{"LASTCALL.ANS", 0664}, {"LASTCALL.ANS.tmp", 0600}}) {
    ASSERT_EQ(0, chown(h.path(name).c_str(), kNodeA, kNodeGroup));
    ASSERT_EQ(0, chmod(h.path(name).c_str(), static_cast<mode_t>(mode)));
  }
  const std::string own_name = "LASTCALL.ANS.tmp." + std::to_string(kNodeB);
  // Node B can go beside it: nothing the check need name.
  const CommandResult first_check = runAsNodeUser(h.dir(), kNodeB, door.path(), {"--check"});
  EXPECT_EQ(0, first_check.ExitStatus) << first_check.Out;
  EXPECT_EQ(std::string::npos, first_check.Out.find("temporary file")) << first_check.Out;

  for (uid_t node : {kNodeB, kNodeB, kNodeA}) {
    SCOPED_TRACE(node);
    const CommandResult call = runAsNodeUser(h.dir(), node, door.path());
    EXPECT_EQ(0, call.ExitStatus) << call.Out << call.Err;
    EXPECT_FALSE(h.exists("Mirvando.Err")) << h.readFile("Mirvando.Err").value_or("");
    EXPECT_FALSE(h.exists(own_name));
    // Node A's own file stays until node A takes it over.
    EXPECT_EQ(node == kNodeB, h.exists("LASTCALL.ANS.tmp"));
  }
  EXPECT_EQ(5u, rowsOf(h.readFile("LASTCALL.ANS").value_or("")).size());
  struct stat list {};
  ASSERT_EQ(0, stat(h.path("LASTCALL.ANS").c_str(), &list));
  EXPECT_EQ(kNodeGroup, list.st_gid);
  EXPECT_EQ(0664u, list.st_mode & 07777);

  // Both names held by files node B may neither open nor remove.
  for (const std::string& name : {std::string("LASTCALL.ANS.tmp"), own_name}) {
    h.writeFile(name, "half of a list");
    ASSERT_EQ(0, chown(h.path(name).c_str(), kNodeA, kNodeGroup));
    ASSERT_EQ(0, chmod(h.path(name).c_str(), 0600));
  }
  CommandResult check = runAsNodeUser(h.dir(), kNodeB, door.path(), {"--check"});
  check.Out = joinedCheckReport(check.Out);
  EXPECT_EQ(1, check.ExitStatus) << check.Out;
  EXPECT_NE(std::string::npos,
            check.Out.find("FAILS A RUN: the colour list cannot be written through its "
                           "temporary file: \"LASTCALL.ANS.tmp\" is user 1001's, which this "
                           "user may not open, and \"" + own_name + "\" is user 1001's"))
      << check.Out;
}

// The run ended (wait status `status`) with the sharing failure of the list
// files: nothing recorded, error 70 logged, and `logged` in the system log.
void expectSharingFailure(const DoorHarness& h, int status, const std::string& old_colour,
                          const std::string& logged) {
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(old_colour, h.readFile("LASTCALL.ANS").value_or(""));
  EXPECT_FALSE(h.exists("LASTCALL.TXT"));
  EXPECT_EQ("Error  70 at line # 500 \r\n(Possibly in use on other Node ?)\r\n",
            h.readFile("Mirvando.Err").value_or(""));
  if (!systemLogListens()) {
    const std::string log = h.readFile("Mirvando.log").value_or("");
    EXPECT_NE(std::string::npos, log.find(logged)) << log;
  }
}

// Something in the lock file's place that no node can lock (a folder): the
// run records nobody and logs the sharing failure, never writing unguarded.
TEST(MultiNode, LockThatCannotBeTakenRecordsNobodyAndLogsTheSharingFailure) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  const std::string old_colour = historyFile(sampleRows(3));
  h.writeFile("LASTCALL.ANS", old_colour);
  h.makeDir("LASTCALL.ANS.lock");
  int status = 0;
  waitpid(h.startBare(), &status, 0);
  expectSharingFailure(h, status, old_colour, "LASTCALL.ANS.lock: Is a directory");
}

}  // namespace
}  // namespace mirvando::e2e

namespace mirvando::e2e {
namespace {

// Every wait on the list's files follows MIRVANDO_LOCK_TIMEOUT: here a
// writer that holds the colour list's temporary file, which a run waits for
// no longer than the variable says, and with 0 for as long as it is held.
TEST(MultiNode, TemporaryFileHeldByAnotherWriterIsWaitedForAsLongAsTheLock) {
  struct Case {
    const char* Value;
    const char* Waited;  // empty: the holder lets go once the run waits
  };
  const Case cases[] = {
      {"1", "held by another writer for more than 1000 ms"},
      {"0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    DoorHarness h;
    setUpDoor(h, quietDisplayConfig(), defaultDropFile());
    const std::string old_colour = historyFile(sampleRows(2));
    h.writeFile("LASTCALL.ANS", old_colour);
    h.setEnv("MIRVANDO_LOCK_TIMEOUT", c.Value);
    const std::string temporary = h.path("LASTCALL.ANS.tmp");
    const int held = open(temporary.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const pid_t door = h.startBare();
    const bool lets_go = *c.Waited == '\0';
    if (lets_go) {
      EXPECT_TRUE(eventually([&] { return holdsOpen(door, temporary); }));
      close(held);
    }
    int status = 0;
    waitpid(door, &status, 0);
    if (!lets_go) {
      close(held);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    if (lets_go) {
      EXPECT_EQ(3u, rowsOf(h.readFile("LASTCALL.ANS").value_or("")).size());
      EXPECT_FALSE(h.exists("Mirvando.Err"));
      continue;
    }
    EXPECT_EQ(old_colour, h.readFile("LASTCALL.ANS").value_or(""));
    EXPECT_EQ("Error  70 at line # 500 \r\n(Possibly in use on other Node ?)\r\n",
              h.readFile("Mirvando.Err").value_or(""));
    if (!systemLogListens()) {
      const std::string log = h.readFile("Mirvando.log").value_or("");
      EXPECT_NE(std::string::npos, log.find(c.Waited)) << log;
    }
  }
}

// A stop (the BBS ending the door, the caller's line dropped) ends the wait
// for another node's hold, with no lock timeout (0) as well, where that is
// the only end the wait has: on the list lock and on the colour list's
// temporary file, a second after the stop the run logs the sharing failure
// and ends, recording nobody.
TEST(MultiNode, StopEndsTheWaitForAnotherNodesHold) {
  for (const char* held_file : {"LASTCALL.ANS.lock", "LASTCALL.ANS.tmp"}) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(held_file) + ", signal " + std::to_string(signal_number));
      DoorHarness h;
      setUpDoor(h, quietDisplayConfig(), defaultDropFile());
      const std::string old_colour = historyFile(sampleRows(2));
      h.writeFile("LASTCALL.ANS", old_colour);
      h.setEnv("MIRVANDO_LOCK_TIMEOUT", "0");
      const std::string held_path = h.path(held_file);
      const int held = open(held_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(held, 0);
      ASSERT_EQ(0, flock(held, LOCK_EX));
      const pid_t door = h.startBare();
      // Opened by the door itself: before its exec, the child holds the
      // test's own descriptor.
      const std::filesystem::path binary = std::filesystem::canonical(MIRVANDO_BINARY);
      EXPECT_TRUE(eventually([&] {
        std::error_code no_such_process;
        const std::filesystem::path exe = std::filesystem::read_symlink(
            "/proc/" + std::to_string(door) + "/exe", no_such_process);
        return exe == binary && holdsOpen(door, held_path);
      }));
      kill(door, signal_number);
      int status = 0;
      const bool ended = endsOfItself(door, status);
      close(held);
      EXPECT_TRUE(ended) << "the stop did not end the wait";
      expectSharingFailure(h, status, old_colour, "when a stop was requested");
    }
  }
}

// A lock timeout that is no whole number is noted as an idle timeout's is,
// and the default applies.
TEST(MultiNode, LockTimeoutThatIsNoWholeNumberIsNoted) {
  if (systemLogListens()) {
    GTEST_SKIP() << "a log daemon listens on /dev/log: the note goes there";
  }
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  h.setEnv("MIRVANDO_LOCK_TIMEOUT", "soon");
  h.setEnv("MIRVANDO_IDLE_TIMEOUT", "later");
  int status = 0;
  waitpid(h.startBare(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(1u, rowsOf(h.readFile("LASTCALL.ANS").value_or("")).size());
  const std::string log = h.readFile("Mirvando.log").value_or("");
  for (const char* note :
       {"MIRVANDO_LOCK_TIMEOUT=\"soon\" is not a whole number of seconds; waiting 10 s for "
        "another node's hold on the list files",
        "MIRVANDO_IDLE_TIMEOUT=\"later\" is not a whole number of seconds; waiting 300 s for a "
        "caller's key"}) {
    EXPECT_NE(std::string::npos, log.find(note)) << log;
  }
}

}  // namespace
}  // namespace mirvando::e2e
