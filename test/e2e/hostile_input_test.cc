// Inputs that must neither hang the door nor let a caller's text break the
// list for everybody after.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// The 73-byte bodies of the rows of a list file, newest first.
std::vector<std::string> bodiesOf(const std::string& file, std::size_t body_start) {
  std::vector<std::string> bodies;
  for (const std::string& line : rowLinesOf(file)) {
    bodies.push_back(line.size() >= body_start ? line.substr(body_start, 73) : line);
  }
  return bodies;
}

bool holdsControlByte(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || byte == 200) {
      return true;
    }
  }
  return false;
}

TEST(HostileInput, CallerTextNeitherBreaksTheListNorReachesATerminal) {
  struct Case {
    const char* Name;
    std::string Text;  // the caller's name and location
  };
  const Case cases[] = {
      {"screen clearing and colour", "\x1b[2J\x1b[5;31mBlink\x1b[0m"},
      {"cursor moves", "\x1b[H\x1b[10;10HHere\x1b[s\x1b[u"},
      {"NUL", std::string("Nul\0l", 5)},
      {"bell and backspace", "Bell\x07\x08\x08"},
      {"bare CR", "Car\rriage"},
      {"end-of-file byte", "End\x1aof"},
      {"end-of-file byte starting the line", "\x1a" "Evil"},
      {"DEL", "Del\x7f"},
      {"bottom frame corner (Latin-1 E grave)", "\xc8velyne"},
      {"byte 255", "Ends\xff"},
      {"a line of a megabyte", std::string(1 << 20, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    config.line(8) = "2";  // column B shows the caller's level
    config.line(13) = "N";
    const std::vector<Row> old = sampleRows(5);
    h.writeFile("LASTCALL.ANS", historyFile(old));

    DropFileText hostile = defaultDropFile();
    hostile.line(10) = c.Text;
    hostile.line(11) = c.Text;
    hostile.line(15) = "42";
    setUpDoor(h, config, hostile);
    RunResult first = h.run();
    ASSERT_EQ(0, first.ExitStatus) << describe(first);
    // Two more, ordinary calls read the list back after it.
    setUpDoor(h, config, defaultDropFile());
    for (int call = 0; call < 2; ++call) {
      RunResult later = h.run();
      ASSERT_EQ(0, later.ExitStatus) << describe(later);
    }

    const std::string colour = h.readFile("LASTCALL.ANS").value_or("");
    const std::string plain = h.readFile("LASTCALL.TXT").value_or("");
    const std::vector<std::string> colour_bodies = bodiesOf(colour, 9);
    const std::vector<std::string> plain_bodies = bodiesOf(plain, 2);
    ASSERT_EQ(old.size() + 3, colour_bodies.size());
    EXPECT_EQ(colour_bodies, plain_bodies);
    for (std::size_t i = 0; i < old.size(); ++i) {
      EXPECT_EQ(visible(old[i].Body), visible(colour_bodies[3 + i]));
    }
    const std::string& recorded = colour_bodies[2];
    EXPECT_EQ(" 42 ", recorded.substr(69, 4));  // the level, from its own line
    for (const std::string& body : colour_bodies) {
      EXPECT_FALSE(holdsControlByte(body)) << visible(body);
    }
  }
}

// Gigabytes past what a run reads of its input files cost it nothing: each
// file is a normal one that goes on as a sparse 4 GiB, and the run, held to
// 64 MiB of address space, records its caller as usual.
TEST(HostileInput, GigabytesBeyondWhatARunReadsCostNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
#endif
  for (const char* file : {"Mirvando.cfg", "DOOR.SYS", "LASTCALL.ANS"}) {
    SCOPED_TRACE(file);
    DoorHarness h;
    setUpDoor(h, quietDisplayConfig(), defaultDropFile());
    h.writeFile("LASTCALL.ANS", historyFile(sampleRows(3)));
    ASSERT_EQ(0, truncate(h.path(file).c_str(), 4LL << 30));
    h.limitBareAddressSpace(64L << 20);
    int status = 0;
    waitpid(h.startBare(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(h.exists("Mirvando.Err"));
    const std::string colour = h.readFile("LASTCALL.ANS").value_or("");
    const std::vector<std::string> bodies = bodiesOf(colour, 9);
    ASSERT_EQ(4u, bodies.size());
    EXPECT_EQ(adaBody().substr(0, 45), bodies[0].substr(0, 45));  // name and location
  }
}

TEST(HostileInput, FifoInPlaceOfAnInputFileFailsAtOnce) {
  struct Case {
    const char* Name;
    const char* Fifo;
    int ExitStatus;
    std::string Message;  // a line the sysop's screen shows
  };
  const Case cases[] = {
      {"settings file", "Mirvando.cfg", 0, "Something is WRONG with  MIRVANDO.CFG."},
      {"drop file", "DOOR.SYS", 0, " MIRVANDO reports it Cannot find DOOR.SYS"},
      // The recovery cannot write over a FIFO either: an untrapped failure.
      {"colour list", "LASTCALL.ANS", 255, " in line 300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = quietDisplayConfig();
    setUpDoor(h, config, defaultDropFile());
    std::remove(h.path(c.Fifo).c_str());
    ASSERT_EQ(0, mkfifo(h.path(c.Fifo).c_str(), 0600));
    const auto started = std::chrono::steady_clock::now();
    RunResult result = h.run(std::chrono::seconds(10));
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(c.ExitStatus, result.ExitStatus) << describe(result);
    EXPECT_NE(std::string::npos, result.Local.find(c.Message)) << describe(result);
    EXPECT_TRUE(result.LocalCookedAfter);
  }
}

}  // namespace
}  // namespace mirvando::e2e
