#include "line/enter_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "line/telnet_line.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using namespace std::string_literals;
using testing::FakeModemLine;

enum class Protocol { Raw, Telnet };

// The caller's line as the serial ports hand it out, over a fake line that
// gives `bytes` and then counts as gone.
std::unique_ptr<ModemLine> lineGiving(FakeModemLine::State& state, const std::string& bytes,
                                      Protocol protocol) {
  for (char c : bytes) {
    state.incoming.push_back(static_cast<unsigned char>(c));
  }
  std::unique_ptr<ModemLine> line = std::make_unique<FakeModemLine>(state);
  if (protocol == Protocol::Telnet) {
    line = std::make_unique<TelnetLine>(std::move(line));
  }
  return std::make_unique<EnterLine>(std::move(line));
}

std::string keysOf(const std::string& bytes, Protocol protocol = Protocol::Raw) {
  FakeModemLine::State state;
  std::unique_ptr<ModemLine> line = lineGiving(state, bytes, protocol);
  std::string keys;
  for (int key = line->readByte(); key >= 0; key = line->readByte()) {
    keys.push_back(static_cast<char>(key));
  }
  return keys;
}

TEST(EnterLine, EnterIsOneCrWhateverFollowsIt) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Keys;
  };
  const Case cases[] = {
      {"CR NUL", "\r\0"s, "\r"},
      {"CR LF", "\r\n", "\r"},
      {"a lone CR, then a key", "\rs", "\rs"},
      {"CR CR NUL", "\r\r\0"s, "\r\r"},
      {"two Enters", "\r\0\r\n"s, "\r\r"},
      {"LF alone stays a key", "\n", "\n"},
      {"NUL alone stays a key", "\0"s, "\0"s},
      {"LF CR: the LF is a key", "a\n\r", "a\n\r"},
      {"only the first byte after CR is dropped", "\r\n\n", "\r\n"},
  };
  for (const Case& c : cases) {
    for (Protocol protocol : {Protocol::Raw, Protocol::Telnet}) {
      SCOPED_TRACE(std::string(c.Name) + (protocol == Protocol::Raw ? ", raw" : ", telnet"));
      EXPECT_EQ(c.Keys, keysOf(c.Bytes, protocol));
    }
  }
}

// On a telnet line the client's commands are no bytes of the Enter: one
// between the CR and its NUL leaves the NUL the follower; a 255 (IAC IAC)
// is a key that ends the Enter.
TEST(EnterLine, TelnetCommandsBetweenCrAndItsFollower) {
  EXPECT_EQ("\r", keysOf("\r\xff\xfb\x1f\0"s, Protocol::Telnet));
  EXPECT_EQ("\r\xff\0"s, keysOf("\r\xff\xff\0"s, Protocol::Telnet));
}

// The CR is the key at once: the wait does not go on for its follower, and
// the follower is read past within the next wait, which it does not start.
TEST(EnterLine, CrIsGivenAtOnceAndItsFollowerIsReadPastInTheNextWait) {
  FakeModemLine::State state;
  state.hang_up_when_idle = false;
  std::unique_ptr<ModemLine> line = lineGiving(state, "\r", Protocol::Raw);
  EXPECT_EQ('\r', line->readByte());
  EXPECT_EQ(std::vector<std::string>{"read"}, state.events);
  state.incoming = {'\n', 'y'};
  EXPECT_EQ('y', line->readByte());
  EXPECT_EQ((std::vector<std::string>{"read", "read", "read on"}), state.events);
}

// The door that ends on a CR takes the rest of that Enter when it is on the
// line already; anything else on the line stays for the board.
TEST(EnterLine, ClosingAfterACrTakesTheRestOfThatEnter) {
  struct Case {
    const char* Name;
    std::string Keys;     // read before the close
    std::string Waiting;  // on the line as it closes
    std::deque<int> Left;
  };
  const Case cases[] = {
      {"CR, its NUL waiting", "\r", "\0"s, {}},
      {"CR, its LF waiting", "\r", "\n", {}},
      {"CR, then a key", "\r", "x", {'x'}},
      {"CR, nothing yet", "\r", "", {}},
      {"CR and its LF read, then a LF", "\r\nk", "\n", {'\n'}},
      {"a key, then a LF", "k", "\n", {'\n'}},
      {"CR NUL NUL: one follower only", "\r", "\0\0"s, {0}},
  };
  for (const Case& c : cases) {
    for (Protocol protocol : {Protocol::Raw, Protocol::Telnet}) {
      SCOPED_TRACE(std::string(c.Name) + (protocol == Protocol::Raw ? ", raw" : ", telnet"));
      FakeModemLine::State state;
      state.hang_up_when_idle = false;
      std::unique_ptr<ModemLine> line = lineGiving(state, c.Keys, protocol);
      while (!state.incoming.empty()) {
        line->readByte();
      }
      for (char byte : c.Waiting) {
        state.incoming.push_back(static_cast<unsigned char>(byte));
      }
      line->close();
      EXPECT_EQ(c.Left, state.incoming);
      EXPECT_TRUE(state.closed);
    }
  }
}

}  // namespace
}  // namespace mirvando
