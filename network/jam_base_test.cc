/*
 * Posts to and reads from a JAM area held in a fake file set, and compares the raw bytes with the
 * expected layout. The writing tests go through append and look at offsets, the order of writes,
 * the lock and what a failed write leaves. Many reading tests build an area with fillArea, damage
 * it and see what newest and visitNewest still deliver. Base and assertions share one fake, so a
 * test can change a file between operations as another program would.
 */
#include "network/jam_base.h"

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "network/jam_format.h"
#include "test/fakes/fake_message_base_files.h"

namespace mirvando {
namespace {

using testing::FakeMessageBaseFiles;

// kArea must stay first: the names below are built from it, in the order they are written.
const std::string kArea = "msgs/fsx_dat";
const std::string kJhr = kArea + ".jhr";
const std::string kJdt = kArea + ".jdt";
const std::string kJdx = kArea + ".jdx";
const std::string kJlr = kArea + ".jlr";
constexpr std::uint32_t kCreated = 1790751840;

// Goes from the highest byte down, so 00 04 00 00 reads as 1024; at() throws when the field runs
// past the end.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int n = 3; n >= 0; --n) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(n)));
  }
  return value;
}

std::string le32Bytes(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return bytes;
}

// The byte-for-byte test repeats these values and their lengths as literals, so change both
// together. Number is left alone because append assigns it.
JamMessage sample(const std::string& text = "Hello\r") {
  JamMessage message;
  message.From = "ibbslastcall";
  message.To = "All";
  message.Subject = "ibbslastcall-data";
  message.MsgId = "21:1/100 6abc0001";
  message.OAddress = "21:1/100";
  message.Pid = "MIRVANDO 3.2";
  message.Kludges = {"CHRS: CP437 2", "TZUTC: 0100"};
  message.Text = text;
  message.Attributes = jam_attribute::kLocal | jam_attribute::kTypeEcho;
  message.DateWritten = kCreated + 3600;
  return message;
}

// The same message, as read back: everything the base keeps.
void expectSameMessage(const JamMessage& expected, const JamMessage& read) {
  EXPECT_EQ(expected.From, read.From);
  EXPECT_EQ(expected.To, read.To);
  EXPECT_EQ(expected.Subject, read.Subject);
  EXPECT_EQ(expected.MsgId, read.MsgId);
  EXPECT_EQ(expected.ReplyId, read.ReplyId);
  EXPECT_EQ(expected.OAddress, read.OAddress);
  EXPECT_EQ(expected.Pid, read.Pid);
  EXPECT_EQ(expected.Kludges, read.Kludges);
  EXPECT_EQ(expected.Text, read.Text);
  EXPECT_EQ(expected.Attributes, read.Attributes);
  EXPECT_EQ(expected.DateWritten, read.DateWritten);
}

// Gives each test its own file set. The base keeps a reference to files, so files must be
// declared, and thus built, before it.
class JamBaseTest : public ::testing::Test {
 protected:
  std::uint32_t post(const JamMessage& message = sample()) {
    return base.append(message, 10000, kCreated);
  }
  // The area's numbers that must move together: the index's entries, the
  // base header's active count and modification counter.
  void expectCounts(std::size_t entries, std::uint32_t active, std::uint32_t changes) {
    // An index entry takes 8 bytes; the active count is at byte 12 of the base header, the change
    // counter at byte 8. After n posts to a new area the counter is n + 1, because making the area
    // counts as a change.
    EXPECT_EQ(entries * 8, files.files[kJdx].size());
    EXPECT_EQ(active, le32(files.files[kJhr], 12));
    EXPECT_EQ(changes, le32(files.files[kJhr], 8));
  }

  FakeMessageBaseFiles files;
  JamBase base{files, kArea};
};

TEST_F(JamBaseTest, FirstPostMakesTheAreaAsJamlibDoes) {
  EXPECT_EQ(1U, post());
  // Existence is checked first because operator[] adds an empty entry for a missing file, which
  // would let the check of .jlr below pass by itself.
  ASSERT_TRUE(files.exists(kJdt) && files.exists(kJdx) && files.exists(kJlr));
  const std::string& jhr = files.files[kJhr];
  EXPECT_EQ(std::string("JAM\0", 4), jhr.substr(0, 4));
  EXPECT_EQ(kCreated, le32(jhr, 4));       // date created, UTC
  EXPECT_EQ(0xFFFFFFFFU, le32(jhr, 16));   // no password
  EXPECT_EQ(1U, le32(jhr, 20));            // first message number
  EXPECT_EQ(std::string(1000, '\0'), jhr.substr(24, 1000));
  EXPECT_EQ("", files.files[kJlr]);
  expectCounts(1, 1, 2);
}

TEST_F(JamBaseTest, WritesTheHeaderSubfieldsTextAndIndexEntryByteForByte) {
  const JamMessage message = sample();
  post(message);
  const std::string& jhr = files.files[kJhr];
  const std::string header = jhr.substr(1024, 76);
  EXPECT_EQ(std::string("JAM\0\x01\0\0\0", 8), header.substr(0, 8));  // revision 1
  EXPECT_EQ(jhr.size() - 1024 - 76, le32(header, 8));                  // subfields' length
  EXPECT_EQ(jamCrc32("21:1/100 6abc0001"), le32(header, 16));
  EXPECT_EQ(0xFFFFFFFFU, le32(header, 20));  // no reply
  EXPECT_EQ(message.DateWritten, le32(header, 36));
  EXPECT_EQ(0U, le32(header, 44));  // not processed by a tosser yet
  EXPECT_EQ(1U, le32(header, 48));  // its number
  EXPECT_EQ(0x01000001U, le32(header, 52));
  EXPECT_EQ(0U, le32(header, 60));
  EXPECT_EQ(6U, le32(header, 64));
  EXPECT_EQ(0xFFFFFFFFU, le32(header, 68));
  // Subfields start at 1024 + 76 = 1100. Each has an 8-byte head, its last 4 bytes the length, and
  // then its data. The explicit size is needed because the literal holds zero bytes, and it is
  // split before 21:1/100 because \0 followed by 21 would be read as one octal escape.
  EXPECT_EQ(std::string("\0\0\0\0\x08\0\0\0" "21:1/100"  // OADDRESS
                        "\x02\0\0\0\x0c\0\0\0" "ibbslastcall"
                        "\x03\0\0\0\x03\0\0\0" "All",
                        8 + 8 + 8 + 12 + 8 + 3),
            jhr.substr(1100, 47));
  EXPECT_NE(std::string::npos, jhr.find(std::string("\xd0\x07\0\0\x0d\0\0\0CHRS: CP437 2", 21)));
  EXPECT_EQ("Hello\r", files.files[kJdt]);
  EXPECT_EQ(le32Bytes(jamCrc32("all")) + le32Bytes(1024), files.files[kJdx]);
}

TEST_F(JamBaseTest, ReadsBackEveryFieldNewestFirst) {
  JamMessage first = sample("first\r");
  JamMessage second = sample("second\r");
  second.MsgId = "21:1/100 6abc0002";
  second.ReplyId = "21:1/100 6abc0001";
  second.To = "Sysop";
  post(first);
  post(second);
  const std::vector<JamMessage> read = base.newest(5);
  ASSERT_EQ(2U, read.size());
  expectSameMessage(second, read[0]);
  expectSameMessage(first, read[1]);
  EXPECT_EQ(2U, read[0].Number);
  EXPECT_EQ(1U, read[1].Number);
  EXPECT_EQ(le32Bytes(jamCrc32("sysop")), files.files[kJdx].substr(8, 4));
  expectCounts(2, 2, 3);
}

TEST(JamCrc32, IsJamsCrcOfTheLowerCasedBytes) {
  // With no bytes the CRC keeps its starting value, which is why a message without a reply stores
  // 0xFFFFFFFF.
  EXPECT_EQ(0xFFFFFFFFU, jamCrc32(""));
  // The standard CRC-32 of "123456789" is 0xCBF43926: JAM leaves out the
  // final inversion.
  EXPECT_EQ(~0xCBF43926U, jamCrc32("123456789"));
  EXPECT_EQ(jamCrc32("all"), jamCrc32("ALL"));
  // The two bytes differ in bit 0x20 alone, as A and a do, so a fold that merely set that bit
  // would make them equal.
  EXPECT_NE(jamCrc32("\xc4"), jamCrc32("\xe4"));  // only A to Z are folded
}

TEST_F(JamBaseTest, NumbersFollowTheBaseHeadersFirstNumber) {
  post();
  std::string& jhr = files.files[kJhr];
  // Byte 20 holds the first message number; with one entry in the index the next post gets 500 + 1
  // = 501.
  jhr.replace(20, 4, le32Bytes(500));  // an area renumbered by its maintenance tool
  EXPECT_EQ(501U, post());
  EXPECT_EQ(501U, base.newest(1).at(0).Number);
}

TEST_F(JamBaseTest, LockHeldByAnotherProgramStopsThePostAndChangesNothing) {
  post();
  const auto before = files.files;
  files.held_elsewhere[kJhr] = {{0, 1}};
  try {
    post();
    FAIL() << "posted without the lock";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
  }
  EXPECT_EQ(before, files.files);
}

TEST_F(JamBaseTest, TakesTheLockBeforeReadingAndLetsGoAfterWriting) {
  post();
  files.log.clear();
  post();
  std::vector<std::string> order;
  for (const std::string& line : files.log) {
    if (line.rfind("lock ", 0) == 0 || line.rfind("unlock", 0) == 0 ||
        line.rfind("write ", 0) == 0) {
      // Keeps the operation and the path and drops what follows; without a second space, find
      // gives npos and the whole line is kept.
      order.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"lock " + kJhr, "write " + kJdt, "write " + kJhr,
                                      "write " + kJdx, "write " + kJhr, "unlock " + kJhr}),
            order);
}

TEST_F(JamBaseTest, AReaderBetweenAnyTwoWritesSeesTheOldAreaOrTheNewOneWhole) {
  post(sample("first\r"));
  std::vector<std::size_t> seen;
  // Runs before each write of the second post, so the reader sees what the earlier writes left.
  // One message found must be the old one; with two, the new one must come first with its text
  // complete.
  files.before_write = [&](const std::string&) {
    JamBase reader(files, kArea);  // another program, taking no lock
    const auto read = reader.newest(5);
    seen.push_back(read.size());
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.size() == 1 ? "first\r" : "second\r", read[0].Text);
  };
  post(sample("second\r"));
  files.before_write = nullptr;
  // Before the text, the header and the index entry: the old area; before
  // the base header's count: the new message, whole.
  EXPECT_EQ((std::vector<std::size_t>{1, 1, 1, 2}), seen);
}

TEST_F(JamBaseTest, AFailureAtAnyWriteLeavesTheIndexAndCountsAsTheyWere) {
  post();
  const std::string index = files.files[kJdx];
  const std::string base_header = files.files[kJhr].substr(0, 1024);
  for (int failing = 1; failing <= 3; ++failing) {  // text, header, index entry
    SCOPED_TRACE(failing);
    // The write count starts again each round, so failing means the nth write of this post, not of
    // the test.
    files.writes = 0;
    files.fail_from_write = failing;
    files.partial_bytes = 5;
    EXPECT_THROW(post(), DoorError);
    files.fail_from_write.reset();
    EXPECT_EQ(base_header, files.files[kJhr].substr(0, 1024));
    // Text and header bytes of a stopped post are not reached, as no index entry points to them. A
    // partial entry does not count either: 8 + 5 = 13 bytes still divide to one entry.
    ASSERT_EQ(1U, base.newest(5).size());
  }
  // The area goes on as before: the next post is number 2, whole.
  EXPECT_EQ(2U, post(sample("after\r")));
  const auto read = base.newest(5);
  ASSERT_EQ(2U, read.size());
  EXPECT_EQ("after\r", read[0].Text);
  expectCounts(2, 2, 3);
}

TEST_F(JamBaseTest, RefusesAreasThatAreNotJamBases) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    ErrorNumber number;
  };
  const std::string good = jam_format::encodeBaseHeader({});
  const Case cases[] = {
      {"bad signature", {{kJhr, "JAN" + good.substr(3)}, {kJdt, ""}, {kJdx, ""}, {kJlr, ""}},
       ErrorNumber::DeviceIoError},
      {"truncated base header", {{kJhr, good.substr(0, 100)}, {kJdt, ""}, {kJdx, ""}, {kJlr, ""}},
       ErrorNumber::DeviceIoError},
      {"no index beside a header", {{kJhr, good}, {kJdt, ""}, {kJlr, ""}}, ErrorNumber::FileNotFound},
      {"no text beside a header", {{kJhr, good}, {kJdx, ""}, {kJlr, ""}}, ErrorNumber::FileNotFound},
      {"empty header beside an index", {{kJhr, ""}, {kJdx, std::string(8, 'x')}},
       ErrorNumber::DeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.files = c.files;
    try {
      post();
      ADD_FAILURE() << "posted";
    } catch (const DoorError& error) {
      EXPECT_EQ(c.number, error.number());
    }
    // Just .jhr is compared: in the empty-header case makeArea creates the missing .jdt and .jlr
    // before it finds that the index is not empty.
    EXPECT_EQ(c.files.at(kJhr), files.files[kJhr]);
  }
  // The reader refuses such an area as the writer does.
  files.files = cases[0].files;
  try {
    base.newest(1);
    ADD_FAILURE() << "read";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::DeviceIoError, error.number());
    EXPECT_EQ("read " + kJhr + ": not a JAM message base (no JAM base header)", error.detail());
  }
}

TEST_F(JamBaseTest, WritesOverALastIndexEntryCutShort) {
  post();
  // The index is now 11 bytes, and 11 / 8 is one whole entry, so the next post is number 2 and its
  // entry goes to byte 8, over the stray bytes.
  files.files[kJdx] += "abc";  // a write the disk stopped
  EXPECT_EQ(2U, post());
  EXPECT_EQ(16U, files.files[kJdx].size());
  EXPECT_EQ(2U, base.newest(5).size());
}

// An area with `count` messages, written directly: what the tossers leave.
void fillArea(FakeMessageBaseFiles& files, std::size_t count) {
  // Builds the files as strings and swaps them in at the end, so 20000 messages need no lock and
  // no separate writes. Dates and CRCs in the headers stay at their defaults.
  jam_format::BaseHeader base;
  base.ActiveMessages = static_cast<std::uint32_t>(count);
  std::string jhr = jam_format::encodeBaseHeader(base);
  std::string jdt;
  std::string jdx;
  for (std::size_t n = 0; n < count; ++n) {
    JamMessage message = sample("text " + std::to_string(n) + "\r");
    message.Number = static_cast<std::uint32_t>(n + 1);
    const std::string subfields = jam_format::encodeSubfields(message);
    jam_format::FixedHeader fixed;
    fixed.SubfieldLength = static_cast<std::uint32_t>(subfields.size());
    fixed.Number = message.Number;
    // Offsets are the sizes before anything is added: texts of 7 bytes such as "text 0\r" start at
    // 0, 7 and 14.
    fixed.TextOffset = static_cast<std::uint32_t>(jdt.size());
    fixed.TextLength = static_cast<std::uint32_t>(message.Text.size());
    jdx += jam_format::encodeIndexEntry({jamCrc32("all"), static_cast<std::uint32_t>(jhr.size())});
    jhr += jam_format::encodeFixedHeader(fixed) + subfields;
    jdt += message.Text;
  }
  files.files = {{kJhr, jhr}, {kJdt, jdt}, {kJdx, jdx}, {kJlr, ""}};
}

std::uint32_t headerOffsetOf(FakeMessageBaseFiles& files, std::size_t entry) {
  // The offset is the second half of an entry, so entry 1 has it at byte 12.
  return le32(files.files[kJdx], entry * 8 + 4);
}

TEST_F(JamBaseTest, SkipsDeletedAndDamagedMessagesAndFindsTheWholeOnes) {
  struct Case {
    const char* name;
    std::function<void(FakeMessageBaseFiles&)> damage;
    std::size_t deleted;
  };
  const auto header_field = [](FakeMessageBaseFiles& area, std::size_t entry, std::size_t at,
                               std::uint32_t value) {
    // Overwrites 4 bytes in place, so nothing after them moves. Used below: 0 signature, 4
    // revision, 8 subfield length, 52 attributes, 60 text offset, 64 text length.
    area.files[kJhr].replace(headerOffsetOf(area, entry) + at, 4, le32Bytes(value));
  };
  // Each case spoils entry 1, the middle of three, so the reader must get past it to reach the
  // oldest message. 0x4e414a is stored as J, A, N and byte 0; 1030 lies 6 bytes into the first
  // header; an end computed from 0xFFFFFFF0 in 32 bits would wrap to a small number.
  const Case cases[] = {
      {"deleted in the index",
       [](FakeMessageBaseFiles& f) { f.files[kJdx].replace(8, 8, std::string(8, '\xff')); }, 1},
      {"deleted in the header",
       [&](FakeMessageBaseFiles& f) { header_field(f, 1, 52, jam_attribute::kDeleted); }, 1},
      {"index points past the end",
       [](FakeMessageBaseFiles& f) { f.files[kJdx].replace(12, 4, le32Bytes(0x7FFFFFF0)); }, 0},
      {"index points into the base header",
       [](FakeMessageBaseFiles& f) { f.files[kJdx].replace(12, 4, le32Bytes(10)); }, 0},
      {"index points into the middle of a header",
       [](FakeMessageBaseFiles& f) { f.files[kJdx].replace(12, 4, le32Bytes(1030)); }, 0},
      {"no signature", [&](FakeMessageBaseFiles& f) { header_field(f, 1, 0, 0x4e414a); }, 0},
      {"revision 2", [&](FakeMessageBaseFiles& f) { header_field(f, 1, 4, 2); }, 0},
      {"subfields of 4 GiB", [&](FakeMessageBaseFiles& f) { header_field(f, 1, 8, 0xFFFFFFF0); }, 0},
      {"subfield running past the rest",
       [&](FakeMessageBaseFiles& f) {
         // The first subfield follows the 76-byte fixed part, and its length lies 4 bytes into its
         // head.
         f.files[kJhr].replace(headerOffsetOf(f, 1) + 76 + 4, 4, le32Bytes(0x10000));
       },
       0},
      {"text of 1 GiB", [&](FakeMessageBaseFiles& f) { header_field(f, 1, 64, 1U << 30); }, 0},
      {"text past the end", [&](FakeMessageBaseFiles& f) { header_field(f, 1, 60, 1U << 20); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillArea(files, 3);
    c.damage(files);
    std::vector<std::string> texts;
    const JamReadCounts counts = base.visitNewest(
        {}, [](const JamMessage&) { return true; },
        [&](JamMessage& message) {
          texts.push_back(message.Text);
          return JamVisit::Continue;
        });
    EXPECT_EQ((std::vector<std::string>{"text 2\r", "text 0\r"}), texts);
    EXPECT_EQ(3U, counts.Examined);
    EXPECT_EQ(c.deleted, counts.Deleted);
    EXPECT_EQ(1 - c.deleted, counts.Damaged);
    // 65536 is the default text limit: a header claiming 1 GiB must be turned down before any read
    // of that size.
    EXPECT_LE(files.longest_read, 65536U);
  }
}

TEST_F(JamBaseTest, ATruncatedHeaderFileLosesOnlyTheMessagesPastItsEnd) {
  fillArea(files, 3);
  files.files[kJhr].resize(headerOffsetOf(files, 2) + 40);
  const auto read = base.newest(5);
  ASSERT_EQ(2U, read.size());
  EXPECT_EQ("text 1\r", read[0].Text);
}

TEST_F(JamBaseTest, ReadingCostsTheSameInASmallAndAHugeArea) {
  const auto cost = [&](std::size_t messages) {
    fillArea(files, messages);
    // Reset once the area is built, so that only the reading is counted and the two sizes can be
    // compared.
    files.reads = 0;
    EXPECT_EQ(20U, base.newest(20).size());
    return files.reads;
  };
  EXPECT_EQ(cost(100), cost(20000));
}

TEST_F(JamBaseTest, StopsAfterTheEntriesItMayExamine) {
  fillArea(files, 50);
  JamReadLimits limits;
  // The limit counts entries looked at, not messages handed over: none is wanted here, yet the
  // reading stops after 10 of 50.
  limits.MaxExamined = 10;
  const JamReadCounts counts = base.visitNewest(
      limits, [](const JamMessage&) { return false; },
      [](JamMessage&) { return JamVisit::Continue; });
  EXPECT_EQ(10U, counts.Examined);
}

TEST_F(JamBaseTest, ReadsNoTextOfAnUnwantedMessage) {
  fillArea(files, 3);
  files.files[kJdt].clear();  // no text at all: a read of one would be damaged
  const JamReadCounts counts = base.visitNewest(
      {}, [](const JamMessage&) { return false; }, [](JamMessage&) { return JamVisit::Continue; });
  EXPECT_EQ(0U, counts.Damaged);
}

TEST_F(JamBaseTest, StandingTellsEachStateOfTheArea) {
  EXPECT_EQ(JamAreaStandingKind::Missing, base.standing(100).Kind);
  post();
  const JamAreaStanding usable = base.standing(100);
  EXPECT_EQ(JamAreaStandingKind::Usable, usable.Kind);
  EXPECT_EQ(1U, usable.ActiveMessages);
  EXPECT_EQ(1U, usable.IndexEntries);
  EXPECT_TRUE(files.held[kJhr].empty());
  files.held_elsewhere[kJhr] = {{0, 1}};
  EXPECT_EQ(JamAreaStandingKind::Locked, base.standing(100).Kind);
  // The lock is freed first, so the missing .jlr is the one thing wrong and the answer is Broken,
  // not Locked.
  files.held_elsewhere.clear();
  files.files.erase(kJlr);
  const JamAreaStanding broken = base.standing(100);
  EXPECT_EQ(JamAreaStandingKind::Broken, broken.Kind);
  EXPECT_NE(std::string::npos, broken.Detail.find(kJlr));
  const auto before = files.files;
  base.standing(100);
  // The check must not put the missing .jlr back, or it would hide the state it reports.
  EXPECT_EQ(before, files.files);
}

}  // namespace
}  // namespace mirvando
