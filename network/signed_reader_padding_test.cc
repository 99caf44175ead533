/*
 * Checks which numbers read right byte by signed byte, how much filler a file size needs, and what
 * padding does to a message. The padding tests measure subfields through
 * jam_format::encodeSubfields, so the expected counts hang on the exact string lengths in post().
 * Changing one of those strings shifts them.
 */
#include "network/signed_reader_padding.h"

#include <gtest/gtest.h>

#include <string>

#include "network/jam_format.h"

namespace mirvando {
namespace {

TEST(SignedReaderPadding, WhichLengthsReadRight) {
  struct Case {
    std::uint32_t Value;
    bool Right;
  };
  const Case cases[] = {{0, true},         {127, true},         {128, false},  {255, false},
                        {256, true},       {0x17f, true},       {0x180, false}, {0x7f7f7f7f, true},
                        {0x00800000, false}, {0x80000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(c.Right, readsRightSigned(c.Value));
  }
}

TEST(SignedReaderPadding, FillerUpToTheNextOffsetThatReadsRight) {
  struct Case {
    std::uint64_t Size;
    std::uint64_t Filler;
  };
  // 1688 is 0x698, whose low byte misreads; the next good offset is 0x700 (1792), 104 further on.
  // One byte past 0x7fff is 0x8000, which misreads too, so the filler runs to 0x10000. The last
  // two sizes give 0 because no good offset lies within 64 KiB or below 2^32.
  const Case cases[] = {{0, 0},          {1024, 0},        {1356, 0},      {1688, 104},
                        {0x7f, 0},       {0x80, 128},      {0x8000, 0x8000}, {0x7fff, 0x8001}, {0x7f7f, 0},
                        {0x800000, 0},   {0xffffff80, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(c.Filler, fillerBeforeNext(c.Size));
  }
}

JamMessage post(std::string text) {
  JamMessage message;
  message.From = "ibbslastcall";
  message.To = "All";
  message.Subject = "ibbslastcall-data";
  message.OAddress = "21:1/101";
  message.MsgId = "21:1/101 6b3902fd";
  message.Pid = "MIRVANDO 3.2";
  message.Kludges = {"CHRS: CP437 2", "TZUTC: 0000"};
  message.Text = std::move(text);
  return message;
}

// The door's first post as crashmail failed to export it: 157 bytes of
// subfields, 141 of text.
TEST(SignedReaderPadding, TheDoorsPostGetsLengthsThatReadRight) {
  const std::string body(96, 'x');
  JamMessage message = post(body + "\r--- MIRVANDO 3.2\r * Origin: The Linux Lounge (21:1/101)\r");
  ASSERT_EQ(157U, jam_format::encodeSubfields(message).size());
  ASSERT_EQ(153U, message.Text.size());
  padForSignedReaders(message);
  EXPECT_EQ(256U, jam_format::encodeSubfields(message).size());
  EXPECT_EQ("MIRVANDO 3.2" + std::string(99, ' '), message.Pid);
  // 153 + 103 = 256. The 103 split into lines of 64 and 39, each counting its CR, hence 63 and 38
  // blanks below.
  EXPECT_EQ(256U, message.Text.size());
  // 103 bytes of lines of blanks between the last line of the body and the tear line.
  EXPECT_EQ(body + "\r" + std::string(63, ' ') + "\r" + std::string(38, ' ') +
                "\r--- MIRVANDO 3.2\r * Origin: The Linux Lounge (21:1/101)\r",
            message.Text);
}

TEST(SignedReaderPadding, LengthsThatReadRightStayAndATextWithoutTearLineGrowsAtItsEnd) {
  JamMessage message = post("short\r");
  // Without the kludges the subfields shrink from 157 bytes to 117, below 128, so the PID needs no
  // blanks.
  message.Kludges.clear();
  const JamMessage before = message;
  padForSignedReaders(message);
  EXPECT_EQ(before.Pid, message.Pid);
  EXPECT_EQ(before.Text, message.Text);

  JamMessage long_text = post(std::string(200, 'y') + "\r");
  padForSignedReaders(long_text);
  // 201 bytes grow by 55: 54 blanks and a CR.
  EXPECT_EQ(256U, long_text.Text.size());
  EXPECT_EQ(std::string(200, 'y') + "\r" + std::string(54, ' ') + "\r", long_text.Text);
}

}  // namespace
}  // namespace mirvando
