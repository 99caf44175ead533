// The caller's line is the board's too: the board passed the door its own
// open file description (a pseudo-terminal as standard input and output, a
// descriptor) and goes on with it after the door. The door leaves it as it
// found it: no flag changed on it, not even for a moment, and no byte of
// the caller's last Enter left behind for the board's next prompt.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

using namespace std::string_literals;

constexpr int kLineFd = 7;

// The fcntl(F_SETFL) calls of an `strace -f -y` trace made on a terminal.
std::vector<std::string> flagChangesOnTerminals(const std::string& trace_path) {
  // 1234 fcntl(1</dev/pts/3>, F_SETFL, O_RDWR|O_NONBLOCK) = 0
  static const std::regex on_terminal(R"re(fcntl\(\d+</dev/(pts/\d+|tty\w*)>, F_SETFL)re");
  std::vector<std::string> calls;
  std::ifstream trace(trace_path);
  for (std::string line; std::getline(trace, line);) {
    if (std::regex_search(line, on_terminal)) {
      calls.push_back(line);
    }
  }
  return calls;
}

// A blocking pseudo-terminal the board hands over, as standard input and
// output or as a descriptor: the whole list reaches the caller, and the
// door never sets a flag on the description it shares with the board.
TEST(SharedLine, NoFlagIsChangedOnTheBoardsTerminal) {
  if (!straceWorks()) {
    GTEST_SKIP() << "strace cannot trace a program here (install strace; ptrace allowed)";
  }
  for (const bool stdio : {true, false}) {
    SCOPED_TRACE(stdio ? "stdio" : "fd:N");
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "GR"));
    if (stdio) {
      h.setEnv("MIRVANDO_COM1", "stdio");
    } else {
      h.attachModemAsDescriptor(1, kLineFd);
    }
    const std::string trace = h.path("strace.out");
    h.runUnder({kStrace, "-f", "-qq", "-y", "-e", "trace=fcntl", "-o", trace});
    const Stream line = stdio ? Stream::Local : Stream::Modem;
    h.answer(line, kEndPrompt, "x");
    const RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);

    ShowPlan plan;
    plan.File = h.readFile("LASTCALL.ANS").value_or("");
    const std::string& caller = stdio ? result.Local : result.Modem;
    EXPECT_EQ(visible("\r" + expectedShow(plan).Modem + "\r" + kClosingTexts), visible(caller));
    for (const std::string& change : flagChangesOnTerminals(trace)) {
      ADD_FAILURE() << "a flag changed on the board's terminal: " << change;
    }
  }
}

// How the board hands the door its caller in the tests below.
enum class Handed { Stdio, TerminalDescriptor, SocketDescriptor, TelnetSocket };

struct HandedLine {
  const char* Name;
  Handed How;
  std::string Enter;  // how the caller's client sends Enter
};

const HandedLine kLines[] = {
    {"pseudo-terminal as stdio, CR LF", Handed::Stdio, "\r\n"},
    {"pseudo-terminal as stdio, CR NUL", Handed::Stdio, "\r\0"s},
    {"pseudo-terminal as fd:N, CR NUL", Handed::TerminalDescriptor, "\r\0"s},
    {"socket as fd:N, CR LF", Handed::SocketDescriptor, "\r\n"},
    {"telnet socket, CR NUL", Handed::TelnetSocket, "\r\0"s},
};

// Hands the door its caller's line; gives the stream the caller is on.
Stream giveLine(DoorHarness& h, Handed how) {
  switch (how) {
    case Handed::Stdio:
      h.setEnv("MIRVANDO_COM1", "stdio");
      h.keepPause();  // no key typed on the sysop's keyboard, which is the line here
      return Stream::Local;
    case Handed::TerminalDescriptor:
      h.attachModemAsDescriptor(1, kLineFd);
      return Stream::Modem;
    case Handed::SocketDescriptor:
    case Handed::TelnetSocket:
      h.attachModemAsSocket(DoorHarness::SocketKind::Pair, kLineFd);
      h.setEnv("MIRVANDO_COM1",
               (how == Handed::TelnetSocket ? "telnet:" : "fd:") + std::to_string(kLineFd));
      return Stream::Modem;
  }
  return Stream::Modem;
}

// Enter at the MORE prompt is one key on every line: its second byte must
// not answer the end-of-list prompt, where the door is still waiting when
// the caller hangs up.
TEST(SharedLine, EnterSentAsTwoBytesIsOneKeyOnEveryLine) {
  for (const HandedLine& c : kLines) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    LongList list(20);  // 30 lines: one MORE prompt, then the end
    setUpDoor(h, list.Config, remoteCaller("COM1:", "GR"));
    h.writeFile("LASTCALL.ANS", historyFile(list.Old));
    const Stream line = giveLine(h, c.How);
    h.answer(line, kMorePrompt, c.Enter);
    h.hangUpWhenSeen(line, kEndPrompt, line);
    const RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(2u, result.StepsDone) << describe(result);

    const std::string& caller = line == Stream::Local ? result.Local : result.Modem;
    EXPECT_EQ(visible(shownUpToTheEndPrompt(h, list)), visible(caller));
  }
}

// Enter at the end-of-list prompt ends the door: the rest of that Enter,
// already on the line, is taken with it and not left for the board's next
// prompt. What the caller typed after a lone CR stays for the board where
// the line can be looked at before it is taken (a socket).
TEST(SharedLine, TheRestOfTheLastEnterIsNotLeftToTheBoard) {
  struct Case {
    HandedLine Line;
    std::string Left;
  };
  std::vector<Case> cases;
  for (const HandedLine& line : kLines) {
    cases.push_back({line, ""});
  }
  cases.push_back({{"socket as fd:N, a lone CR then a key", Handed::SocketDescriptor, "\rz"}, "z"});
  cases.push_back({{"telnet socket, a lone CR then a key", Handed::TelnetSocket, "\rz"}, "z"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line.Name);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller("COM1:", "GR"));
    const Stream line = giveLine(h, c.Line.How);
    h.answer(line, kEndPrompt, c.Line.Enter);
    const RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
    const std::string& caller = line == Stream::Local ? result.Local : result.Modem;
    EXPECT_TRUE(caller.ends_with(kEndPrompt + "\x1b[2J\r\r" + kClosingTexts)) << visible(caller);
    EXPECT_EQ(visible(c.Left), visible(h.leftOnLine(line)));
  }
}

}  // namespace
}  // namespace mirvando::e2e
