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
    const std::vector<std::string> changes = flagChangesOnTerminals(trace);
    EXPECT_TRUE(changes.empty()) << changes.size() << " changes, the first: " << changes.front();
  }
}

}  // namespace
}  // namespace mirvando::e2e
