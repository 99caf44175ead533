// Hostile JAM areas on disk, read as a run reads the network's calls: a
// huge area, a text of 1 GiB, random bytes in each file. Every reading ends,
// reads a bounded number of bounded parts whatever the area's size, and
// finds the whole messages that are there.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "network/jam_base.h"
#include "network/jam_format.h"
#include "network/last_call_post.h"
#include "posix/platform_test_support.h"
#include "posix/posix_message_base_files.h"
#include "test/network/jam_area_checks.h"

namespace mirvando {
namespace {

// The Linux files, with every read counted and its length kept.
class CountedFiles : public MessageBaseFiles {
 public:
  // Wraps one real file and passes each call on to it; only reads are recorded, in the owner's
  // counters. It keeps a plain reference, so the CountedFiles must outlive every file it opened.
  class File : public MessageBaseFile {
   public:
    File(CountedFiles& owner, std::unique_ptr<MessageBaseFile> file)
        : owner_(owner), file_(std::move(file)) {}
    std::uint64_t size() override { return file_->size(); }
    // Counted before the real read, so a read that throws still counts. The length kept is the one
    // asked for, even where the file holds fewer bytes.
    std::string readAt(std::uint64_t offset, std::size_t length) override {
      ++owner_.reads;
      owner_.longest_read = std::max(owner_.longest_read, length);
      return file_->readAt(offset, length);
    }
    void writeAt(std::uint64_t offset, std::string_view bytes) override {
      file_->writeAt(offset, bytes);
    }
    std::uint64_t append(std::string_view bytes) override { return file_->append(bytes); }
    void flush() override { file_->flush(); }
    std::unique_ptr<FileRangeLock> lockRange(std::uint64_t offset, std::uint64_t length,
                                             int timeout_ms) override {
      return file_->lockRange(offset, length, timeout_ms);
    }

   private:
    CountedFiles& owner_;
    std::unique_ptr<MessageBaseFile> file_;
  };

  // Every file opened here adds to the same two counters, so the totals cover all files of an area
  // together.
  std::unique_ptr<MessageBaseFile> open(const std::string& path, BaseFileAccess access) override {
    return std::make_unique<File>(*this, real_.open(path, access));
  }

  int reads = 0;
  std::size_t longest_read = 0;

 private:
  PosixMessageBaseFiles real_;
};

// An area of `count` last-call messages written straight into its files, as
// years of a busy echo leave it.
void writeArea(const std::string& area, std::uint32_t count) {
  std::ofstream jhr(area + ".jhr", std::ios::binary);
  std::ofstream jdt(area + ".jdt", std::ios::binary);
  std::ofstream jdx(area + ".jdx", std::ios::binary);
  // Writes nothing: opening the stream is enough to create the file, or to empty one left from
  // before.
  std::ofstream(area + ".jlr", std::ios::binary);
  jam_format::BaseHeader base;
  base.ActiveMessages = count;
  jhr << jam_format::encodeBaseHeader(base);
  // The first message header directly follows the base header. Both offsets are running sums that
  // must grow by exactly the bytes written, or the index entries and text offsets of all later
  // messages point wrong.
  std::uint64_t header_at = jam_format::kBaseHeaderSize;
  std::uint64_t text_at = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    JamMessage message = lastCallMessage(testing::nodePost(0, static_cast<int>(n)));
    // Starting from 10000000 keeps the serial at eight digits and distinct for each message: n =
    // 99999 gives 10099999.
    message.MsgId = "21:1/100 " + std::to_string(10000000 + n);
    const std::string subfields = jam_format::encodeSubfields(message);
    jam_format::FixedHeader fixed;
    fixed.SubfieldLength = static_cast<std::uint32_t>(subfields.size());
    // Message numbers start at 1, so index place n holds number n + 1.
    fixed.Number = n + 1;
    fixed.TextOffset = static_cast<std::uint32_t>(text_at);
    fixed.TextLength = static_cast<std::uint32_t>(message.Text.size());
    jdx << jam_format::encodeIndexEntry({jamCrc32("all"), static_cast<std::uint32_t>(header_at)});
    const std::string header = jam_format::encodeFixedHeader(fixed) + subfields;
    jhr << header;
    jdt << message.Text;
    header_at += header.size();
    text_at += message.Text.size();
  }
}

// Each call starts with fresh counters, so the result covers this one reading, opening included.
// If the reading throws, `calls` stays as the caller passed it and the length check is not
// reached.
int readsForNewest(const std::string& area, std::size_t rows, std::vector<ReceivedCall>* calls) {
  CountedFiles files;
  JamBase base(files, area);
  *calls = newestLastCalls(base, rows);
  EXPECT_LE(files.longest_read, 65536U);
  return files.reads;
}

TEST(JamHostileArea, TheNewestRowsOfAHugeAreaCostWhatTheyCostInASmallOne) {
  testing::ScratchFolder folder;
  writeArea(folder.file("small"), 1000);
  writeArea(folder.file("huge"), 100000);
  std::vector<ReceivedCall> small;
  std::vector<ReceivedCall> huge;
  // The counts must be equal, not merely close: a single step that grew with the number of
  // messages would make the huge area cost more.
  EXPECT_EQ(readsForNewest(folder.file("small"), 20, &small),
            readsForNewest(folder.file("huge"), 20, &huge));
  ASSERT_EQ(20U, huge.size());
  // Rows come newest first: the last message written has n = 99999 and so number 100000.
  EXPECT_EQ("Caller 0-99999", huge[0].Call.Alias);
  EXPECT_EQ(100000U, huge[0].Number);
}

TEST(JamHostileArea, ATextOfOneGibibyteIsPassedOverUnread) {
  testing::ScratchFolder folder;
  const std::string area = folder.file("area");
  writeArea(area, 3);
  // The newest header claims a text of 1 GiB, which the (sparse) text file
  // now holds.
  std::string jhr = testing::fileBytes(area + ".jhr");
  // The third entry starts at byte 16 of the index, and its second half, at byte 20, holds the
  // header's offset.
  const std::uint32_t newest = testing::le32(testing::fileBytes(area + ".jdx"), 2 * 8 + 4);
  const std::uint32_t gib = 1U << 30;
  // Overwrites the text length at byte 64 of the fixed header, lowest byte first: 1 GiB becomes 00
  // 00 00 40.
  for (int n = 0; n < 4; ++n) {
    jhr[newest + 64 + static_cast<std::size_t>(n)] = static_cast<char>((gib >> (8 * n)) & 0xFF);
  }
  std::ofstream(area + ".jhr", std::ios::binary) << jhr;
  // The extra 65536 bytes leave room for the third text's own offset, after two short texts, so
  // the claimed range lies wholly inside the file and is not refused merely for running past its
  // end.
  ASSERT_EQ(0, ::truncate((area + ".jdt").c_str(), std::int64_t{gib} + 65536));
  std::vector<ReceivedCall> calls;
  readsForNewest(area, 5, &calls);
  ASSERT_EQ(2U, calls.size());
  EXPECT_EQ("Caller 0-1", calls[0].Call.Alias);
}

TEST(JamHostileArea, RandomBytesInEachFileNeverCrashOrHang) {
  testing::ScratchFolder folder;
  const std::string area = folder.file("area");
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(24);
  for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(extension) + " round " + std::to_string(round));
      // Rebuilds all four files, so damage from the round before, a shortened file included, does
      // not carry over.
      writeArea(area, 50);
      std::string bytes = testing::fileBytes(area + extension);
      // The .jlr file is empty, where size() - 1 would wrap round to a huge bound; the loop below
      // then changes nothing.
      std::uniform_int_distribution<std::size_t> place(0, bytes.empty() ? 0 : bytes.size() - 1);
      for (int n = 0; n < 64 && !bytes.empty(); ++n) {
        bytes[place(random)] = static_cast<char>(random());
      }
      if (round % 5 == 4) {
        bytes.resize(bytes.size() / 2);  // cut short as well
      }
      std::ofstream(area + extension, std::ios::binary) << bytes;
      std::vector<ReceivedCall> calls;
      try {
        readsForNewest(area, 60, &calls);
      } catch (const DoorError& error) {
        // Only the area itself may fail: its base header broken.
        EXPECT_EQ(ErrorNumber::DeviceIoError, error.number());
        EXPECT_STREQ(".jhr", extension);
      }
      // Asks for 60 rows of an area of 50, so the row limit cannot hide calls made up or repeated
      // from damaged bytes. After an error the list is still empty and passes.
      EXPECT_LE(calls.size(), 50U);
    }
  }
}

}  // namespace
}  // namespace mirvando
