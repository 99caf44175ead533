/*
 * Checks the telnet codec by comparing whole strings, so a lost, extra or misplaced byte fails.
 * The decoder cases run through keysOf, which feeds a list of reads to one TelnetDecoder and
 * collects what it gives back; the escape cases call appendTelnetEscaped directly.
 */
#include "line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvando {
namespace {

using namespace std::string_literals;

// The keys one decoder makes of what arrives, read after read.
std::string keysOf(const std::vector<std::string>& reads) {
  // One decoder serves all reads: a new one for each would take the \xfb of an IAC WILL split
  // after its IAC for data.
  TelnetDecoder decoder;
  std::string keys;
  for (const std::string& read : reads) {
    for (char c : read) {
      const int key = decoder.take(static_cast<unsigned char>(c));
      // Zero is a key too (the NUL after a CR), so just the negative result is left out.
      if (key >= 0) {
        keys.push_back(static_cast<char>(key));
      }
    }
  }
  return keys;
}

const std::string kNaws = "\xff\xfb\x1f"s;                          // IAC WILL NAWS
// The s suffix keeps the zero bytes; as a plain C string the text would end after \x1f.
const std::string kWindowSize = "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s;  // IAC SB NAWS 80x24 IAC SE

TEST(TelnetDecoder, CommandsAreNeverKeys) {
  struct Case {
    const char* Name;
    std::vector<std::string> Reads;
    std::string Keys;
  };
  // In the cut-short case, the IAC inside the subnegotiation is followed by WILL, neither IAC nor
  // SE: the subnegotiation ends there, \x01 is taken as the option and k is data again.
  const Case cases[] = {
      {"a client's negotiation at connect", {kNaws + kWindowSize}, ""},
      {"between two keys", {"a" + kNaws + "b" + kWindowSize + "c"}, "abc"},
      {"each option command", {std::string("\xff\xfb\x01\xff\xfc\x03\xff\xfd\x18\xff\xfe\x22x")}, "x"},
      {"two-byte commands", {std::string("\xff\xf1\xff\xf9\xff\xf6\xff\xf0y")}, "y"},
      {"IAC IAC is one 255", {std::string("\xff\xff")}, "\xff"},
      {"a 255 inside the window size", {"\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0z"s}, "z"},
      {"split after IAC", {"\xff", "\xfb", "\x1f" "q"}, "q"},
      {"split inside the subnegotiation", {"\xff\xfa\x1f\x00"s, "\x50\x00\x18\xff"s, "\xf0s"}, "s"},
      {"split IAC IAC", {"\xff", "\xff"}, "\xff"},
      {"a subnegotiation cut short by a command", {"\xff\xfa\x1f\x00\xff\xfb\x01k"s}, "k"},
      {"a window size sent at every resize", {"a", kWindowSize, kWindowSize, "b"}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Keys, keysOf(c.Reads));
  }
}

// Enter is folded above this layer, on every line alike: CR NUL and CR LF
// pass as the data they are.
TEST(TelnetDecoder, CrAndItsFollowerAreData) {
  EXPECT_EQ("\r\0"s, keysOf({"\r\0"s}));
  EXPECT_EQ("\r\n", keysOf({"\r\n"}));
  // With the command gone from between them, CR and NUL stand side by side, as the line above
  // expects.
  EXPECT_EQ("\r\0"s, keysOf({"\r" + kNaws + "\0"s}));
}

TEST(TelnetEscape, DoublesEvery255AndNothingElse) {
  std::string out = "kept";
  // The literal is split because b is a hex digit: \xffb would be read as one escape. The text
  // already in out must stay.
  appendTelnetEscaped(out, "a\xff" "b\xff\xff" "\r\n\x00\xfe"s);
  EXPECT_EQ("kepta\xff\xff" "b\xff\xff\xff\xff" "\r\n\x00\xfe"s, out);
  std::string plain;
  appendTelnetEscaped(plain, "no escape");
  EXPECT_EQ("no escape", plain);
}

}  // namespace
}  // namespace mirvando
