/*
 * Checks replacing files on the real file system: the bytes that come back, the modes and owner a
 * file ends with, and what remains after a write that fails, is killed or runs beside others.
 * Contents from versionContent() describe themselves, so isWholeVersion() can judge a file without
 * knowing who wrote it last. The crash and concurrency tests fork real processes, which leave
 * through _exit() or a kill and so do not run on into the test runner. Listing the folder
 * afterwards shows whether a temporary file was left.
 */
#include "posix/posix_file_system.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/posix_file_test_support.h"

namespace mirvando {
namespace {

using namespace testing;

// One version of a list written by one writer: a header that tells what
// follows, so a reader can tell a whole version from a part of one or a mix
// of two. Sizes vary widely, up to a couple of hundred kilobytes.
std::string versionContent(int writer, int version) {
  // The fill is 4096 to 204095 bytes long. Writer 1, version 2 gives 7919 + 209458 = 217377, the
  // modulo leaves 17377, and the size is 21473; the fill letter is 'a' + 5, an 'f'.
  const std::size_t size =
      4096 + static_cast<std::size_t>(writer * 7919 + version * 104729) % 200000;
  return "writer " + std::to_string(writer) + " version " + std::to_string(version) + " size " +
         std::to_string(size) + "\n" +
         std::string(size, static_cast<char>('a' + (writer * 3 + version) % 26)) + "end\n";
}

// Takes just the two numbers from the header, builds that version again and compares every byte. A
// file cut short, or one with a tail left from a longer version, differs; an empty file already
// fails at the header.
bool isWholeVersion(const std::string& content) {
  int writer = -1;
  int version = -1;
  return std::sscanf(content.c_str(), "writer %d version %d ", &writer, &version) == 2 &&
         content == versionContent(writer, version);
}

void pauseMicroseconds(long microseconds) {
  // The nanosecond field must stay below one second: 1500000 becomes 1 s and 500000000 ns.
  const timespec interval{microseconds / 1000000, (microseconds % 1000000) * 1000};
  ::nanosleep(&interval, nullptr);
}

TEST_F(PosixFileSystemTest, ReplaceThenReadGivesEveryByteBack) {
  // The explicit length carries the string past its embedded zero byte, where a plain literal
  // would end. The 26 bytes take in the literal's closing zero too, so a zero at the very end must
  // also come back.
  const std::string content("line\r\nNUL\0 high \xC9\xCD\xFF\x1b[0m\r\n", 26);
  files_.replaceFile(folder_.file("list.ans"), content);
  EXPECT_EQ(content, files_.readFile(folder_.file("list.ans")));
}

TEST_F(PosixFileSystemTest, ReplaceCutsALongerOldContent) {
  const std::string path = folder_.file("list.txt");
  files_.replaceFile(path, "a much longer old content\r\n");
  files_.replaceFile(path, "new\r\n");
  EXPECT_EQ("new\r\n", files_.readFile(path));
  // Empty content leaves a file of length 0, not a missing one: readFile() would raise on that.
  files_.replaceFile(path, "");
  EXPECT_EQ("", files_.readFile(path));
}

TEST_F(PosixFileSystemTest, NewFileGetsReadWriteForAllLessTheUmask) {
  // The umask belongs to the whole process, so it is put back before the first ASSERT, which may
  // leave the test early. 0666 less 022 gives the 0644 expected below, although the temporary file
  // is held at 0600 while it is written.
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

TEST_F(PosixFileSystemTest, ReplaceKeepsTheOldFilesPermissionBits) {
  // 02770 carries the set-group-ID bit, which a write may clear; it survives because the modes are
  // set after the content.
  for (mode_t mode : {0600, 0640, 0604, 0755, 02770}) {
    SCOPED_TRACE(mode);
    const std::string path = folder_.file("list-" + std::to_string(mode));
    files_.replaceFile(path, "old\r\n");
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
    files_.replaceFile(path, "new\r\n");
    EXPECT_EQ(mode, lstatOf(path).st_mode & 07777);
    EXPECT_EQ("new\r\n", files_.readFile(path));
  }
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheOldFilesOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another user";
  }
  const std::string path = folder_.file("HistoryFile.ans");
  files_.replaceFile(path, "old\r\n");
  ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  ASSERT_EQ(0, ::chmod(path.c_str(), 04750));  // after chown, which clears set-id bits
  // The temporary file starts out as root's. It must be given away before its modes are set, since
  // the change of owner would clear the set-user-ID bit of 04750 again.
  files_.replaceFile(path, "new\r\n");
  const struct stat info = lstatOf(path);
  EXPECT_EQ(65534u, info.st_uid);
  EXPECT_EQ(65534u, info.st_gid);
  EXPECT_EQ(04750u, info.st_mode & 07777);
}

// Over a file-size limit (or out of disk) the write fails part way: the old
// list stays whole, the temporary file goes, and the error names the file.
TEST_F(PosixFileSystemTest, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string path = folder_.file("HistoryFile.ans");
  const std::string temporary = PosixFileSystem::temporaryPathFor(path);
  const std::string old_content = versionContent(0, 1);
  for (bool stale_before : {false, true}) {
    SCOPED_TRACE(stale_before ? "a stale temporary file before" : "no temporary file before");
    files_.replaceFile(path, old_content);
    if (stale_before) {
      files_.replaceFile(temporary, "stale");
    }
    // The lowered limit and the ignored signal stay in the child; the test's own process must
    // still write files of more than 100 KB.
    const ChildEnd end = runInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);  // as the door does
      // With SIGXFSZ ignored, a write past 16384 bytes fails with EFBIG instead of ending the
      // process, so the 100000 bytes break off part way.
      const rlimit limit{16384, 16384};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        PosixFileSystem().replaceFile(path, std::string(100000, 'x'));
      } catch (const DoorError& error) {
        // The detail must name the list, not the temporary file that was being written. The
        // child's exit status tells the outcomes apart: the error's number when the text fits, 1
        // when it does not, 0 when the write went through.
        const bool named = error.detail() == "replace " + path + ": " + std::strerror(EFBIG);
        return named ? static_cast<int>(error.number()) : 1;
      }
      return 0;
    });
    EXPECT_EQ(61, end.ExitStatus);
    EXPECT_TRUE(old_content == files_.readFile(path));
    EXPECT_EQ(std::vector<std::string>{"HistoryFile.ans"}, namesIn(folder_.path()));
  }
}

// A run killed at any moment of its write leaves the old list or the new
// one, and at most the one temporary file, which the next write takes over.
TEST_F(PosixFileSystemTest, KilledWritersLeaveAWholeFileAndOneTemporaryFileAtMost) {
  const std::string path = folder_.file("HistoryFile.ans");
  const std::string temporary_name = "HistoryFile.ans.tmp";
  files_.replaceFile(path, versionContent(0, 0));
  for (int round = 1; round <= 30; ++round) {
    SCOPED_TRACE(round);
    // Output still buffered here would be copied into the child by fork() and could appear twice.
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      PosixFileSystem own;
      try {
        for (int version = 1;; ++version) {
          own.replaceFile(path, versionContent(round, version));
        }
      } catch (...) {
        ::_exit(1);
      }
    }
    // The kill comes at a different moment each round: after 2000 microseconds in round 1, 12200
    // in round 7, and 1900 in round 8, where 13600 has wrapped round to 1600.
    pauseMicroseconds(300 + (round * 1700) % 12000);
    killAndReap(writer);
    // The kernel drops a dead writer's flock() with its descriptors, so the next round's writer
    // can take the leftover file over without waiting.
    ASSERT_TRUE(isWholeVersion(files_.readFile(path)));
    const std::vector<std::string> names = namesIn(folder_.path());
    ASSERT_TRUE(names == std::vector<std::string>{"HistoryFile.ans"} ||
                names == (std::vector<std::string>{"HistoryFile.ans", temporary_name}))
        << ::testing::PrintToString(names);
  }
  files_.replaceFile(path, "last\r\n");
  EXPECT_EQ("last\r\n", files_.readFile(path));
  EXPECT_EQ(std::vector<std::string>{"HistoryFile.ans"}, namesIn(folder_.path()));
}

TEST_F(PosixFileSystemTest, StaleTemporaryFileIsTakenOver) {
  struct Case {
    const char* Name;
    bool TargetExists;
    bool StaleOfAnotherUser;
  };
  std::vector<Case> cases = {{"old list there", true, false}, {"new list", false, false}};
  // Only root can hand the stale file to another user. Root could also open it, so this case
  // reaches the removal by owner and not the fallback to the user's own temporary name.
  if (::geteuid() == 0) {
    cases.push_back({"left by another user", true, true});
  }
  const mode_t old_mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder;
    const std::string path = folder.file("HistoryFile.ans");
    if (c.TargetExists) {
      files_.replaceFile(path, "old\r\n");
      ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    }
    const std::string temporary = PosixFileSystem::temporaryPathFor(path);
    files_.replaceFile(temporary, "a stale and longer half-written list");
    ASSERT_EQ(0, ::chmod(temporary.c_str(), 0600));
    if (c.StaleOfAnotherUser) {
      ASSERT_EQ(0, ::chown(temporary.c_str(), 65534, 65534));
    }
    files_.replaceFile(path, "new\r\n");
    EXPECT_EQ("new\r\n", files_.readFile(path));
    EXPECT_EQ(std::vector<std::string>{"HistoryFile.ans"}, namesIn(folder.path()));
    const struct stat info = lstatOf(path);
    // Neither mode may come from the stale file's 0600: an old list passes on its 0640, and a new
    // one gets 0666 less the umask, 0644.
    EXPECT_EQ(c.TargetExists ? 0640u : 0644u, info.st_mode & 07777);
    EXPECT_EQ(::geteuid(), info.st_uid);
  }
  ::umask(old_mask);
}

// Nodes that read the list while other nodes rewrite it, several at once,
// see one whole version every time: never a part, a mix, or no file.
TEST_F(PosixFileSystemTest, ReadersSeeAWholeVersionWhileSeveralWritersReplace) {
  const std::string path = folder_.file("HistoryFile.ans");
  files_.replaceFile(path, versionContent(0, 0));
  // The stop file lives in a folder of its own, so that the last check finds the list alone in the
  // other one.
  ScratchFolder signals;
  const std::string stop = signals.file("stop");
  constexpr int kReaders = 2;
  constexpr int kWriters = 3;
  constexpr int kVersions = 60;
  std::vector<pid_t> readers;
  std::vector<pid_t> writers;
  std::fflush(nullptr);
  for (int r = 0; r < kReaders; ++r) {
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      PosixFileSystem own;
      for (long reads = 1;; ++reads) {
        try {
          if (!isWholeVersion(own.readFile(path))) {
            ::_exit(1);
          }
        } catch (...) {
          ::_exit(2);
        }
        // The stop file is looked for after a read, so status 3 means that the writers were done
        // before this reader had finished two reads, and the overlap was not tested.
        if (::access(stop.c_str(), F_OK) == 0) {
          ::_exit(reads > 1 ? 0 : 3);
        }
      }
    }
    readers.push_back(reader);
  }
  for (int w = 1; w <= kWriters; ++w) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      PosixFileSystem own;
      try {
        for (int version = 1; version <= kVersions; ++version) {
          own.replaceFile(path, versionContent(w, version));
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    writers.push_back(writer);
  }
  // Writers are waited for before the stop file is made, which keeps the readers reading until the
  // last replacement.
  for (pid_t writer : writers) {
    EXPECT_EQ(0, waitFor(writer).ExitStatus) << "a writer failed";
  }
  files_.replaceFile(stop, "");
  for (pid_t reader : readers) {
    EXPECT_EQ(0, waitFor(reader).ExitStatus) << "1: a part or a mix, 2: a failed read";
  }
  EXPECT_TRUE(isWholeVersion(files_.readFile(path)));
  EXPECT_EQ(std::vector<std::string>{"HistoryFile.ans"}, namesIn(folder_.path()));
}

}  // namespace
}  // namespace mirvando
