// Two boards on one machine in one InterBBS last-callers echo, for real:
// each has its own JAM area for the echo, crashmail as its tosser and binkd
// as its mailer. A call on board A is posted to A's area; crashmail exports
// it into a packet for B, binkd carries the packet over a loopback port,
// crashmail on B tosses it into B's area, and the next call on B shows A's
// caller in the network's list. The tools are Debian's (crashmail, binkd);
// without them the tests are skipped.
//
// How binkd is run: the test listens on a loopback port of its own choosing,
// A's binkd polls B there (client only, quits when done), and the one
// connection the test accepts is handed to B's binkd as its standard input
// and output (binkd's inetd mode), so neither side waits for the other to be
// ready and no port is guessed. Both are killed past a time limit.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"
#include "test/e2e/door_process.h"
#include "test/e2e/process_state.h"

namespace mirvando::e2e {
namespace {

constexpr auto kToolTimeout = std::chrono::seconds(20);

// A program of a Debian package, wherever the package puts it.
std::optional<std::string> toolPath(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
    const std::string path = std::string(folder) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

#define SKIP_WITHOUT_TOOLS()                                                              \
  if (!toolPath("crashmail") || !toolPath("binkd")) {                                     \
    GTEST_SKIP() << "crashmail and binkd are not installed (apt-get install crashmail " \
                    "binkd): the two-board test needs the real tosser and mailer";        \
  }

// One board: the door's folder (the harness's scratch folder) with the
// board's FTN set-up in ftn/.
struct Board {
  DoorHarness& Door;
  std::string Address;
  std::string Name;

  std::string ftn(const std::string& name = "") const {
    return Door.path("ftn") + (name.empty() ? "" : "/" + name);
  }
  std::string area() const { return ftn("msg/fsx_dat"); }
};

void writeCrashmailPrefs(const Board& board, const Board& other) {
  const std::string f = board.ftn();
  board.Door.writeFile("ftn/crashmail.prefs",
                       "SYSOP \"Sysop\"\n"
                       "LOGFILE \"" + f + "/crashmail.log\"\n"
                       "LOGLEVEL 3\n"
                       "DUPEFILE \"" + f + "/dupes\" 200\n"
                       "DUPEMODE BAD\n"
                       "DEFAULTZONE 21\n"
                       "INBOUND \"" + f + "/inbound\"\n"
                       "OUTBOUND \"" + f + "/outbound\"\n"
                       "TEMPDIR \"" + f + "/temp\"\n"
                       "CREATEPKTDIR \"" + f + "/temp\"\n"
                       "PACKETDIR \"" + f + "/outbound\"\n"
                       "STATSFILE \"" + f + "/crashmail.stats\"\n"
                       "AKA " + board.Address + "\n"
                       "DOMAIN \"fsxnet\"\n"
                       "NODE " + other.Address + " \"\" \"\"\n"
                       "NODE 21:1/199 \"\" \"\"\n"
                       "AREA \"BAD\" " + board.Address + " JAM \"" + f + "/msg/bad\"\n"
                       "AREA \"FSX_DAT\" " + board.Address + " JAM \"" + board.area() + "\"\n"
                       "EXPORT " + other.Address + "\n");
}

// binkd's set-up; `port` is where the other board answers.
void writeBinkdConfig(const Board& board, const Board& other, int port) {
  const std::string f = board.ftn();
  board.Door.writeFile("ftn/binkd.conf",
                       "domain fsxnet " + f + "/outbound 21\n"
                       "address " + board.Address + "@fsxnet\n"
                       "sysname \"" + board.Name + "\"\n"
                       "sysop \"Sysop\"\n"
                       "location \"Loopback\"\n"
                       "nodeinfo 115200,TCP,BINKP\n"
                       "log " + f + "/binkd.log\n"
                       "loglevel 4\n"
                       "pid-file " + f + "/binkd.pid\n"
                       "inbound " + f + "/inbound\n"
                       "inbound-nonsecure " + f + "/insecure\n"
                       "temp-inbound " + f + "/temp\n"
                       "timeout 15\n"
                       "connect-timeout 10\n"
                       "node " + other.Address + "@fsxnet 127.0.0.1:" + std::to_string(port) +
                       " loopback\n");
}

void setUpFtn(const Board& board, const Board& other) {
  for (const char* folder : {"ftn", "ftn/inbound", "ftn/insecure", "ftn/outbound", "ftn/temp",
                             "ftn/msg", "ftn/packets"}) {
    board.Door.makeDir(folder);
  }
  writeCrashmailPrefs(board, other);
  writeBinkdConfig(board, other, 0);
}

CommandResult crashmail(const Board& board, std::vector<std::string> words) {
  words.insert(words.begin(), {*toolPath("crashmail"), "SETTINGS", board.ftn("crashmail.prefs")});
  CommandResult result = runCommand(board.ftn(), words, {}, kToolTimeout);
  EXPECT_EQ(0, result.ExitStatus) << result.Out << result.Err;
  return result;
}

void setUpCall(const Board& board, const std::string& name, const std::string& from,
               bool remote) {
  ConfigFile config = remote ? defaultConfig() : quietDisplayConfig();
  config.line(1) = "BBS\\" + board.Name;
  DropFileText drop = remote ? remoteCaller("COM1:", "GR") : defaultDropFile();
  drop.line(10) = name;
  drop.line(11) = from;
  setUpDoor(board.Door, config, drop);
  board.Door.setEnv("MIRVANDO_NETWORK_AREA", board.area());
  board.Door.setEnv("MIRVANDO_NETWORK_ADDRESS", board.Address);
  board.Door.setEnv("MIRVANDO_NETWORK_TELNET", "bbs.example:23");
  board.Door.setEnv("MIRVANDO_NETWORK_SHOW", "Y");
}

// Grace Hopper calls `board` over the modem line and goes on at the end
// prompts of its own list and of the network's.
RunResult remoteCallSeeingBothLists(const Board& board) {
  setUpCall(board, "Grace Hopper", "Arlington, VA", true);
  board.Door.attachModem(1);
  board.Door.answer(Stream::Modem, kEndPrompt, "x");
  board.Door.answer(Stream::Modem, kEndPrompt, "x");
  return board.Door.run();
}

// Waits for `pids` to end, at most `limit`; kills the sessions still there.
// Gives the exit statuses (-1 for one killed).
std::vector<int> waitBounded(const std::vector<pid_t>& pids, std::chrono::milliseconds limit) {
  std::vector<int> statuses(pids.size(), -2);
  const auto reap = [&] {
    bool all = true;
    for (std::size_t i = 0; i < pids.size(); ++i) {
      int status = 0;
      if (statuses[i] == -2 && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      all = all && statuses[i] != -2;
    }
    return all;
  };
  eventually(reap, limit);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (statuses[i] == -2) {
      kill(-pids[i], SIGKILL);
      waitpid(pids[i], nullptr, 0);
      statuses[i] = -1;
    }
  }
  return statuses;
}

// binkd carries what `from` has for `to` in one session over the loopback.
void carryByBinkd(const Board& from, const Board& to) {
  int port = 0;
  const int listener = listenOnLoopback(port);
  writeBinkdConfig(from, to, port);
  const std::string binkd = *toolPath("binkd");
  const Exec client({binkd, "-q", "-p", "-P", to.Address, from.ftn("binkd.conf")},
                    doorEnvironment());
  const pid_t client_pid = startInSession(client, from.ftn(), [] {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  });
  pollfd waiting{listener, POLLIN, 0};
  const int connection =
      poll(&waiting, 1, 20000) == 1 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (connection < 0) {
    waitBounded({client_pid}, std::chrono::milliseconds(0));
    FAIL() << "A's binkd never called:\n" << from.Door.readFile("ftn/binkd.log").value_or("");
  }
  const Exec server({binkd, "-q", "-i", to.ftn("binkd.conf")}, doorEnvironment());
  const pid_t server_pid = startInSession(server, to.ftn(), [connection] {
    const int null = open("/dev/null", O_RDWR);
    dup2(connection, 0);
    dup2(connection, 1);
    dup2(null, 2);
  });
  close(connection);
  const std::vector<int> statuses = waitBounded({client_pid, server_pid}, kToolTimeout);
  EXPECT_EQ(0, statuses[0]) << from.Door.readFile("ftn/binkd.log").value_or("");
  EXPECT_EQ(0, statuses[1]) << to.Door.readFile("ftn/binkd.log").value_or("");
}

std::size_t filesIn(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += entry.is_regular_file() ? 1 : 0;
  }
  return count;
}

TEST(TwoBoards, ACallOnOneBoardIsInTheNetworksListOfTheOther) {
  SKIP_WITHOUT_TOOLS();
  DoorHarness door_a;
  DoorHarness door_b;
  const Board a{door_a, "21:1/101", "Alpha BBS"};
  const Board b{door_b, "21:1/102", "Beta BBS"};
  setUpFtn(a, b);
  setUpFtn(b, a);

  // Three calls on A: recorded, not shown, and posted to A's area. From the
  // third on a post stands where this crashmail would misread its place.
  for (const char* name : {"Third Caller", "Second Caller", "Osiron"}) {
    setUpCall(a, name, "Buena Park, CA", false);
    const RunResult call_a = door_a.run();
    ASSERT_EQ(0, call_a.ExitStatus) << describe(call_a);
  }
  ASSERT_TRUE(door_a.exists("ftn/msg/fsx_dat.jhr"));

  crashmail(a, {"SCAN"});
  ASSERT_GT(filesIn(a.ftn("outbound")), 0u) << "crashmail exported nothing from A's area:\n"
                                            << door_a.readFile("ftn/crashmail.log").value_or("");
  carryByBinkd(a, b);
  ASSERT_GT(filesIn(b.ftn("inbound")), 0u) << "nothing reached B's inbound";
  crashmail(b, {"TOSS"});
  ASSERT_TRUE(door_b.exists("ftn/msg/fsx_dat.jhr"))
      << door_b.readFile("ftn/crashmail.log").value_or("");

  // The next call on B: its own list, then the network's, A's caller in it.
  const RunResult call_b = remoteCallSeeingBothLists(b);
  ASSERT_EQ(0, call_b.ExitStatus) << describe(call_b);

  const std::string network = door_b.readFile("NETCALL.TXT").value_or("");
  const std::vector<std::string> rows = rowLinesOf(network);
  ASSERT_EQ(4u, rows.size()) << visible(network);
  EXPECT_EQ("\xba Grace Hopper      \xb3 Beta BBS           \xb3 Arlington, VA   \xb3 Dec.23\xb3"
            "  1:45p \xba",
            rows[0]);
  EXPECT_EQ("\xba Osiron            \xb3 Alpha BBS          \xb3 Buena Park, CA  \xb3 Dec.23\xb3"
            "  1:45p \xba",
            rows[1]);
  EXPECT_EQ(0u, rows[2].find("\xba Second Caller     \xb3 Alpha BBS")) << visible(rows[2]);
  EXPECT_EQ(0u, rows[3].find("\xba Third Caller      \xb3 Alpha BBS")) << visible(rows[3]);
  // The caller saw it: the colour form of A's row went out on the line.
  const std::string colour = door_b.readFile("NETCALL.ANS").value_or("");
  const std::vector<std::string> colour_rows = rowLinesOf(colour);
  ASSERT_EQ(4u, colour_rows.size());
  EXPECT_NE(std::string::npos, call_b.Modem.find(colour_rows[1])) << visible(call_b.Modem);
  EXPECT_EQ("", door_b.readFile("Mirvando.Err").value_or(""));
}

// crashwrite puts a message from another board into a packet; crashmail
// tosses it into B's area.
void tossFromAnotherBoard(const Board& board, const std::string& name, const std::string& from,
                          const std::string& body) {
  board.Door.makeDir("ftn/" + name);
  board.Door.writeFile("ftn/" + name + ".txt", body);
  const CommandResult written = runCommand(
      board.ftn(), {*toolPath("crashwrite"), "DIR", board.ftn(name), "FROMNAME", "ibbslastcall",
                    "FROMADDR", from, "TONAME", "All", "SUBJECT", "ibbslastcall-data",
                    "AREA", "FSX_DAT", "ORIGIN", "Gamma BBS", "TEXT", board.ftn(name + ".txt")},
      {}, kToolTimeout);
  ASSERT_EQ(0, written.ExitStatus) << written.Out << written.Err;
  crashmail(board, {"TOSSDIR", board.ftn(name), "NOSECURITY"});
}

// Both forms the network's mods write, from crashmail's own tools, read by
// the door: the seven ROT47 lines, and the header row with its data row
// (an epoch, UTF-8 names).
TEST(TwoBoards, MessagesCrashmailsToolsWroteAreInTheNetworksList) {
  SKIP_WITHOUT_TOOLS();
  if (!toolPath("crashwrite")) {
    GTEST_SKIP() << "crashwrite (package crashmail) is not installed";
  }
  DoorHarness door;
  DoorHarness unused;
  const Board b{door, "21:1/102", "Beta BBS"};
  setUpFtn(b, Board{unused, "21:1/101", "Alpha BBS"});
  std::string seven = ">>> BEGIN\r";
  for (const char* field : {"Mystic User", "Gamma BBS", "09/30/26", "7:04am", "Buena Park, CA",
                            "Windows", "gamma.example"}) {
    seven += rot47(field) + "\r";
  }
  tossFromAnotherBoard(b, "seven", "21:1/199", seven + ">>> END\r");
  // From another board: crashwrite's MSGID of the same second would be the same.
  tossFromAnotherBoard(b, "header", "21:1/198",
                       "BEGIN\r" + rot47("epoch|alias|city|country|client|door|bbs|url|system") +
                           "\r" +
                           rot47("1798000000|Zo\xc3\xab|K\xc3\xb6ln|DE|x|door|Delta BBS|d.example|"
                                 "Linux") +
                           "\rEND\r");

  const RunResult call = remoteCallSeeingBothLists(b);
  ASSERT_EQ(0, call.ExitStatus) << describe(call);
  const std::vector<std::string> rows = rowLinesOf(door.readFile("NETCALL.TXT").value_or(""));
  ASSERT_EQ(3u, rows.size()) << door.readFile("ftn/crashmail.log").value_or("");
  EXPECT_EQ(0u, rows[0].find("\xba Grace Hopper      \xb3 Beta BBS")) << visible(rows[0]);
  // The epoch 1798000000 is 23 December 2026, 4:26 UTC.
  EXPECT_EQ("\xba Zo\x89               \xb3 Delta BBS          \xb3 K\x94ln, DE        \xb3 Dec.23\xb3"
            "  4:26a \xba",
            rows[1]);
  EXPECT_EQ("\xba Mystic User       \xb3 Gamma BBS          \xb3 Buena Park, CA  \xb3Sept.30\xb3"
            "  7:04a \xba",
            rows[2]);
}

}  // namespace
}  // namespace mirvando::e2e
