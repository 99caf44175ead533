// A board in a network's last-callers echo, the real door on a JAM area in
// its scratch folder: the sysop's commands on the network's list, and hostile
// areas (random bytes in each file, an index pointing past the end, a huge
// text, 100,000 messages) that must never cost the caller the call, hang the
// door or grow it, and leave the board's own list exactly as a call without
// the network leaves it.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

constexpr char kArea[] = "ftn/fsx_dat";

void put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xff);
  }
}
void put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void putSubfield(std::string& out, std::uint16_t id, const std::string& data) {
  put16(out, id);
  put16(out, 0);
  put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
}

// A JAM area of `count` last-caller messages, written as the format lays it
// out (little-endian, a 1024-byte base header, then the messages' headers;
// their texts in .jdt; an 8-byte index entry each), caller i named
// "Caller <i>" on board "Board <i % 7>".
struct JamArea {
  std::string Header, Text, Index;

  explicit JamArea(int count) {
    Header = "JAM";
    Header += '\0';
    for (std::uint32_t value : {0u, 0u, static_cast<std::uint32_t>(count), 0xffffffffu, 1u}) {
      put32(Header, value);
    }
    Header.resize(1024, '\0');
    for (int i = 0; i < count; ++i) {
      add(i);
    }
  }

  void add(int i) {
    const std::string body = ">>> BEGIN\r" + rot47("Caller " + std::to_string(i)) + "\r" +
                             rot47("Board " + std::to_string(i % 7)) + "\r" +
                             rot47("12/23/26") + "\r" + rot47("01:45p") + "\r" +
                             rot47("Somewhere") + "\r" + rot47("Linux") + "\r\r>>> END\r";
    std::string subfields;
    putSubfield(subfields, 4, "21:1/" + std::to_string(i % 7) + " " + std::to_string(10000000 + i));
    putSubfield(subfields, 2, "ibbslastcall");
    putSubfield(subfields, 3, "All");
    putSubfield(subfields, 6, "ibbslastcall-data");
    put32(Index, 0xffffffffu);
    put32(Index, static_cast<std::uint32_t>(Header.size()));
    Header += "JAM";
    Header += '\0';
    put16(Header, 1);
    put16(Header, 0);
    put32(Header, static_cast<std::uint32_t>(subfields.size()));
    for (std::uint32_t value : {0u, 0xffffffffu, 0xffffffffu, 0u, 0u, 0u, 0u, 0u, 0u,
                                static_cast<std::uint32_t>(i + 1), 0x01000000u, 0u,
                                static_cast<std::uint32_t>(Text.size()),
                                static_cast<std::uint32_t>(body.size()), 0xffffffffu, 0u}) {
      put32(Header, value);
    }
    Header += subfields;
    Text += body;
  }

  void writeTo(const DoorHarness& h) const {
    h.writeFile(std::string(kArea) + ".jhr", Header);
    h.writeFile(std::string(kArea) + ".jdt", Text);
    h.writeFile(std::string(kArea) + ".jdx", Index);
    h.writeFile(std::string(kArea) + ".jlr", "");
  }
};

void setUpBoard(DoorHarness& h, bool in_network) {
  ConfigFile config = defaultConfig();
  config.line(1) = "BBS\\Alpha BBS";
  setUpDoor(h, config, remoteCaller("COM1:", "GR"));
  h.makeDir("ftn");
  h.attachModem(1);
  h.answer(Stream::Modem, kEndPrompt, "x");
  h.answer(Stream::Modem, kEndPrompt, "x");
  if (in_network) {
    h.setEnv("MIRVANDO_NETWORK_AREA", h.path(kArea));
    h.setEnv("MIRVANDO_NETWORK_ADDRESS", "21:1/100");
    h.setEnv("MIRVANDO_NETWORK_SHOW", "Y");
  }
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(engine() & 0xff);
  }
  return bytes;
}

TEST(Network, TheSysopsCommandsShowTheNetworksList) {
  DoorHarness h;
  setUpBoard(h, true);
  JamArea(3).writeTo(h);
  const RunResult call = h.run();
  ASSERT_EQ(0, call.ExitStatus) << describe(call);
  const std::map<std::string, std::string> environment = {
      {"MIRVANDO_NETWORK_AREA", h.path(kArea)}};

  const CommandResult shown = runDoorCommand(h.dir(), {"--show", "plain", "--network"}, environment);
  EXPECT_EQ(0, shown.ExitStatus) << shown.Err;
  // Into a pipe the list comes without the bytes that clear a screen.
  const std::string plain_file = h.readFile("NETCALL.TXT").value_or("?");
  ASSERT_EQ(0u, plain_file.find("\x02\f")) << visible(plain_file);
  EXPECT_EQ(plain_file.substr(2), shown.Out);
  const std::vector<std::string> rows = rowLinesOf(shown.Out);
  ASSERT_EQ(4u, rows.size()) << visible(shown.Out);
  EXPECT_EQ(0u, rows[0].find("\xba Ada Lovelace      \xb3 Alpha BBS")) << visible(rows[0]);
  EXPECT_EQ(0u, rows[1].find("\xba Caller 2          \xb3 Board 2")) << visible(rows[1]);

  const CommandResult exported =
      runDoorCommand(h.dir(), {"--export", "json", "--network"}, environment);
  EXPECT_EQ(0, exported.ExitStatus) << exported.Err;
  EXPECT_NE(std::string::npos,
            exported.Out.find("{\"name\": \"Caller 0\", \"bbs\": \"Board 0\", \"from\": "
                              "\"Somewhere\", \"date\": \"Dec.23\", \"time\": \"1:45p\""))
      << exported.Out;
}

// The board's own list after a call in a hostile area is byte for byte the
// list of a call outside any network.
TEST(Network, HostileAreasNeverCostTheCall) {
  DoorHarness reference;
  setUpBoard(reference, false);
  const RunResult plain_call = reference.run();
  ASSERT_EQ(0, plain_call.ExitStatus) << describe(plain_call);

  struct Case {
    const char* Name;
    std::function<void(DoorHarness&)> Arrange;
  };
  const std::string area = kArea;
  const Case cases[] = {
      {"random bytes in .jhr",
       [&](DoorHarness& h) {
         JamArea(50).writeTo(h);
         h.writeFile(area + ".jhr", randomBytes(70000, 1));
       }},
      {"random bytes in .jdt",
       [&](DoorHarness& h) {
         JamArea(50).writeTo(h);
         h.writeFile(area + ".jdt", randomBytes(70000, 2));
       }},
      {"random bytes in .jdx",
       [&](DoorHarness& h) {
         JamArea(50).writeTo(h);
         h.writeFile(area + ".jdx", randomBytes(4000, 3));
       }},
      {"random bytes in .jlr",
       [&](DoorHarness& h) {
         JamArea(50).writeTo(h);
         h.writeFile(area + ".jlr", randomBytes(4000, 4));
       }},
      {"a truncated header",
       [&](DoorHarness& h) {
         const JamArea jam(50);
         jam.writeTo(h);
         h.writeFile(area + ".jhr", jam.Header.substr(0, jam.Header.size() - 30));
       }},
      {"an index that points past the end",
       [&](DoorHarness& h) {
         JamArea jam(50);
         std::string index = jam.Index;
         put32(index, 0xffffffffu);
         put32(index, 0xfffffff0u);
         jam.Index = index;
         jam.writeTo(h);
       }},
      {"a text of 1 GiB",
       [&](DoorHarness& h) {
         JamArea jam(5);
         jam.writeTo(h);
         // The newest message claims a text of 1 GiB, and the file has it
         // (sparse, so the disk does not).
         std::string header = jam.Header;
         const std::size_t last = header.rfind(std::string("JAM") + '\0');
         std::string length;
         put32(length, 1u << 30);
         header.replace(last + 64, 4, length);
         h.writeFile(area + ".jhr", header);
         const int fd = open(h.path(area + ".jdt").c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(0, ftruncate(fd, (1L << 30) + 4096));
         close(fd);
       }},
      {"100,000 messages", [&](DoorHarness& h) { JamArea(100000).writeTo(h); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    setUpBoard(h, true);
    c.Arrange(h);
    if (!kBuiltWithAddressSanitizer) {
      h.limitAddressSpace(256L << 20);
    }
    const RunResult call = h.run();
    EXPECT_FALSE(call.TimedOut) << describe(call);
    EXPECT_EQ(0, call.ExitStatus) << describe(call);
    EXPECT_EQ(reference.readFile("LASTCALL.ANS"), h.readFile("LASTCALL.ANS"));
    EXPECT_EQ(reference.readFile("LASTCALL.TXT"), h.readFile("LASTCALL.TXT"));
    EXPECT_EQ(std::nullopt, h.readFile("Mirvando.Err"));
    // The board's own list went out as without the network.
    EXPECT_EQ(0u, call.Modem.find(plain_call.Modem.substr(0, plain_call.Modem.rfind(kEndPrompt))))
        << describe(call);
  }
  // From 100,000 messages the newest, as many as the list keeps (15).
  DoorHarness big;
  setUpBoard(big, true);
  JamArea(100000).writeTo(big);
  ASSERT_EQ(0, big.run().ExitStatus);
  const std::vector<std::string> rows = rowLinesOf(big.readFile("NETCALL.TXT").value_or(""));
  ASSERT_EQ(15u, rows.size());
  EXPECT_EQ(0u, rows[0].find("\xba Ada Lovelace"));
  EXPECT_EQ(0u, rows[1].find("\xba Caller 99999"));
  EXPECT_EQ(0u, rows[14].find("\xba Caller 99986"));
}

}  // namespace
}  // namespace mirvando::e2e
