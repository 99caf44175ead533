/*
 * Checks the encoding, composing and reading of last-callers bodies against one sample call and
 * its encoded text written out by hand. The tests compose a body and read it back, or alter the
 * sample body and expect either the same call or none. Because the expected text is literal, a
 * mistake made alike in composing and reading would still show. Bodies in the second form are
 * built with rot47, which has a test of its own.
 */
#include "network/last_call_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace mirvando {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in NetworkCall's own
// namespace and not in the unnamed one below. It makes a failed comparison of two calls show their
// fields.
void PrintTo(const NetworkCall& call, std::ostream* out) {
  *out << "{" << call.Alias << "|" << call.Bbs << "|" << call.Date << "|" << call.Time << "|"
       << call.Location << "|" << call.System << "|" << call.Telnet << "}";
}

namespace {

const NetworkCall kXBit{"Osiron", "The X-Bit BBS", "09/30/26", "07:04a",
                        "Buena Park, CA", "Windows", "x-bit.org"};

// The example call as the network carries it.
const std::string kXBitBody =
    ">>> BEGIN\r"
    "~D:C@?\r"
    "%96 )\\q:E qq$\r"
    "_h^b_^ae\r"
    "_fi_c2\r"
    "qF6?2 !2C<[ rp\r"
    "(:?5@HD\r"
    "I\\3:E]@C8\r"
    ">>> END\r";

TEST(Rot47, MovesPrintableBytesAndLeavesTheRest) {
  // 'O' (79) moves up to '~' (126), the last byte of the range; 'P' (80) is the first to wrap
  // round.
  EXPECT_EQ("~D:C@?", rot47("Osiron"));
  EXPECT_EQ("!", rot47("P"));
  EXPECT_EQ("P", rot47("!"));
  EXPECT_EQ(" \r\n\x7f\x80\xdb", rot47(" \r\n\x7f\x80\xdb"));
  // With all 256 values in one string, the round trip covers both edges of the range and the bytes
  // on either side of it.
  std::string every_byte;
  for (int b = 0; b < 256; ++b) {
    every_byte.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(every_byte, rot47(rot47(every_byte)));
}

TEST(LastCallBody, ComposesTheSevenLinesBetweenTheMarkersWithCrEnds) {
  EXPECT_EQ(kXBitBody, composeLastCallBody(kXBit));
}

TEST(LastCallBody, ComposedFieldsCannotEndTheirLine) {
  NetworkCall call = kXBit;
  call.Alias = "Evil\r>>> END\r--- \n\x01MSGID";
  const std::string body = composeLastCallBody(call);
  // Nine is one CR for each marker and one for each of the seven fields; the two CRs inside the
  // alias must have become blanks.
  EXPECT_EQ(9U, static_cast<std::size_t>(std::count(body.begin(), body.end(), '\r')));
  EXPECT_EQ(std::string::npos, body.find('\n'));
  // The first 17 bytes stop just before the blanks that stand for LF and 0x01, and show that the
  // marker text inside the alias did not end the body.
  EXPECT_EQ("Evil >>> END --- ", parseLastCallBody(body)->Alias.substr(0, 17));

  call.Alias = " mmm t}s ";  // the end marker, once encoded
  const auto read = parseLastCallBody(composeLastCallBody(call));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ("", read->Alias);
  // The last field being right shows that the emptied alias still took up its line and moved
  // nothing after it.
  EXPECT_EQ(kXBit.Telnet, read->Telnet);
}

TEST(LastCallBody, ReadsTheFirstFormBackWhateverSurroundsIt) {
  struct Case {
    const char* name;
    std::string body;
  };
  std::string lf = kXBitBody;
  std::replace(lf.begin(), lf.end(), '\r', '\n');
  std::string crlf;
  for (const char c : kXBitBody) {
    crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
  }
  const Case cases[] = {
      {"bare", kXBitBody},
      {"kludges, tear line, origin, seen-by",
       "\x01MSGID: 21:1/100 1234abcd\r\x01PID: iblc\r" + kXBitBody +
           "--- iblc.js\r * Origin: X-Bit (21:1/100)\rSEEN-BY: 1/100\r\x01PATH: 1/100\r"},
      {"LF line ends", lf},
      {"CR LF line ends", crlf},
      {"blanks around the markers and fields", " >>> BEGIN \r  ~D:C@?  \r" +
                                                   kXBitBody.substr(17, kXBitBody.size() - 17 - 8) +
                                                   ">>> END  \r"},
      {"an eighth line before the end", kXBitBody.substr(0, kXBitBody.size() - 8) +
                                            "6IEC2\r>>> END\r"},
      {"no line end after END", kXBitBody.substr(0, kXBitBody.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto call = parseLastCallBody(c.body);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(kXBit, *call);
  }
}

TEST(LastCallBody, ReadsTheSecondFormByItsHeader) {
  // The columns client and door have no field in NetworkCall, so their values must not turn up in
  // the result.
  const std::string header = "epoch|alias|city|country|client|door|bbs|url|system";
  const std::string row =
      "1790751840|Osiron|Buena Park|USA|SyncTERM|ilc|The X-Bit BBS|x-bit.org|Windows";
  const auto call =
      parseLastCallBody("BEGIN\r" + rot47(header) + "\r" + rot47(row) + "\rEND\r");
  ASSERT_TRUE(call.has_value());
  // The epoch 1790751840 is 07:04 UTC on that day, and city and country are joined with a comma.
  EXPECT_EQ((NetworkCall{"Osiron", "The X-Bit BBS", "09/30/26", "07:04a", "Buena Park, USA",
                         "Windows", "x-bit.org"}),
            *call);

  // The fields are found by their names, in any order; missing ones stay empty.
  const auto reordered =
      parseLastCallBody("BEGIN\n" + rot47("bbs|alias|country") + "\n" +
                        rot47("Board|Someone|Norway") + "\nEND\n");
  ASSERT_TRUE(reordered.has_value());
  EXPECT_EQ((NetworkCall{"Someone", "Board", "", "", "Norway", "", ""}), *reordered);

  // The location joined from two long fields is cut as every field is.
  const auto joined = parseLastCallBody("BEGIN\r" + rot47("alias|bbs|city|country") + "\r" +
                                        rot47("a|b|" + std::string(300, 'c') + "|" +
                                              std::string(300, 'd')) +
                                        "\rEND\r");
  ASSERT_TRUE(joined.has_value());
  // City and country are each cut to 255 bytes first, and the joined 255 + 2 + 255 = 512 bytes are
  // cut again, which leaves nothing of the country.
  EXPECT_EQ(std::string(255, 'c'), joined->Location);

  // An epoch that is no count of seconds in digits gives no date or time.
  for (const char* epoch : {"17907x1840", "-1790751840", "1790751840.5", "1790751840000", ""}) {
    SCOPED_TRACE(epoch);
    const auto call_at = parseLastCallBody("BEGIN\r" + rot47("epoch|alias|bbs") + "\r" +
                                           rot47(std::string(epoch) + "|a|b") + "\rEND\r");
    // A refused epoch costs the call only its date and time. The cases are a letter, a sign, a
    // point, 13 digits where 12 are allowed, and an empty value.
    ASSERT_TRUE(call_at.has_value());
    EXPECT_EQ("", call_at->Date);
    EXPECT_EQ("", call_at->Time);
  }
}

TEST(LastCallBody, FindsNoCallInBrokenOrHostileBodies) {
  struct Case {
    const char* name;
    std::string body;
  };
  // Cuts the body off where the telnet line starts and puts the end marker there, which leaves one
  // field too few.
  const std::string six_lines = kXBitBody.substr(0, kXBitBody.find("I\\3:E")) + ">>> END\r";
  const Case cases[] = {
      {"empty", ""},
      {"plain text", "Hello all\rsee you\r"},
      {"no end marker", kXBitBody.substr(0, kXBitBody.size() - 8)},
      {"six lines", six_lines},
      {"second form without a row", "BEGIN\r" + rot47("alias|bbs") + "\rEND\r"},
      {"second form without alias", "BEGIN\r" + rot47("city|bbs") + "\r" + rot47("a|b") + "\rEND\r"},
      {"second form without end", "BEGIN\r" + rot47("alias|bbs") + "\r" + rot47("a|b") + "\r"},
      {"marker past the first 200 lines", std::string(200, '\r') + kXBitBody},
      {"marker past the first 64 KiB", std::string(70000, 'x') + "\r" + kXBitBody},
      {"end past the first 64 KiB",
       ">>> BEGIN\r" + std::string(70000, 'x') + "\r1\r2\r3\r4\r5\r6\r>>> END\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseLastCallBody(c.body).has_value());
  }
}

TEST(LastCallBody, CutsOverlongFieldsAndKeepsBytesAsSent) {
  const std::string long_alias(1000, 'a');
  NetworkCall call = kXBit;
  call.Alias = long_alias;
  // The literal is split because "b" and "e" are hex digits and would otherwise be read as part of
  // the \xf8 escape.
  call.Location = "K\xf8" "benhavn";  // CP437 as another board may send it
  const auto read = parseLastCallBody(composeLastCallBody(call));
  ASSERT_TRUE(read.has_value());
  // Composing writes the alias at its full 1000 bytes; the cut to 255 happens in reading.
  EXPECT_EQ(std::string(255, 'a'), read->Alias);
  EXPECT_EQ("K\xf8" "benhavn", read->Location);
}

TEST(LastCallBody, WritesDateAndTimeAsTheNetworkDoes) {
  struct Case {
    LocalMoment moment;
    const char* date;
    const char* time;
  };
  // The moments cover what is easy to get wrong: one-digit numbers that need a zero, midnight as
  // 12 with "a", noon as 12 with "p", and an evening hour less 12.
  const Case cases[] = {
      {{2026, 9, 30, 7, 4, 0, 0}, "09/30/26", "07:04a"},
      {{2026, 9, 30, 0, 0, 0, 0}, "09/30/26", "12:00a"},
      {{2026, 12, 1, 12, 30, 0, 0}, "12/01/26", "12:30p"},
      {{2030, 1, 5, 23, 59, 0, 0}, "01/05/30", "11:59p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + std::string(" ") + c.time);
    EXPECT_EQ(c.date, lastCallDate(c.moment));
    EXPECT_EQ(c.time, lastCallTime(c.moment));
  }
}

}  // namespace
}  // namespace mirvando
