// The same calls on the door built here and on another build of it, named in
// MIRVANDO_E2E_OTHER_DOOR as the words that run it (blank-separated: a
// cross-built door under qemu-user, as .ci/run's arm stage runs it). Both get
// the same clock from faketime, the same folder contents and the same keys,
// and must send the same bytes to the caller and the sysop's screen, write
// the same list files and end with the same status. Without the variable
// there is nothing to compare with and the test is skipped.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

std::vector<std::string> otherDoorCommand() {
  const char* named = std::getenv("MIRVANDO_E2E_OTHER_DOOR");
  std::vector<std::string> words;
  std::istringstream in(named == nullptr ? "" : named);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

struct Call {
  const char* Name;
  const char* Clock;
  const char* Date;      // as the new row shows the clock's day
  const char* Graphics;  // DOOR.SYS line 20
  int OldRows;           // callers already in the list
  std::string MoreKeys;  // the caller's answer at each MORE prompt
  bool HugeList = false;  // the list file goes on as a sparse 4 GiB
};

// What a run leaves that the other build must match.
struct Outcome {
  RunResult Result;
  std::vector<std::string> Names;
  std::string Colour;
  std::string Plain;
};

Outcome runCall(const Call& c, const std::vector<std::string>& door) {
  DoorHarness h;
  if (!door.empty()) {
    h.setDoorCommand(door);
  }
  h.setClock(c.Clock);
  LongList list(c.OldRows);
  setUpDoor(h, list.Config, remoteCaller("COM1:", c.Graphics));
  h.writeFile("LASTCALL.ANS", historyFile(list.Old));
  if (c.HugeList) {
    EXPECT_EQ(0, truncate(h.path("LASTCALL.ANS").c_str(), 4LL << 30));
  }
  h.attachModem(1);
  for (char key : c.MoreKeys) {
    h.answer(Stream::Modem, kMorePrompt, std::string(1, key));
  }
  h.answer(Stream::Modem, kEndPrompt, "x");
  Outcome outcome{h.run(), h.listDir(), h.readFile("LASTCALL.ANS").value_or("missing"),
                  h.readFile("LASTCALL.TXT").value_or("missing")};
  return outcome;
}

TEST(OtherBuild, SameCallGivesTheSameBytes) {
  const std::vector<std::string> other = otherDoorCommand();
  if (other.empty()) {
    GTEST_SKIP() << "MIRVANDO_E2E_OTHER_DOOR names no other build of the door";
  }
  const Call calls[] = {
      {"colour caller pages through a long list", DoorHarness::kDefaultClock, "Dec.23", "GR", 40, "cc"},
      // Past 2038-01-19, where a 32-bit time_t ends.
      {"plain caller after 2038", "2039-02-14 21:05:00", "Feb.14", "NG", 3, ""},
      // Past 4 GiB, where a 32-bit off_t ends.
      {"list file of 4 GiB", DoorHarness::kDefaultClock, "Dec.23", "GR", 3, "", true},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.Name);
    const Outcome here = runCall(c, {});
    const Outcome there = runCall(c, other);
    EXPECT_EQ(here.Result.ExitStatus, 0) << describe(here.Result);
    EXPECT_EQ(here.Result.ExitStatus, there.Result.ExitStatus) << describe(there.Result);
    EXPECT_FALSE(there.Result.TimedOut) << describe(there.Result);
    EXPECT_EQ(visible(here.Result.Modem), visible(there.Result.Modem));
    EXPECT_EQ(visible(here.Result.Local), visible(there.Result.Local));
    EXPECT_EQ(here.Names, there.Names);
    EXPECT_EQ(visible(here.Colour), visible(there.Colour));
    EXPECT_EQ(visible(here.Plain), visible(there.Plain));
    EXPECT_NE(rowLinesOf(there.Colour).at(0).find(c.Date), std::string::npos)
        << visible(there.Colour);
  }
}

}  // namespace
}  // namespace mirvando::e2e
