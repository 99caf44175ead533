// Inputs that must neither hang the door nor let a caller's text break the
// list for everybody after.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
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

// The bytes that would act on a terminal or break the list read back (0 to
// 31, 127 and the bottom frame corner 200): never in a row.
const std::string kNeverInARow(
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
    "\x7f\xc8",
    34);

struct HostileText {
  const char* Id;     // the case's name in the test's name
  std::string Text;   // the caller's name and location
  std::string Shown;  // as the row holds them
};

void PrintTo(const HostileText& text, std::ostream* out) { *out << text.Id; }

class HostileCallerText : public ::testing::TestWithParam<HostileText> {};

TEST_P(HostileCallerText, NeitherBreaksTheListNorReachesATerminal) {
  const HostileText& c = GetParam();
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
  // The level comes from its own line.
  EXPECT_EQ(visible(rowBody(c.Shown, c.Shown, " Dec.23", " 1:45p", " 38.4", " 42 ")),
            visible(colour_bodies[2]));
  for (const std::string& body : colour_bodies) {
    EXPECT_EQ(std::string::npos, body.find_first_of(kNeverInARow)) << visible(body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, HostileCallerText,
    ::testing::Values(
        HostileText{"ScreenClearingAndColour", "\x1b[2J\x1b[5;31mBlink\x1b[0m",
                    "?[2J?[5;31mBlink?[0m"},
        HostileText{"CursorMoves", "\x1b[H\x1b[10;10HHere\x1b[s\x1b[u",
                    "?[H?[10;10HHere?[s?[u"},
        HostileText{"Nul", std::string("Nul\0l", 5), "Nul?l"},
        HostileText{"BellAndBackspace", "Bell\x07\x08\x08", "Bell???"},
        HostileText{"BareCr", "Car\rriage", "Car?riage"},
        HostileText{"EndOfFileByte", "End\x1aof", "End?of"},
        HostileText{"EndOfFileByteStartingTheLine", "\x1a" "Evil", "?Evil"},
        HostileText{"Del", "Del\x7f", "Del?"},
        // The bottom frame corner, a Latin-1 E grave to the caller.
        HostileText{"BottomFrameCorner", "\xc8velyne", "?velyne"},
        HostileText{"Byte255", "Ends\xff", "Ends\xff"},
        HostileText{"LineOfAMegabyte", std::string(1 << 20, 'M'), std::string(1 << 20, 'M')}),
    [](const ::testing::TestParamInfo<HostileText>& param) { return std::string(param.param.Id); });

// Gigabytes past what a run reads of its input files cost it nothing: each
// file is a normal one that goes on as a sparse 4 GiB, and the run, held to
// 64 MiB of address space, records its caller as usual.
TEST(HostileInput, GigabytesBeyondWhatARunReadsCostNothing) {
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  for (const char* file : {"Mirvando.cfg", "DOOR.SYS", "LASTCALL.ANS"}) {
    SCOPED_TRACE(file);
    DoorHarness h;
    setUpDoor(h, quietDisplayConfig(), defaultDropFile());
    h.writeFile("LASTCALL.ANS", historyFile(sampleRows(3)));
    ASSERT_EQ(0, truncate(h.path(file).c_str(), 4LL << 30));
    h.limitAddressSpace(64L << 20);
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

// A colour list that is nothing but 4 GiB of zeros (a sparse file) is a
// damaged list, found so at its first megabyte: the run starts the list
// over with its caller, as for any damaged list, instead of reading the
// gigabytes under the lock; the next call reads back the list it wrote.
TEST(HostileInput, SparseListOfGigabytesIsADamagedListAndTheCallIsRecorded) {
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  h.writeFile("LASTCALL.ANS", "");
  ASSERT_EQ(0, truncate(h.path("LASTCALL.ANS").c_str(), 4LL << 30));
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    RunResult result = h.run();
    ASSERT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
  }
  const std::string colour = h.readFile("LASTCALL.ANS").value_or("");
  EXPECT_LT(colour.size(), 1u << 16);
  const std::vector<std::string> bodies = bodiesOf(colour, 9);
  ASSERT_EQ(2u, bodies.size());
  for (const std::string& body : bodies) {
    EXPECT_EQ(adaBody().substr(0, 45), body.substr(0, 45));  // name and location
  }
  EXPECT_EQ(bodies, bodiesOf(h.readFile("LASTCALL.TXT").value_or(""), 2));
}

// A DOOR32.SYS is read for its 11 lines, as a DOOR.SYS is for its 29: a
// whole one that a sparse 4 GiB of zeros follows (junk a board left, no line
// end in it) records its caller as usual.
TEST(HostileInput, Door32FileReadForItsElevenLinesWhateverFollows) {
  DoorHarness h;
  ConfigFile config = quietDisplayConfig();
  config.line(2) = "DOOR32.SYS";
  h.writeFile("Mirvando.cfg", config.text("\r\n"));
  h.writeFile("DOOR32.SYS",
              "0\r\n-1\r\n38400\r\nA BBS\r\n12\r\nGrace Hopper\r\nAmazing Grace\r\n50\r\n58\r\n"
              "1\r\n3\r\n");
  ASSERT_EQ(0, truncate(h.path("DOOR32.SYS").c_str(), 4LL << 30));
  int status = 0;
  waitpid(h.startBare(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_FALSE(h.exists("Mirvando.Err")) << h.readFile("Mirvando.Err").value_or("");
  const std::string colour = h.readFile("LASTCALL.ANS").value_or("");
  const std::vector<std::string> bodies = bodiesOf(colour, 9);
  ASSERT_EQ(1u, bodies.size()) << visible(colour);
  EXPECT_NE(std::string::npos, bodies[0].find("Amazing Grace")) << visible(bodies[0]);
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
