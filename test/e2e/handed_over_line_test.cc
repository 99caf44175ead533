// The caller's line the board hands over by number (MIRVANDO_COM1=fd:N or
// telnet:N, a DOOR32.SYS handle) is used only when it is one: open as the
// door starts, and a socket or a terminal. Anything else ends the call as a
// port that cannot be opened does, with the reason in the system log, and
// nothing is written to it.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "test/e2e/door_checks.h"
#include "test/e2e/process_state.h"

namespace mirvando::e2e {
namespace {

using NoLine = DoorHarness::NoLine;

const std::string kPortFailure = "Error  68 at line # 700 \r\n(Could not open Modem)\r\n";
const std::string kBadNumber = "Error  64 at line # 700 \r\n(Could not open Modem)\r\n";
const std::string kBoardData = "BOARD DATA";

// The door's lines for the sysop, where the test can read them.
std::string sysopLog(const DoorHarness& h) { return h.readFile("Mirvando.log").value_or(""); }

struct Call {
  const char* Name;
  const char* Com1;     // MIRVANDO_COM1, or nullptr: the DOOR32.SYS names the line
  const char* Handle;   // DOOR32.SYS line 2 (type 2) when Com1 is nullptr
  NoLine HandedAt4;
  const char* Reason;   // in the system log
  const std::string* Log;  // Mirvando.Err
  int At = 4;              // the descriptor HandedAt4 is given as
};

// How a bare run ended: its exit status (-1 when killed) and how long it took.
struct Ended {
  int ExitStatus = -1;
  std::chrono::milliseconds Took{0};
};

// Runs one call whose line names descriptor 4 (or a handle that is no
// number, or standard input and output), with the board's own file
// `board.log` beside the door. The door
// runs bare, as a board starts it: nothing else open at 3 and 4, where the
// door's own descriptors go first.
Ended runCall(DoorHarness& h, const Call& c) {
  ConfigFile config = defaultConfig();
  h.writeFile("board.log", kBoardData);
  if (c.Com1 != nullptr) {
    setUpDoor(h, config, remoteCaller("COM1:"));
    h.setEnv("MIRVANDO_COM1", c.Com1);
  } else {
    config.line(2) = "door32.sys";
    h.writeFile("Mirvando.cfg", config.text());
    h.writeFile("door32.sys", std::string("2\r\n") + c.Handle +
                                  "\r\n38400\r\nBBS\r\n1\r\nAda Lovelace\r\n\r\n100\r\n60\r\n1\r\n1\r\n");
  }
  h.handOver(c.At, c.HandedAt4);
  // Should the line be taken anyway, the wait for a key ends soon.
  h.setEnv("MIRVANDO_IDLE_TIMEOUT", "3");
  const auto started = std::chrono::steady_clock::now();
  const pid_t door = h.startBare();
  int status = 0;
  endsOfItself(door, status);
  Ended ended;
  ended.Took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  ended.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ended;
}

TEST(HandedOverLine, ADescriptorThatIsNoLineIsThePortsFailure) {
  const Call cases[] = {
      {"fd:4 with nothing open at 4", "fd:4", nullptr, NoLine::Closed,
       "descriptor 4 was not open when the door started", &kPortFailure},
      {"telnet:4 with nothing open at 4", "telnet:4", nullptr, NoLine::Closed,
       "descriptor 4 was not open when the door started", &kPortFailure},
      {"DOOR32.SYS handle 4 with nothing open at 4", nullptr, "4", NoLine::Closed,
       "descriptor 4 was not open when the door started", &kPortFailure},
      {"DOOR32.SYS handle of the board's log", nullptr, "4", NoLine::RegularFile,
       "descriptor 4 is a regular file, not the socket a telnet line needs", &kPortFailure},
      {"fd: of the board's log", "fd:4", nullptr, NoLine::RegularFile,
       "descriptor 4 is a regular file, not a socket or a terminal", &kPortFailure},
      {"a read-only file", "fd:4", nullptr, NoLine::ReadOnlyFile,
       "descriptor 4 is a regular file, not a socket or a terminal", &kPortFailure},
      {"a folder", nullptr, "4", NoLine::Folder, "descriptor 4 is a folder, not the socket",
       &kPortFailure},
      {"a pipe's read end", "fd:4", nullptr, NoLine::PipeReadEnd,
       "descriptor 4 is a FIFO, not a socket or a terminal", &kPortFailure},
      {"/dev/null", "fd:4", nullptr, NoLine::DevNull,
       "descriptor 4 is a character device, not a socket or a terminal", &kPortFailure},
      // A handle that is no descriptor number is no line either, not stdio.
      {"DOOR32.SYS handle -2", nullptr, "-2", NoLine::Closed, "not a descriptor number", &kBadNumber},
      {"DOOR32.SYS handle 2147483648", nullptr, "2147483648", NoLine::Closed,
       "not a descriptor number", &kBadNumber},
      {"DOOR32.SYS handle 5abc", nullptr, "5abc", NoLine::Closed, "not a descriptor number",
       &kBadNumber},
      {"DOOR32.SYS without a handle", nullptr, "", NoLine::Closed, "not a descriptor number",
       &kBadNumber},
      // The door's own pipe would take a standard stream closed as it starts.
      {"stdio with standard input closed", "stdio", nullptr, NoLine::Closed,
       "descriptor 0 was not open when the door started", &kPortFailure, 0},
      {"stdio with standard output closed", "stdio", nullptr, NoLine::Closed,
       "descriptor 1 was not open when the door started", &kPortFailure, 1},
  };
  for (const Call& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    const Ended ended = runCall(h, c);
    EXPECT_EQ(0, ended.ExitStatus);
    EXPECT_LT(ended.Took.count(), 2500) << "the call waited on a line that is none";
    EXPECT_EQ(visible(*c.Log), visible(h.readFile("Mirvando.Err").value_or("missing")));
    EXPECT_EQ(kBoardData, h.readFile("board.log").value_or(""));
    EXPECT_NE(std::string::npos, h.readFile("LASTCALL.ANS").value_or("").find("Ada Lovelace"));
    if (!systemLogListens()) {
      EXPECT_NE(std::string::npos, sysopLog(h).find(c.Reason)) << sysopLog(h);
    }
  }
}

}  // namespace
}  // namespace mirvando::e2e
