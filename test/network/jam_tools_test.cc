// The door's JAM reading against a board's own tools: crashmail's
// crashwrite writes a packet and crashmail tosses it into the area. A test whose
// tool is not installed says so and is skipped; CI installs both.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "platform/platform_test_support.h"
#include "platform/posix_message_base_files.h"

namespace mirvando {
namespace {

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

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

}  // namespace
}  // namespace mirvando
