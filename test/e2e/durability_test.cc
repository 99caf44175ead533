// A crash or a power cut at any moment leaves each list file whole: the
// door's own system calls, seen through strace, show every list written in
// full and flushed to the disk before it takes the old file's name, and the
// folder flushed after.

#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// One traced call: what it was, and the file it went to (for a rename, the
// name it gave; `From` the name it took).
struct Call {
  std::string Name;
  std::string Path;
  std::string From;
};

// The calls of an `strace -f -y` trace, in order; a relative name is taken
// against `folder`, where the traced program ran.
std::vector<Call> callsIn(const std::string& trace_path, const std::string& folder) {
  const auto absolute = [&](const std::string& name) {
    return name.empty() || name.front() == '/' ? name : folder + "/" + name;
  };
  // 1234 fsync(3</tmp/x/LASTCALL.ANS.tmp>) = 0
  // 1234 write(3</tmp/x/LASTCALL.ANS.tmp>, "..."..., 4096) = 4096
  // 1234 rename("/tmp/x/LASTCALL.ANS.tmp", "/tmp/x/LASTCALL.ANS") = 0
  // 1234 renameat2(AT_FDCWD, "/tmp/x/a", AT_FDCWD, "/tmp/x/b", 0) = 0
  static const std::regex on_descriptor(R"re(^\d+ +(\w+)\(\d+<([^>]*)>)re");
  static const std::regex renamed(
      R"re(^\d+ +(rename\w*)\((?:\w+, )?"([^"]*)", (?:\w+, )?"([^"]*)")re");
  std::vector<Call> calls;
  std::ifstream trace(trace_path);
  for (std::string line; std::getline(trace, line);) {
    std::smatch match;
    if (std::regex_search(line, match, renamed)) {
      calls.push_back(Call{match[1], absolute(match[3]), absolute(match[2])});
    } else if (std::regex_search(line, match, on_descriptor)) {
      calls.push_back(Call{match[1], match[2], ""});
    }
  }
  return calls;
}

TEST(Durability, EachListIsWrittenAndFlushedBeforeItTakesTheOldName) {
  if (!straceWorks()) {
    GTEST_SKIP() << "strace cannot trace a program here (install strace; ptrace allowed)";
  }
  DoorHarness h;
  setUpDoor(h, quietDisplayConfig(), defaultDropFile());
  // An earlier list, so that both writes replace a file.
  h.writeFile("LASTCALL.ANS", historyFile(sampleRows(3)));
  h.writeFile("LASTCALL.TXT", "old\r\n");
  const std::string trace = h.path("strace.out");
  const CommandResult run =
      runCommand(h.dir(),
                 {kStrace, "-f", "-qq", "-y", "-e", "trace=write,pwrite64,writev,fsync,fdatasync,"
                  "rename,renameat,renameat2", "-o", trace, MIRVANDO_BINARY},
                 {{"MIRVANDO_LOCAL", "none"}});
  ASSERT_EQ(0, run.ExitStatus) << run.Err;
  const std::vector<Call> calls = callsIn(trace, h.dir());

  for (const char* list : {"LASTCALL.ANS", "LASTCALL.TXT"}) {
    SCOPED_TRACE(list);
    const std::string target = h.path(list);
    std::size_t rename_at = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].Name.rfind("rename", 0) == 0 && calls[i].Path == target) {
        rename_at = i;
      }
    }
    ASSERT_LT(rename_at, calls.size()) << "no rename over " << target;
    const std::string temporary = calls[rename_at].From;
    // Before the rename: the temporary file written, then flushed, and not
    // written again.
    std::size_t last_write = calls.size();
    std::size_t last_flush = calls.size();
    for (std::size_t i = 0; i < rename_at; ++i) {
      if (calls[i].Path != temporary) {
        continue;
      }
      if (calls[i].Name == "fsync" || calls[i].Name == "fdatasync") {
        last_flush = i;
      } else {
        last_write = i;
      }
    }
    ASSERT_LT(last_write, rename_at) << "nothing written to " << temporary;
    ASSERT_LT(last_flush, rename_at) << temporary << " not flushed before the rename";
    EXPECT_GT(last_flush, last_write) << temporary << " written after its flush";
    // After it: the folder flushed, so that the new name survives a crash.
    bool folder_flushed = false;
    for (std::size_t i = rename_at + 1; i < calls.size(); ++i) {
      folder_flushed = folder_flushed || (calls[i].Name == "fsync" && calls[i].Path == h.dir());
    }
    EXPECT_TRUE(folder_flushed) << h.dir() << " not flushed after the rename";
  }
}

}  // namespace
}  // namespace mirvando::e2e
