// A call on a board that takes part in a network's last-callers echo,
// against the fakes: the post after a recorded call, the network's list
// after the board's own, and that no failure of the area reaches the caller
// or the board's list.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "app/run_door.h"
#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

constexpr char kArea[] = "ftn/fsx_dat";

// One call's inputs and the fakes it runs against.
struct BoardCall {
  BoardCall() {
    settings = {{1, "BBS\\Test Board"}, {2, "DOOR.SYS"}, {3, "LASTCALL.TXT"}, {4, "LASTCALL.ANS"},
                {5, "255"},             {6, "10"},       {7, "1"},            {8, "1"},
                {9, "0"},               {10, "N"},       {11, "1"},           {12, "1"},
                {13, "Y"},              {14, "N"},       {15, "4"},           {16, "20"}};
    drop = {{1, "COM1:"}, {2, "2400"}, {3, "8"}, {4, "1"}, {10, "Jane Caller"},
            {11, "Springfield"}, {15, "30"}, {20, "GR"}, {28, "3"}, {29, "4"}};
  }

  void joinNetwork(const std::string& show = "Y") {
    setEnv("MIRVANDO_NETWORK_AREA", kArea);
    setEnv("MIRVANDO_NETWORK_ADDRESS", "21:1/100");
    setEnv("MIRVANDO_NETWORK_TELNET", "bbs.example:23");
    setEnv("MIRVANDO_NETWORK_SHOW", show);
  }
  void setEnv(const std::string& name, const std::string& value) {
    fake.environment.entries.push_back(name + "=" + value);
  }

  // The caller answers both end prompts.
  int run() {
    fake.files.files["Mirvando.cfg"] = testing::numberedLines(settings, 16);
    fake.files.files["DOOR.SYS"] = testing::numberedLines(drop, 29);
    fake.ports.line.incoming = {'x', 'x'};
    return runDoor(fake.platform);
  }

  std::vector<ReceivedCall> postedCalls() {
    JamBase base(fake.bases, kArea);
    return newestLastCalls(base, 10);
  }
  std::string file(const std::string& name) const {
    auto found = fake.files.files.find(name);
    return found == fake.files.files.end() ? std::string() : found->second;
  }

  testing::FakePlatform fake;
  std::map<int, std::string> settings;
  std::map<int, std::string> drop;
};

class NetworkRunTest : public ::testing::Test, public BoardCall {};

TEST_F(NetworkRunTest, NoAreaNamedChangesNothing) {
  BoardCall plain_run;
  ASSERT_EQ(0, plain_run.run());
  // Every other network variable set: without an area they mean nothing.
  setEnv("MIRVANDO_NETWORK_ADDRESS", "21:1/100");
  setEnv("MIRVANDO_NETWORK_SHOW", "Y");
  setEnv("MIRVANDO_NETWORK_LIST", "NET.ANS");
  ASSERT_EQ(0, run());
  EXPECT_EQ(plain_run.fake.ports.line.sent, fake.ports.line.sent);
  EXPECT_EQ(plain_run.fake.files.files, fake.files.files);
  EXPECT_EQ(plain_run.fake.files.log, fake.files.log);
  EXPECT_EQ(plain_run.fake.system_log.lines, fake.system_log.lines);
  EXPECT_TRUE(fake.bases.log.empty());
}

TEST_F(NetworkRunTest, RecordedCallIsPostedAndTheNetworksListFollowsTheBoards) {
  joinNetwork();
  // The board's own list and its lock are let go before the area is touched.
  fake.bases.before_write = [this](const std::string&) {
    EXPECT_TRUE(fake.locks.held.empty()) << "the list lock is held while the area is written";
  };
  ASSERT_EQ(0, run());
  const std::vector<ReceivedCall> calls = postedCalls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("Jane Caller", calls[0].Call.Alias);
  EXPECT_EQ("Springfield", calls[0].Call.Location);
  EXPECT_EQ("Test Board", calls[0].Call.Bbs);
  EXPECT_EQ("bbs.example:23", calls[0].Call.Telnet);
  EXPECT_EQ("12/23/26", calls[0].Call.Date);
  EXPECT_EQ("01:45p", calls[0].Call.Time);

  const std::string network = file("NETCALL.ANS");
  EXPECT_NE(std::string::npos, network.find("Jane Caller"));
  EXPECT_NE(std::string::npos, file("NETCALL.TXT").find("Jane Caller"));
  // Shown after the board's own list: two end prompts, the network's second.
  const std::string& sent = fake.ports.line.sent;
  const std::size_t own = sent.find("These are the last 1 Callers to visit  Test Board");
  const std::size_t theirs = sent.find("Callers to visit  the network");
  ASSERT_NE(std::string::npos, own);
  ASSERT_NE(std::string::npos, theirs);
  EXPECT_LT(own, theirs);
  EXPECT_TRUE(fake.system_log.lines.empty()) << fake.system_log.lines.front();
}

TEST_F(NetworkRunTest, ShownOnlyWhenTheSysopAsks) {
  for (const char* show : {"N", ""}) {
    SCOPED_TRACE(show);
    BoardCall call;
    call.joinNetwork(show);
    ASSERT_EQ(0, call.run());
    EXPECT_EQ(1u, call.postedCalls().size());
    EXPECT_FALSE(call.file("NETCALL.ANS").empty());
    EXPECT_EQ(std::string::npos, call.fake.ports.line.sent.find("the network"));
  }
}

TEST_F(NetworkRunTest, QuietCallersArePostedAndShownNothing) {
  joinNetwork();
  drop[15] = "20";  // the quiet level of settings line 16
  ASSERT_EQ(0, run());
  EXPECT_EQ(1u, postedCalls().size());
  EXPECT_FALSE(file("NETCALL.ANS").empty());
  EXPECT_EQ("", fake.ports.line.sent);
}

TEST_F(NetworkRunTest, ExemptCallersAreNeverPosted) {
  joinNetwork();
  drop[15] = "255";
  ASSERT_EQ(0, run());
  EXPECT_TRUE(fake.bases.log.empty());
  EXPECT_TRUE(file("NETCALL.ANS").empty());
}

// The area's failures: the board's list is recorded exactly as without the
// network, the caller gets no word of it, the system log one line.
TEST_F(NetworkRunTest, AFailingAreaCostsTheCallerNothing) {
  struct Case {
    const char* Name;
    std::function<void(testing::FakeMessageBaseFiles&)> Break;
  };
  const Case cases[] = {
      {"lock held by a tosser",
       [](testing::FakeMessageBaseFiles& bases) {
         bases.files[std::string(kArea) + ".jhr"] = "";
         bases.held_elsewhere[std::string(kArea) + ".jhr"] = {{0, 1}};
       }},
      {"disk full", [](testing::FakeMessageBaseFiles& bases) { bases.fail_from_write = 1; }},
      {"not a JAM area",
       [](testing::FakeMessageBaseFiles& bases) {
         for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"}) {
           bases.files[std::string(kArea) + extension] = std::string(2000, '\xa5');
         }
       }},
  };
  BoardCall without;
  ASSERT_EQ(0, without.run());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardCall call;
    call.joinNetwork("N");
    c.Break(call.fake.bases);
    ASSERT_EQ(0, call.run());
    EXPECT_EQ(without.file("LASTCALL.ANS"), call.file("LASTCALL.ANS"));
    EXPECT_EQ(without.file("LASTCALL.TXT"), call.file("LASTCALL.TXT"));
    EXPECT_EQ(without.fake.ports.line.sent, call.fake.ports.line.sent);
    ASSERT_FALSE(call.fake.system_log.lines.empty());
    EXPECT_NE(std::string::npos,
              call.fake.system_log.lines.front().find("the call is not posted to the network"))
        << call.fake.system_log.lines.front();
    EXPECT_EQ("", call.file("Mirvando.Err"));
  }
}

// An area the door may not open: no post, and the network's list is left as
// it was (not emptied, as for an area that is not there yet).
TEST_F(NetworkRunTest, AnAreaTheDoorMayNotOpenLeavesTheNetworksListAsItWas) {
  BoardCall without;
  ASSERT_EQ(0, without.run());
  joinNetwork("N");
  fake.bases.open_errors[std::string(kArea) + ".jhr"] = ErrorNumber::PermissionDenied;
  fake.files.files["NETCALL.ANS"] = "old colour list";
  fake.files.files["NETCALL.TXT"] = "old plain list";
  ASSERT_EQ(0, run());
  EXPECT_EQ(without.file("LASTCALL.TXT"), file("LASTCALL.TXT"));
  EXPECT_EQ("old colour list", file("NETCALL.ANS"));
  EXPECT_EQ("old plain list", file("NETCALL.TXT"));
  ASSERT_EQ(2u, fake.system_log.lines.size());
  EXPECT_NE(std::string::npos,
            fake.system_log.lines[0].find("the call is not posted to the network"))
      << fake.system_log.lines[0];
  EXPECT_NE(std::string::npos,
            fake.system_log.lines[1].find("the network's list is left as it was"))
      << fake.system_log.lines[1];
}

TEST_F(NetworkRunTest, AnAddressOfAnotherFormIsNotPosted) {
  joinNetwork("N");
  setEnv("MIRVANDO_NETWORK_ADDRESS", "fsxnet");
  fake.environment.entries.erase(
      std::find(fake.environment.entries.begin(), fake.environment.entries.end(),
                "MIRVANDO_NETWORK_ADDRESS=21:1/100"));
  ASSERT_EQ(0, run());
  ASSERT_EQ(1u, fake.system_log.lines.size());
  EXPECT_EQ("MIRVANDO_NETWORK_ADDRESS=\"fsxnet\" is no address of the form zone:net/node or "
            "zone:net/node.point; the call is not posted to the network area ftn/fsx_dat",
            fake.system_log.lines[0]);
  EXPECT_FALSE(fake.bases.exists(std::string(kArea) + ".jhr"));
}

TEST_F(NetworkRunTest, HangUpDuringTheListStillPosts) {
  joinNetwork();
  fake.files.files["Mirvando.cfg"] = testing::numberedLines(settings, 16);
  fake.files.files["DOOR.SYS"] = testing::numberedLines(drop, 29);
  // No key comes: the caller is gone at the board's own end prompt.
  ASSERT_EQ(0, runDoor(fake.platform));
  EXPECT_EQ(1u, postedCalls().size());
  EXPECT_EQ(std::string::npos, fake.ports.line.sent.find("the network"));
}

}  // namespace
}  // namespace mirvando
