// The door's JAM writing and reading against a board's own tools: crashmail
// (the tosser: it exports what the door wrote, and imports what crashwrite
// wrote into a packet). A test whose tool is not installed says so and is
// skipped; CI installs the tools.
//
// Debian's crashmail (1.7 on amd64) reads the 32-bit numbers of a JAM header
// as signed bytes: a number with any byte from 0x80 up is read wrong (a text
// length of 139 becomes 4 GiB and the message "fails to read"; its own
// tossing turns an active count of 200 into 0xFFFFFFC9). What it can export
// is therefore only a message whose subfield and text lengths and offsets
// have every byte below 0x80. The export test picks such a message in a new
// area, so that what it checks is the door's format, not that fault. A test whose
// tool is not installed says so and is skipped; CI installs both.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/jam_format.h"
#include "network/last_call_post.h"
#include "posix/platform_test_support.h"
#include "posix/posix_message_base_files.h"
#include "test/network/jam_area_checks.h"

namespace mirvando {
namespace {

using testing::fileBytes;

bool installed(const std::string& tool) {
  for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/bin/", "/sbin/"}) {
    if (::access((folder + tool).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

#define REQUIRE_TOOL(tool)                                                               \
  if (!installed(tool)) {                                                                \
    GTEST_SKIP() << tool << " is not installed (Debian package " << tool                 \
                 << "): the test of the door against it is skipped";                     \
  }


void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Runs the tool in `folder` with its output into `folder`/tool.out; its
// exit status.
int runTool(const std::string& folder, const std::vector<std::string>& arguments) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0 ||
        !std::freopen((folder + "/tool.out").c_str(), "a", stdout) ||
        !std::freopen((folder + "/tool.out").c_str(), "a", stderr)) {
      ::_exit(126);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One board's crashmail: its address, the uplink it exchanges FSX_DAT with,
// its folders and its FSX_DAT area.
struct Board {
  Board(const std::string& root, const std::string& address, const std::string& uplink)
      : Root(root), Area(root + "/fsx_dat") {
    for (const char* sub : {"in", "out", "tmp", "pkt"}) {
      std::filesystem::create_directories(root + "/" + sub);
    }
    writeFile(root + "/crashmail.prefs",
              "SYSOP \"Sysop\"\nLOGFILE \"" + root + "/crashmail.log\"\nLOGLEVEL 5\n"
              "DUPEFILE \"" + root + "/dupes\" 200\nDUPEMODE BAD\nDEFAULTZONE 21\n"
              "INBOUND \"" + root + "/in\"\nOUTBOUND \"" + root + "/out\"\n"
              "TEMPDIR \"" + root + "/tmp\"\nCREATEPKTDIR \"" + root + "/tmp\"\n"
              "PACKETDIR \"" + root + "/pkt\"\nSTATSFILE \"" + root + "/stats\"\n"
              "AKA " + address + ".0\nDOMAIN \"fsxnet\"\n"
              "NODE " + uplink + ".0 \"\" \"\" AUTOADD\n"
              "NETMAIL \"NETMAIL\" " + address + ".0 JAM \"" + root + "/netmail\"\n"
              "AREA \"BAD\" " + address + ".0 JAM \"" + root + "/bad\"\n"
              "AREA \"FSX_DAT\" " + address + ".0 JAM \"" + Area + "\"\n"
              "EXPORT " + uplink + ".0\n");
  }
  int crashmail(const std::vector<std::string>& words) const {
    std::vector<std::string> arguments{"crashmail", "SETTINGS", Root + "/crashmail.prefs"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return runTool(Root, arguments);
  }
  std::string output() const { return fileBytes(Root + "/tool.out"); }

  std::string Root;
  std::string Area;
};



// Whether crashmail's signed-byte reading gets `value` right.
bool readRightBySignedBytes(std::uint64_t value) {
  for (int n = 0; n < 4; ++n) {
    if (((value >> (8 * n)) & 0x80) != 0) {
      return false;
    }
  }
  return true;
}

// A post whose message crashmail reads right as the first of a new area:
// the program name and the location padded until both lengths are.
LastCallPost postCrashmailReads() {
  LastCallPost post = testing::xBitPost(60);
  const auto lengths = [](const LastCallPost& candidate) {
    JamMessage message = lastCallMessage(candidate);
    message.MsgId = "21:1/100 00000000";
    return std::pair<std::size_t, std::size_t>{jam_format::encodeSubfields(message).size(),
                                               message.Text.size()};
  };
  while (!readRightBySignedBytes(lengths(post).first)) {
    post.Program += "+";
  }
  while (!readRightBySignedBytes(lengths(post).second)) {
    post.Call.Location += ".";
  }
  return post;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

TEST(JamTools, CrashmailExportsThePostAndAnotherBoardsCrashmailImportsItWhole) {
  REQUIRE_TOOL("crashmail");
  testing::ScratchFolder folder;
  const Board a(folder.file("a"), "21:1/100", "21:1/999");
  const Board b(folder.file("b"), "21:1/999", "21:1/100");
  PosixMessageBaseFiles files;
  JamBase area_a(files, a.Area);
  const LastCallPost post = postCrashmailReads();
  const JamMessage written = postLastCall(area_a, post, 10000);

  ASSERT_EQ(0, a.crashmail({"SCAN"})) << a.output();
  ASSERT_NE(std::string::npos, a.output().find("1 message exported")) << a.output();
  // (This crashmail leaves the JAM kludge subfields, CHRS and TZUTC, out of
  // the packet, and writes the date from its misread header: neither is
  // checked here.)
  // The tosser marks what it exported as sent, in the header the door wrote.
  const auto after_scan = area_a.newest(1);
  ASSERT_EQ(1U, after_scan.size());
  EXPECT_NE(0U, after_scan[0].Attributes & jam_attribute::kSent);
  const auto packets = filesIn(a.Root + "/pkt");
  ASSERT_EQ(1U, packets.size()) << a.output();
  const std::string packet = fileBytes(packets[0]);
  for (const std::string& expected :
       {std::string("AREA:FSX_DAT\r"), "\x01MSGID: " + written.MsgId + "\r",
        "\x01PID: " + post.Program,
        composeLastCallBody(post.Call), "--- " + post.Program + "\r",
        std::string(" * Origin: The X-Bit BBS (21:1/100)\r")}) {
    EXPECT_NE(std::string::npos, packet.find(expected)) << expected;
  }

  for (const std::string& path : packets) {
    std::filesystem::copy_file(path,
                               b.Root + "/in/" + std::filesystem::path(path).filename().string());
  }
  ASSERT_EQ(0, b.crashmail({"TOSSDIR", b.Root + "/in", "NOSECURITY"})) << b.output();
  JamBase area_b(files, b.Area);
  const auto calls = newestLastCalls(area_b, 5);
  ASSERT_EQ(1U, calls.size()) << b.output();
  EXPECT_EQ(post.Call, calls[0].Call);
  EXPECT_EQ(written.MsgId, calls[0].MsgId);
  EXPECT_EQ("21:1/100", calls[0].OAddress);
  const JamMessage imported = area_b.newest(1).at(0);
  EXPECT_EQ("ibbslastcall", imported.From);
  EXPECT_EQ("All", imported.To);
  EXPECT_EQ("ibbslastcall-data", imported.Subject);
  // crashmail keeps the first 98 bytes of a PID it imports.
  EXPECT_EQ(post.Program.substr(0, 98), imported.Pid);
}

TEST(JamTools, TheDoorReadsWhatCrashwriteWroteAndCrashmailTossed) {
  REQUIRE_TOOL("crashmail");
  REQUIRE_TOOL("crashwrite");
  testing::ScratchFolder folder;
  const Board board(folder.file("b"), "21:1/100", "21:1/200");
  NetworkCall other{"Someone", "Other Board", "10/01/26", "9:15pm", "Oslo, Norway", "Linux",
                    "other.example"};
  std::string text = composeLastCallBody(other);
  std::replace(text.begin(), text.end(), '\r', '\n');  // a text file, as a sysop writes one
  writeFile(folder.file("body.txt"), text);
  std::filesystem::create_directories(folder.file("new"));
  ASSERT_EQ(0, runTool(folder.path(), {"crashwrite", "DIR", folder.file("new"), "FROMNAME",
                                       "ibbslastcall", "FROMADDR", "21:1/200", "TONAME", "All",
                                       "SUBJECT", "ibbslastcall-data", "AREA", "FSX_DAT",
                                       "ORIGIN", "Other Board", "TEXT", folder.file("body.txt")}));
  ASSERT_EQ(0, board.crashmail({"TOSSDIR", folder.file("new"), "NOSECURITY"})) << board.output();
  PosixMessageBaseFiles files;
  JamBase area(files, board.Area);
  const auto calls = newestLastCalls(area, 5);
  ASSERT_EQ(1U, calls.size()) << board.output();
  EXPECT_EQ(other, calls[0].Call);
  EXPECT_EQ("21:1/200", calls[0].OAddress);
  EXPECT_EQ(0U, calls[0].MsgId.rfind("21:1/200", 0)) << calls[0].MsgId;
}



// Twenty nodes post while crashmail tosses twenty messages into the same
// area. The total stays below 128: past that this crashmail misreads the
// base header's counts (see the top of the file). The area is made first:
// a jamlib tool that finds no area makes one by emptying its files, so two
// programs making one area at the same moment is a race of the tools
// themselves.
TEST(JamTools, NodesPostingWhileCrashmailTossesLoseNothing) {
  REQUIRE_TOOL("crashmail");
  REQUIRE_TOOL("crashwrite");
  testing::ScratchFolder folder;
  const Board board(folder.file("b"), "21:1/100", "21:1/200");
  {
    std::string prefs = fileBytes(board.Root + "/crashmail.prefs");
    prefs.replace(prefs.find("DUPEMODE BAD"), 12, "DUPEMODE IGNORE");
    writeFile(board.Root + "/crashmail.prefs", prefs);
  }
  PosixMessageBaseFiles files;
  JamBase area(files, board.Area);
  const LastCallPost first{{"First", "Board", "09/30/26", "07:04a", "Here", "Linux", "b.example"},
                           {21, 1, 100, 0}, "Board", "MIRVANDO 3.2", {2026, 9, 30, 7, 4, 0, 0}};
  postLastCall(area, first, 10000);
  constexpr int kTossed = 20;
  writeFile(folder.file("body.txt"), "tossed\n");
  std::filesystem::create_directories(folder.file("toss"));
  for (int n = 0; n < kTossed; ++n) {
    const std::string made = folder.file("made" + std::to_string(n));
    std::filesystem::create_directories(made);
    ASSERT_EQ(0, runTool(folder.path(), {"crashwrite", "DIR", made, "FROMNAME",
                                         "Tosser " + std::to_string(n), "FROMADDR", "21:1/200",
                                         "TONAME", "All", "SUBJECT", "tossed", "AREA", "FSX_DAT",
                                         "NOMSGID", "TEXT", folder.file("body.txt")}));
    // crashmail takes only packets named by 8 hex digits.
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(n));
    for (const auto& entry : std::filesystem::directory_iterator(made)) {
      std::filesystem::rename(entry.path(), folder.file(std::string("toss/") + name));
    }
  }

  constexpr int kNodes = 20;
  constexpr int kPostsEach = 5;
  testing::postAtOnce(board.Area, kNodes, kPostsEach, [&] {
    return board.crashmail({"TOSSDIR", folder.file("toss"), "NOSECURITY"});
  });

  constexpr std::uint32_t kAll = 1 + kNodes * kPostsEach + kTossed;
  testing::expectEveryEntryLeadsToItsHeader(board.Area, kAll);
  // The base header's counts are not checked here: this crashmail reads the
  // base header through a stdio buffer that a seek back to its start keeps,
  // so under the lock it may add one to a count another program changed
  // meanwhile, and the last writer's stale count stands. The door reads it
  // anew under the lock each time (JamRealFiles.TwentyNodesPostingAtOnce
  // LoseNothing checks its counts exactly).
  std::set<std::string> senders;
  std::set<std::string> callers;
  JamReadLimits limits;
  limits.MaxExamined = kAll;
  area.visitNewest(
      limits, [](const JamMessage&) { return true; },
      [&](JamMessage& message) {
        senders.insert(message.From);
        if (const auto call = parseLastCallBody(message.Text)) {
          callers.insert(call->Alias);
        }
        return JamVisit::Continue;
      });
  EXPECT_EQ(1U + kNodes * kPostsEach, callers.size());
  EXPECT_EQ(1U + kTossed, senders.size());  // ibbslastcall and each tosser's name
}

}  // namespace
}  // namespace mirvando
