/*
 * Runs appendFile() on real files in the fixture's folder and reads them back with readFile().
 * Forked children stand in for programs sharing one log, and their exit status carries a failure
 * to the parent. An entry follows entirely from its writer and entry numbers, so the parent can
 * rebuild it and compare the whole line.
 */
#include "posix/posix_file_system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/posix_file_test_support.h"

namespace mirvando {
namespace {

using namespace testing;

// One error-log entry of the concurrency test; lengths vary so that the
// entries straddle page and buffer boundaries differently.
std::string logEntry(int writer, int entry) {
  // The filler runs from 500 to 1203 characters: entry 21 gets 500 + 37 * 1 = 537, and writer 2
  // fills with 'c'.
  return "writer " + std::to_string(writer) + " entry " + std::to_string(entry) + " " +
         std::string(500 + 37 * (entry % 20), static_cast<char>('a' + writer)) + "\r\n";
}

TEST_F(PosixFileSystemTest, AppendCreatesThenAddsAtTheEnd) {
  const std::string path = folder_.file("Mirvando.Err");
  files_.appendFile(path, "first\r\n");
  // Empty content opens and closes the file without a write(), so nothing may appear between its
  // neighbours.
  files_.appendFile(path, "");
  files_.appendFile(path, "second\r\n");
  EXPECT_EQ("first\r\nsecond\r\n", files_.readFile(path));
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
    // Both ways out are _exit(), so the child runs none of the destructors and exit handlers
    // inherited from the parent.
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
  // A gap in the numbering shows an entry lost midway; a writer's last entries, if lost, show only
  // in this total, 8 * 150 = 1200.
  EXPECT_EQ(kWriters * kEntries, count);
}

TEST_F(PosixFileSystemTest, AppendToAFifoWithNoReaderFailsAtOnce) {
  const std::string fifo = folder_.file("Mirvando.Err");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const ChildEnd end = runInChild(
      [&] { return raisedNumber([&] { PosixFileSystem().appendFile(fifo, "Error\r\n"); }); }, 5);
  ASSERT_EQ(0, end.Signal) << "the append waited for a reader";
  // With no reader the non-blocking open fails with ENXIO; the test leaves open which error number
  // that becomes.
  EXPECT_NE(0, end.ExitStatus);
}

}  // namespace
}  // namespace mirvando
