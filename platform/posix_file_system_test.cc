#include "platform/posix_file_system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "platform/platform_test_support.h"

namespace mirvando {
namespace {

using testing::ScratchFolder;

// One error-log entry of the concurrency test; lengths vary so that the
// entries straddle page and buffer boundaries differently.
std::string logEntry(int writer, int entry) {
  return "writer " + std::to_string(writer) + " entry " + std::to_string(entry) + " " +
         std::string(500 + 37 * (entry % 20), static_cast<char>('a' + writer)) + "\r\n";
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // The number raised by `operation`, or 0 when it succeeds.
  static int errorOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const DoorError& error) {
      return static_cast<int>(error.number());
    }
    return 0;
  }

  ScratchFolder folder_;
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, ReplaceThenReadGivesEveryByteBack) {
  const std::string content("line\r\nNUL\0 high \xC9\xCD\xFF\x1b[0m\r\n", 26);
  files_.replaceFile(folder_.file("list.ans"), content);
  EXPECT_EQ(content, files_.readFile(folder_.file("list.ans")));
}

TEST_F(PosixFileSystemTest, ReplaceCutsALongerOldContent) {
  const std::string path = folder_.file("list.txt");
  files_.replaceFile(path, "a much longer old content\r\n");
  files_.replaceFile(path, "new\r\n");
  EXPECT_EQ("new\r\n", files_.readFile(path));
  files_.replaceFile(path, "");
  EXPECT_EQ("", files_.readFile(path));
}

TEST_F(PosixFileSystemTest, NewFileGetsReadWriteForAllLessTheUmask) {
  const mode_t old_mask = ::umask(022);
  files_.replaceFile(folder_.file("made"), "x");
  files_.appendFile(folder_.file("appended"), "x");
  ::umask(old_mask);
  for (const char* name : {"made", "appended"}) {
    SCOPED_TRACE(name);
    struct stat info {};
    ASSERT_EQ(0, ::stat(folder_.file(name).c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777);
  }
}

TEST_F(PosixFileSystemTest, AppendCreatesThenAddsAtTheEnd) {
  const std::string path = folder_.file("Mirvando.Err");
  files_.appendFile(path, "first\r\n");
  files_.appendFile(path, "");
  files_.appendFile(path, "second\r\n");
  EXPECT_EQ("first\r\nsecond\r\n", files_.readFile(path));
}

TEST_F(PosixFileSystemTest, FailuresRaiseTheNumberOfTheirCause) {
  files_.replaceFile(folder_.file("plain"), "x");
  ::mkdir(folder_.file("folder").c_str(), 0755);
  const std::string missing_folder = folder_.file("no-such-folder/file");
  const std::string under_a_file = folder_.file("plain/file");
  const std::string directory = folder_.file("folder");
  struct Case {
    const char* Name;
    std::function<void()> Operation;
    ErrorNumber Expected;
  };
  const std::vector<Case> cases = {
      {"read missing file", [&] { files_.readFile(folder_.file("absent")); },
       ErrorNumber::FileNotFound},
      {"read in missing folder", [&] { files_.readFile(missing_folder); },
       ErrorNumber::PathNotFound},
      {"replace in missing folder", [&] { files_.replaceFile(missing_folder, "x"); },
       ErrorNumber::PathNotFound},
      {"append in missing folder", [&] { files_.appendFile(missing_folder, "x"); },
       ErrorNumber::PathNotFound},
      {"read below a plain file", [&] { files_.readFile(under_a_file); },
       ErrorNumber::PathNotFound},
      {"read a folder", [&] { files_.readFile(directory); }, ErrorNumber::PathFileAccessError},
      {"replace a folder", [&] { files_.replaceFile(directory, "x"); },
       ErrorNumber::PathFileAccessError},
      {"append to a folder", [&] { files_.appendFile(directory, "x"); },
       ErrorNumber::PathFileAccessError},
      {"replace on a full disk", [&] { files_.replaceFile("/dev/full", "x"); },
       ErrorNumber::DiskFull},
      {"append on a full disk", [&] { files_.appendFile("/dev/full", "x"); },
       ErrorNumber::DiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(static_cast<int>(c.Expected), errorOf(c.Operation));
  }
}

TEST_F(PosixFileSystemTest, RelativeMissingFileInCurrentFolderIsFileNotFound) {
  EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound),
            errorOf([&] { files_.readFile("mirvando-surely-absent.cfg"); }));
}

TEST_F(PosixFileSystemTest, ReadOnlyFileRefusesWritesWithAccessError) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  const std::string path = folder_.file("locked");
  files_.replaceFile(path, "old");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(75, errorOf([&] { files_.replaceFile(path, "new"); }));
  EXPECT_EQ(75, errorOf([&] { files_.appendFile(path, "more"); }));
  ::chmod(path.c_str(), 0000);
  EXPECT_EQ(75, errorOf([&] { files_.readFile(path); }));
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ("old", files_.readFile(path));
}

// Several nodes append to the error log at the same moment: each entry must
// land in one piece, none lost.
TEST_F(PosixFileSystemTest, ConcurrentAppendsFromManyProcessesNeverInterleave) {
  const std::string path = folder_.file("Mirvando.Err");
  constexpr int kWriters = 8;
  constexpr int kEntries = 150;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixFileSystem own;
      for (int entry = 0; entry < kEntries; ++entry) {
        try {
          own.appendFile(path, logEntry(writer, entry));
        } catch (...) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string log = files_.readFile(path);
  std::map<int, int> next_entry;
  std::istringstream lines(log);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    int writer = -1;
    int entry = -1;
    ASSERT_EQ(2, std::sscanf(line.c_str(), "writer %d entry %d ", &writer, &entry)) << line;
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, kWriters);
    ASSERT_EQ(logEntry(writer, entry), line + "\n");
    EXPECT_EQ(next_entry[writer], entry);  // each writer's entries stay in order
    next_entry[writer] = entry + 1;
  }
  EXPECT_EQ(kWriters * kEntries, count);
}

}  // namespace
}  // namespace mirvando
