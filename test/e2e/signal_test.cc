// Hang-ups, stop requests, idle callers and the end pause: whenever nobody
// waits for the door any more, the run ends the way a lost carrier ends it,
// with the list files whole, nothing more sent to the caller, the sysop's
// terminal back in its modes and exit status 0; and no wait holds up a
// caller or a node for nobody.

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test/e2e/door_checks.h"
#include "test/e2e/process_state.h"

namespace mirvando::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;


// A graphics caller on COM1 about to be shown `list`, with a plain list from
// an earlier run in place.
void setUpCall(DoorHarness& h, const LongList& list) {
  setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  h.writeFile("LASTCALL.TXT", "old plain list\r\n");
  h.attachModem(1);
}

void expectEndedLikeALostCarrier(const RunResult& result) {
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(0, result.EndSignal);
  EXPECT_EQ(0, result.ExitStatus) << describe(result);
  EXPECT_TRUE(result.LocalCookedAfter);
}

// The caller got the colour list up to the first `prompt` and nothing after
// it; the colour list was written whole and the plain pass never ran.
void expectCutOffAtPrompt(const DoorHarness& h, const RunResult& result, const LongList& list,
                          const std::string& prompt) {
  ShowPlan plan;
  plan.File = expectColourFile(h, defaultScreen(list.rowsAfter()));
  const std::string full = "\r" + expectedShow(plan).Modem;
  const std::size_t at = full.find(prompt);
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(visible(full.substr(0, at + prompt.size())), visible(result.Modem));
  EXPECT_EQ("old plain list\r\n", h.readFile("LASTCALL.TXT").value_or("missing"));
  EXPECT_FALSE(h.exists("Mirvando.Err"));
}

// SIGHUP is the line dropped (a BBS may send it and keep its end of the line
// open); SIGTERM, SIGINT and SIGQUIT are the BBS ending the door. The door
// ends promptly on its own: the harness types no key to cut its end pause
// short.
TEST(Signals, SignalAtAPromptEndsTheRunLikeALostCarrier) {
  struct Case {
    const char* Name;
    int Signal;
    int OldRows;  // 40: the door waits at a MORE prompt; 1: at the end of the list
  };
  const Case cases[] = {
      {"SIGHUP at a MORE prompt", SIGHUP, 40},
      {"SIGTERM at a MORE prompt", SIGTERM, 40},
      {"SIGINT at a MORE prompt", SIGINT, 40},
      {"SIGQUIT at a MORE prompt", SIGQUIT, 40},
      {"SIGTERM at the end of the list", SIGTERM, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    LongList list(c.OldRows);
    setUpCall(h, list);
    const std::string& prompt = c.OldRows > 1 ? kMorePrompt : kEndPrompt;
    h.signalWhenSeen(Stream::Modem, prompt, c.Signal);
    h.keepPause();
    RunResult result = h.run(seconds(10));
    expectEndedLikeALostCarrier(result);
    EXPECT_EQ(1u, result.StepsDone);
    EXPECT_LT(result.sinceLastStep(), seconds(3));
    expectCutOffAtPrompt(h, result, list, prompt);
  }
}

// A stop while the door waits for the command interpreter it started: the
// interpreter is ended, and the door still does its short work (it records
// the caller) and ends, without its end pause.
// As a Linux BBS package runs a native door: the caller's line is the door's
// own terminal (stdio) and DOOR.SYS says COM1: with LF line ends. The list
// is three pages long, and the caller pages once.
void setUpNativeDoor(DoorHarness& h, LongList& list) {
  list.Config.line(6) = "80";
  setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"), "\n");
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  h.writeFile("LASTCALL.TXT", "old plain list\r\n");
  h.setEnv("MIRVANDO_COM1", "stdio");
  h.answer(Stream::Local, kMorePrompt, " ");
}

// The BBS sends one SIGHUP when the caller drops at the second MORE prompt,
// keeping its end of the line open.
TEST(Signals, NativeDoorOnItsOwnTerminalEndsOnTheBbsHangUp) {
  DoorHarness h;
  LongList list(60);
  setUpNativeDoor(h, list);
  h.signalWhenSeen(Stream::Local, kMorePrompt, SIGHUP);
  h.keepPause();
  RunResult result = h.run(seconds(10));
  expectEndedLikeALostCarrier(result);
  EXPECT_EQ(2u, result.StepsDone);
  EXPECT_LT(result.sinceLastStep(), seconds(3));

  // The caller paged once and got nothing after the second prompt.
  ShowPlan plan;
  plan.File = expectColourFile(h, defaultScreen(list.rowsAfter()));
  plan.MoreKeys = " ";
  const std::string full = "\r" + expectedShow(plan).Modem;
  const std::size_t first = full.find(kMorePrompt);
  ASSERT_NE(std::string::npos, first);
  const std::size_t second = full.find(kMorePrompt, first + kMorePrompt.size());
  ASSERT_NE(std::string::npos, second);
  EXPECT_EQ(visible(full.substr(0, second + kMorePrompt.size())), visible(result.Local));
  EXPECT_EQ("old plain list\r\n", h.readFile("LASTCALL.TXT").value_or("missing"));
  EXPECT_FALSE(h.exists("Mirvando.Err"));
}

// The same native door, and the caller drops the line at the second MORE
// prompt: the other end of the door's terminal closes.
TEST(Signals, NativeDoorOnItsOwnTerminalEndsWhenTheCallerHangsUp) {
  DoorHarness h;
  LongList list(60);
  setUpNativeDoor(h, list);
  h.hangUpWhenSeen(Stream::Local, kMorePrompt, Stream::Local);
  h.keepPause();
  RunResult result = h.run(seconds(10));
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(0, result.EndSignal);
  EXPECT_EQ(0, result.ExitStatus) << describe(result);
  EXPECT_EQ(2u, result.StepsDone);
  EXPECT_LT(result.sinceLastStep(), seconds(3));
  expectColourFile(h, defaultScreen(list.rowsAfter()));
  EXPECT_EQ("old plain list\r\n", h.readFile("LASTCALL.TXT").value_or("missing"));
  EXPECT_FALSE(h.exists("Mirvando.Err"));
}

TEST(Signals, StopDuringTheCommandInterpreterStillRecordsTheCaller) {
  struct Case {
    const char* Name;
    const char* Script;  // run as the command interpreter
  };
  const Case cases[] = {
      {"interpreter ends on SIGTERM", "kill -TERM $PPID\nexec sleep 30\n"},
      {"interpreter ignores SIGTERM", "trap '' TERM\nkill -TERM $PPID\nexec sleep 30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(13) = "N";
    setUpDoor(h, config, remoteCaller("COM1:", "GR"));
    h.attachModem(1);
    h.writeFile("shell.sh", std::string("#!/bin/sh\n") + c.Script);
    chmod(h.path("shell.sh").c_str(), 0755);
    h.setEnv("COMSPEC", h.path("shell.sh"));
    h.keepPause();
    RunResult result = h.run(seconds(25));
    expectEndedLikeALostCarrier(result);
    EXPECT_LT(result.Elapsed, seconds(10));
    expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
    EXPECT_EQ("", visible(result.Modem));
  }
}

// A line whose flow control holds every byte back: the door waits for room
// on the line, and a stop must end that wait rather than wait on a caller
// who will never take the bytes.
TEST(Signals, StopEndsAWriteToTheCallerThatIsHeldBack) {
  DoorHarness h;
  setUpCall(h, LongList());
  // A descriptor handed over as a BBS hands it, blocking: the door waits
  // for room on the line (in poll) or in the write itself.
  h.attachModemAsDescriptor(1, 5);
  h.holdModemOutput();
  const pid_t door = h.startBare();
  const bool blocked = eventually([&] {
    return sleepsIn(door, SYS_write) || sleepsIn(door, SYS_poll) || sleepsIn(door, SYS_ppoll);
  });
  kill(door, SIGTERM);
  // Generous: a run that ends does so in milliseconds, one that does not
  // would wait for ever.
  int status = 0;
  const bool ended = endsOfItself(door, status);
  ASSERT_TRUE(blocked) << "the door never blocked in a write to the caller";
  ASSERT_TRUE(ended) << "the stop did not end the blocked write";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  // The list files are whole: the colour list with the new caller on top.
  const std::vector<std::string> rows = rowLinesOf(h.readFile("LASTCALL.ANS").value_or(""));
  EXPECT_EQ(LongList().Old.size() + 1, rows.size());
}

// A caller who sends nothing at a MORE prompt is let go after
// MIRVANDO_IDLE_TIMEOUT seconds, as if the line had dropped.
TEST(IdleCaller, CallerWhoSendsNothingAtAMorePromptIsReleased) {
  DoorHarness h;
  LongList list;
  setUpCall(h, list);
  h.setEnv("MIRVANDO_IDLE_TIMEOUT", "1");
  h.markWhenSeen(Stream::Modem, kMorePrompt);
  RunResult result = h.run(seconds(20));
  expectEndedLikeALostCarrier(result);
  EXPECT_GE(result.sinceLastStep(), milliseconds(900));
  EXPECT_LT(result.sinceLastStep(), seconds(5));
  expectCutOffAtPrompt(h, result, list, kMorePrompt);
}

// A telnet client's keepalive (IAC NOP; every 300 ms here) makes no key: a
// caller who sends only that is let go at the idle timeout all the same.
TEST(IdleCaller, TelnetKeepaliveDoesNotHoldTheNode) {
  constexpr int kSocketFd = 5;
  DoorHarness h;
  LongList list;
  setUpCall(h, list);
  h.attachModemAsSocket(DoorHarness::SocketKind::Pair, kSocketFd);
  h.setEnv("MIRVANDO_COM1", "telnet:" + std::to_string(kSocketFd));
  h.setEnv("MIRVANDO_IDLE_TIMEOUT", "1");
  h.markWhenSeen(Stream::Modem, kMorePrompt);
  auto next_nop = std::chrono::steady_clock::now();
  h.setPollHook([&] {
    if (std::chrono::steady_clock::now() >= next_nop) {
      h.sendToModemSocket("\xff\xf1");
      next_nop += milliseconds(300);
    }
  });
  RunResult result = h.run(seconds(20));  // held by the keepalives, the run would time out
  expectEndedLikeALostCarrier(result);
  EXPECT_EQ(1u, result.StepsDone);
  expectCutOffAtPrompt(h, result, list, kMorePrompt);
}

// The clearing that follows a stop at a MORE prompt reaches the caller before
// the end pause, not a second later with the closing texts.
TEST(EndPause, CallerGetsEveryByteBeforeThePause) {
  DoorHarness h;
  LongList list;
  setUpCall(h, list);
  h.answer(Stream::Modem, kMorePrompt, "s");
  h.markWhenSeen(Stream::Modem, "\x1b[2J\r");
  h.keepPause();
  RunResult result = h.run(seconds(10));
  expectEndedLikeALostCarrier(result);
  ASSERT_EQ(2u, result.StepsDone);
  // The pause lasts its second, since nobody types a key.
  EXPECT_GE(result.sinceLastStep(), milliseconds(500));
  ASSERT_GE(result.Modem.size(), kClosingTexts.size());
  EXPECT_EQ(visible(kClosingTexts), visible(result.Modem.substr(result.Modem.size() - 5)));
}

// With no sysop's screen nobody can see the end pause or cut it short: a
// record-only call ends as soon as its files are written.
TEST(EndPause, NoneWithoutALocalScreen) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(13) = "N";
  setUpDoor(h, config, remoteCaller("COM1:", "GR"));
  h.attachModem(1);
  h.setEnv("MIRVANDO_LOCAL", "none");
  RunResult result = h.run(seconds(10));
  expectEndedLikeALostCarrier(result);
  EXPECT_LT(result.Elapsed, milliseconds(1000));
  expectListFiles(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
  EXPECT_EQ("", visible(result.Local));
}

}  // namespace
}  // namespace mirvando::e2e

namespace mirvando::e2e {
namespace {

// The door on a pseudo-terminal as its standard streams (the caller's line,
// as a telnet BBS runs it), started bare; `keys` wait in the line's input.
// Gives the door's pid; `master` is the caller's end, never read.
pid_t startOnTerminal(const DoorHarness& h, const std::string& keys, int& master) {
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty";
    return -1;
  }
  EXPECT_EQ(static_cast<ssize_t>(keys.size()), write(master, keys.data(), keys.size()));
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TZ=UTC", "LANG=C",
                                  "LC_ALL=C", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                                  "MIRVANDO_COM1=stdio", "MIRVANDO_IDLE_TIMEOUT=1"};
  std::vector<char*> envp;
  for (std::string& entry : env) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::string binary = MIRVANDO_BINARY;
  char* argv[] = {binary.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (chdir(h.dir().c_str()) != 0) {
      _exit(126);
    }
    execve(binary.c_str(), argv, envp.data());
    _exit(127);
  }
  close(slave);
  return pid;
}

// The exit status of `pid`, or -1 when it is still running at the deadline
// (it is then killed).
int exitWithin(pid_t pid, seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A caller on a pseudo-terminal who answers every MORE prompt ahead but reads
// nothing: once the terminal is full, no write waits past the idle timeout,
// and the run ends as a lost carrier with the list whole.
TEST(IdleCaller, CallerWhoReadsNothingOnAPseudoTerminalIsReleased) {
  DoorHarness h;
  LongList list(1500);
  list.Config.line(6) = "2000";
  setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  int master = -1;
  const pid_t door = startOnTerminal(h, std::string(200, 'c'), master);
  ASSERT_GT(door, 0);
  EXPECT_EQ(0, exitWithin(door, seconds(40)));
  close(master);
  EXPECT_EQ(1501u, rowLinesOf(h.readFile("LASTCALL.ANS").value_or("")).size());
  EXPECT_FALSE(h.exists("LASTCALL.ANS.tmp"));
  EXPECT_FALSE(h.exists("Mirvando.Err"));
}

}  // namespace
}  // namespace mirvando::e2e
