/*
 * Checks the composed message field by field, then posting and reading through a JamBase that
 * works on fake files. One fixed local moment and its UTC seconds, written out as a number, serve
 * the whole file, so expected dates and serials are exact. The tests of the area look at what is
 * stored as well as at what is returned, since the MSGID is chosen only while the message is
 * appended.
 */
#include "network/last_call_post.h"

#include <gtest/gtest.h>

#include "test/fakes/fake_message_base_files.h"

namespace mirvando {
namespace {

using testing::FakeMessageBaseFiles;

const NetworkCall kCall{"Osiron", "The X-Bit BBS", "09/30/26", "07:04a",
                        "Buena Park, CA", "Linux", "x-bit.org"};
// 2026-09-30 07:04:00 at UTC-7: 14:04:00 UTC.
const LocalMoment kNow{2026, 9, 30, 7, 4, 0, -420};
constexpr std::uint32_t kNowUtc = 1790777040;

LastCallPost samplePost() {
  return LastCallPost{kCall, {21, 1, 100, 0}, "The X-Bit BBS", "MIRVANDO 3.2", kNow};
}

TEST(LastCallPost, ComposesTheMessageTheNetworksModsWrite) {
  const JamMessage message = lastCallMessage(samplePost());
  EXPECT_EQ("ibbslastcall", message.From);
  EXPECT_EQ("All", message.To);
  EXPECT_EQ("ibbslastcall-data", message.Subject);
  EXPECT_EQ("21:1/100", message.OAddress);
  EXPECT_EQ("MIRVANDO 3.2", message.Pid);
  EXPECT_EQ((std::vector<std::string>{"CHRS: CP437 2", "TZUTC: -0700"}), message.Kludges);
  EXPECT_EQ(jam_attribute::kLocal | jam_attribute::kTypeEcho, message.Attributes);
  // Seven hours less than the UTC count, because the sending board's offset is -420 minutes.
  EXPECT_EQ(kNowUtc - 7 * 3600, message.DateWritten);  // the local clock's seconds
  EXPECT_EQ(composeLastCallBody(kCall) +
                "--- MIRVANDO 3.2\r"
                " * Origin: The X-Bit BBS (21:1/100)\r",
            message.Text);
}

TEST(LastCallPost, WritesTheOffsetAsTzutcDoes) {
  struct Case {
    int minutes;
    const char* kludge;
  };
  // The cases cover no offset, whole hours, a half hour, and a negative offset that is no whole
  // number of hours, where sign and minutes have to come out right together.
  for (const Case& c : {Case{0, "TZUTC: 0000"}, Case{60, "TZUTC: 0100"},
                        Case{330, "TZUTC: 0530"}, Case{-150, "TZUTC: -0230"}}) {
    SCOPED_TRACE(c.kludge);
    LastCallPost post = samplePost();
    post.Now.UtcOffsetMinutes = c.minutes;
    // TZUTC is the second kludge, after CHRS, so this relies on their order.
    EXPECT_EQ(c.kludge, lastCallMessage(post).Kludges.at(1));
  }
}

TEST(LastCallPost, KeepsTheOriginLineWithinItsLengthAndOnOneLine) {
  LastCallPost post = samplePost();
  post.BbsName = std::string(100, 'N') + "\r\x01";
  post.Address = {21, 1, 100, 2};
  const std::string text = lastCallMessage(post).Text;
  const std::size_t origin = text.find(" * Origin: ");
  ASSERT_NE(std::string::npos, origin);
  // Takes everything from the Origin line's start up to the CR that ends the text, which is left
  // out.
  const std::string line = text.substr(origin, text.size() - origin - 1);
  // The head takes 11 bytes and the tail with the point address 13, so 55 of the 100 letters
  // remain: 11 + 55 + 13 = 79.
  EXPECT_EQ(79U, line.size());
  EXPECT_EQ(" (21:1/100.2)", line.substr(line.size() - 13));
  EXPECT_EQ(std::string::npos, line.find('\r'));

  // In the long name the control bytes stood behind the cut; this short one shows a CR that is
  // kept in the line as a blank.
  post.BbsName = "Short\rName";
  EXPECT_NE(std::string::npos, lastCallMessage(post).Text.find(" * Origin: Short Name (21:1/100.2)\r"));
}

// Gives each test an empty area of its own. `files` is declared before `base` because members are
// built in that order and `base` is built from it.
class LastCallAreaTest : public ::testing::Test {
 protected:
  FakeMessageBaseFiles files;
  JamBase base{files, "fsx_dat"};
};

TEST_F(LastCallAreaTest, PostsWithAMsgidOfTheAddressAndTheUtcSeconds) {
  const JamMessage written = postLastCall(base, samplePost(), 1000);
  // 6abd16d0 is 1790777040 in hex, the UTC seconds of kNow and not the local ones.
  EXPECT_EQ("21:1/100 6abd16d0", written.MsgId);
  EXPECT_EQ(1U, written.Number);
  const auto read = base.newest(1);
  ASSERT_EQ(1U, read.size());
  EXPECT_EQ(written.MsgId, read[0].MsgId);
  EXPECT_EQ(written.Text, read[0].Text);
}

TEST_F(LastCallAreaTest, NodesPostingInOneSecondGetDifferentMsgids) {
  std::set<std::string> ids;
  // The clock stands still over the five posts, so from the second on the serial comes from the
  // messages already in the area.
  for (int n = 0; n < 5; ++n) {
    ids.insert(postLastCall(base, samplePost(), 1000).MsgId);
  }
  EXPECT_EQ((std::set<std::string>{"21:1/100 6abd16d0", "21:1/100 6abd16d1", "21:1/100 6abd16d2",
                                   "21:1/100 6abd16d3", "21:1/100 6abd16d4"}),
            ids);
  // Another board's serials, higher or not, are its own.
  JamMessage other = lastCallMessage(samplePost());
  // This address is as long as the board's own, so only comparing its text tells the two apart.
  other.MsgId = "21:1/200 ffffff00";
  base.append(other, 1000, 0);
  // The count goes on from ...d4, past the other board's message, which is now the newest.
  EXPECT_EQ("21:1/100 6abd16d5", postLastCall(base, samplePost(), 1000).MsgId);
}

TEST_F(LastCallAreaTest, ReadsTheNewestCallsOnceEachAndPassesOverOtherMessages) {
  const auto add = [&](const std::string& msgid, const std::string& text) {
    JamMessage message;
    message.MsgId = msgid;
    message.OAddress = "21:3/4";
    message.Text = text;
    base.append(message, 1000, 0);
  };
  NetworkCall older = kCall;
  older.Alias = "Older";
  NetworkCall newer = kCall;
  newer.Alias = "Newer";
  add("21:3/4 00000001", composeLastCallBody(older));
  add("21:3/4 00000002", "An ordinary message\r");
  add("21:3/4 00000003", composeLastCallBody(newer));
  add("21:3/4 00000003", composeLastCallBody(newer));  // the same, come by a second route
  // This one has no MSGID and is in the second form; it must be counted all the same.
  add("", "BEGIN\r" + rot47("alias|bbs") + "\r" + rot47("Second|Form BBS") + "\rEND\r");

  const std::vector<ReceivedCall> calls = newestLastCalls(base, 10);
  ASSERT_EQ(3U, calls.size());
  EXPECT_EQ("Second", calls[0].Call.Alias);
  EXPECT_EQ("Newer", calls[1].Call.Alias);
  EXPECT_EQ("21:3/4 00000003", calls[1].MsgId);
  EXPECT_EQ("21:3/4", calls[1].OAddress);
  // Messages 3 and 4 are the same call; number 4 shows that the newer copy is the one kept.
  EXPECT_EQ(4U, calls[1].Number);
  EXPECT_EQ("Older", calls[2].Call.Alias);

  // Three calls could be read, so the result of two comes from the count alone.
  ASSERT_EQ(2U, newestLastCalls(base, 2).size());
}

TEST(JamSeconds, CountsTheLocalClockAndUtc) {
  EXPECT_EQ(kNowUtc - 25200, jamLocalSeconds(kNow));
  EXPECT_EQ(kNowUtc, utcSeconds(kNow));
  // One hour before 1970 would be -3600 seconds, which the unsigned result cannot hold, so it
  // comes out as 0.
  EXPECT_EQ(0U, utcSeconds({1969, 12, 31, 23, 0, 0, 0}));
  // 29 February exists in 2000, a century year that is a leap year because 400 divides it.
  EXPECT_EQ(951782400U, jamLocalSeconds({2000, 2, 29, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace mirvando
