#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "platform/platform_test_support.h"
#include "platform/posix_list_locks.h"
#include "platform/posix_stop_request.h"

namespace mirvando {
namespace {

using testing::ScratchFolder;

// How a forked child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  int ExitStatus = -1;  // -1 when a signal ended it
  int Signal = 0;
};

ChildEnd waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.Signal = WTERMSIG(status);
  }
  return end;
}

// Runs `body` in a child that an alarm ends after `seconds`: an operation
// that waits for ever fails its test (SIGALRM) instead of hanging the suite.
ChildEnd runInChild(const std::function<int()>& body, unsigned seconds = 10) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    int code = 98;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    ::_exit(code);
  }
  return waitFor(child);
}

// The number `operation` raises, 0 when it succeeds.
int raisedNumber(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return static_cast<int>(error.number());
  }
  return 0;
}

// What `operation` raises, for its number and detail text.
DoorError raisedError(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return error;
  }
  ADD_FAILURE() << "nothing was raised";
  return DoorError(ErrorNumber::OutOfData);
}

// Every name in the folder and below it, relative to it, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat lstatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
  return info;
}

std::string linkOf(const std::string& path) {
  char named[4096] = {};
  const ssize_t length = ::readlink(path.c_str(), named, sizeof named - 1);
  return length < 0 ? std::string() : std::string(named, static_cast<std::size_t>(length));
}

// One version of a list written by one writer: a header that tells what
// follows, so a reader can tell a whole version from a part of one or a mix
// of two. Sizes vary widely, up to a couple of hundred kilobytes.
std::string versionContent(int writer, int version) {
  const std::size_t size =
      4096 + static_cast<std::size_t>(writer * 7919 + version * 104729) % 200000;
  return "writer " + std::to_string(writer) + " version " + std::to_string(version) + " size " +
         std::to_string(size) + "\n" +
         std::string(size, static_cast<char>('a' + (writer * 3 + version) % 26)) + "end\n";
}

bool isWholeVersion(const std::string& content) {
  int writer = -1;
  int version = -1;
  return std::sscanf(content.c_str(), "writer %d version %d ", &writer, &version) == 2 &&
         content == versionContent(writer, version);
}

void pauseMicroseconds(long microseconds) {
  const timespec interval{microseconds / 1000000, (microseconds % 1000000) * 1000};
  ::nanosleep(&interval, nullptr);
}

// A child that takes the lock, says so, and keeps it until it is killed.
pid_t holdLockInChild(const std::string& list_path, LockKind kind) {
  int ends[2];
  EXPECT_EQ(0, ::pipe(ends));
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    testing::RecordedLog log;
    PosixListLocks own(log);
    std::unique_ptr<ListLock> lock;
    try {
      lock = own.lockList(list_path, kind, 2000);
    } catch (...) {
    }
    const char taken = lock ? 'y' : 'n';
    (void)!::write(ends[1], &taken, 1);
    for (;;) {
      ::pause();
    }
  }
  ::close(ends[1]);
  char taken = 0;
  EXPECT_EQ(1, ::read(ends[0], &taken, 1));
  ::close(ends[0]);
  EXPECT_EQ('y', taken) << "the holder did not get the lock";
  return child;
}

void killAndReap(pid_t child) {
  ::kill(child, SIGKILL);
  waitFor(child);
}

// "taken", "none" (no lock to take) or the number raised.
std::string lockOutcome(const std::string& list_path, LockKind kind, int timeout_ms) {
  try {
    testing::RecordedLog log;
    return PosixListLocks(log).lockList(list_path, kind, timeout_ms) ? "taken" : "none";
  } catch (const DoorError& error) {
    return std::to_string(static_cast<int>(error.number()));
  }
}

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
  testing::RecordedLog log_;
  PosixListLocks locks_{log_};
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

// A FIFO, a device, a folder or a socket in place of an input file: the
// read is refused at once, never left waiting for a writer.
TEST_F(PosixFileSystemTest, ReadRefusesWhatIsNotARegularFileAtOnce) {
  const std::string fifo = folder_.file("HistoryFile.ans");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  ASSERT_EQ(0, ::symlink(fifo.c_str(), folder_.file("link-to-fifo").c_str()));
  ASSERT_EQ(0, ::mkdir(folder_.file("folder").c_str(), 0755));
  const std::string socket_path = folder_.file("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  struct Case {
    const char* Name;
    std::string Path;
    const char* Kind;
  };
  const Case cases[] = {
      {"FIFO with no writer", fifo, "a FIFO"},
      {"link to a FIFO", folder_.file("link-to-fifo"), "a FIFO"},
      {"character device", "/dev/null", "a character device"},
      {"folder", folder_.file("folder"), "a folder"},
      {"socket", socket_path, "a socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ChildEnd end =
        runInChild([&] { return raisedNumber([&] { PosixFileSystem().readFile(c.Path); }); }, 5);
    ASSERT_EQ(0, end.Signal) << "the read waited";
    EXPECT_EQ(75, end.ExitStatus);
    const DoorError error = raisedError([&] { files_.readFile(c.Path); });
    EXPECT_EQ("read " + c.Path + ": not a regular file (" + c.Kind + ")", error.detail());
  }
  ::close(listener);
}

TEST_F(PosixFileSystemTest, ReadTakesLargeFilesAndFilesThatTellNoSize) {
  std::string large;
  for (int row = 0; large.size() < 1500000; ++row) {
    large += "row " + std::to_string(row) + std::string(80, static_cast<char>(' ' + row % 90)) +
             "\r\n";
  }
  files_.replaceFile(folder_.file("large.ans"), large);
  const std::string read_back = files_.readFile(folder_.file("large.ans"));
  EXPECT_EQ(large.size(), read_back.size());
  EXPECT_TRUE(large == read_back);

  // The files of /proc give their size as 0 and have a content all the same,
  // here more than a first guess of a page may hold.
  const std::string status = files_.readFile("/proc/self/status");
  EXPECT_EQ(0u, status.find("Name:"));
  EXPECT_NE(std::string::npos, status.find("\nPid:"));
  // Other tests may mount a scratch file system meanwhile, so the list is
  // compared by its first line and its whole lines, not byte for byte.
  const std::string mounts = files_.readFile("/proc/self/mountinfo");
  std::ifstream stream("/proc/self/mountinfo", std::ios::binary);
  std::string first_line;
  std::getline(stream, first_line);
  EXPECT_EQ(0u, mounts.find(first_line + "\n"));
  ASSERT_FALSE(mounts.empty());
  EXPECT_EQ('\n', mounts.back());
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheOldFilesPermissionBits) {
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
  files_.replaceFile(path, "new\r\n");
  const struct stat info = lstatOf(path);
  EXPECT_EQ(65534u, info.st_uid);
  EXPECT_EQ(65534u, info.st_gid);
  EXPECT_EQ(04750u, info.st_mode & 07777);
}

// The sysop's links stay links; the file they name gets the new content,
// and the temporary file is made beside that file, not beside the link.
TEST_F(PosixFileSystemTest, ReplaceFollowsSymbolicLinksToTheFileTheyName) {
  ASSERT_EQ(0, ::mkdir(folder_.file("data").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(folder_.file("door").c_str(), 0755));
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link, what it names
    std::string Target;                                       // the file at the end
    bool TargetExists;
  };
  const std::vector<Case> cases = {
      {"relative, same folder", {{"door/a.ans", "a-real.ans"}}, "door/a-real.ans", true},
      {"absolute", {{"door/b.ans", folder_.file("data/b.ans")}}, "data/b.ans", true},
      {"relative, other folder", {{"door/c.ans", "../data/c.ans"}}, "data/c.ans", true},
      {"chain of two", {{"door/d.ans", "d-next"}, {"door/d-next", "../data/d.ans"}},
       "data/d.ans", true},
      {"dangling", {{"door/e.ans", "../data/e-new.ans"}}, "data/e-new.ans", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [link, named] : c.Links) {
      ASSERT_EQ(0, ::symlink(named.c_str(), folder_.file(link).c_str()));
    }
    if (c.TargetExists) {
      files_.replaceFile(folder_.file(c.Target), "old\r\n");
      ASSERT_EQ(0, ::chmod(folder_.file(c.Target).c_str(), 0640));
    }
    const std::vector<std::string> names_before = namesIn(folder_.path());
    files_.replaceFile(folder_.file(c.Links.front().first), "new\r\n");
    for (const auto& [link, named] : c.Links) {
      EXPECT_TRUE(S_ISLNK(lstatOf(folder_.file(link)).st_mode)) << link;
      EXPECT_EQ(named, linkOf(folder_.file(link)));
    }
    EXPECT_TRUE(S_ISREG(lstatOf(folder_.file(c.Target)).st_mode));
    EXPECT_EQ("new\r\n", files_.readFile(folder_.file(c.Target)));
    if (c.TargetExists) {
      EXPECT_EQ(0640u, lstatOf(folder_.file(c.Target)).st_mode & 07777);
      EXPECT_EQ(names_before, namesIn(folder_.path()));
    }
  }
  for (const std::string& name : namesIn(folder_.path())) {
    EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
  }
}

TEST_F(PosixFileSystemTest, ReplaceThroughALinkLoopFailsAndMakesNothing) {
  ASSERT_EQ(0, ::symlink("loop-b", folder_.file("loop-a").c_str()));
  ASSERT_EQ(0, ::symlink("loop-a", folder_.file("loop-b").c_str()));
  EXPECT_NE(0, errorOf([&] { files_.replaceFile(folder_.file("loop-a"), "x"); }));
  EXPECT_EQ((std::vector<std::string>{"loop-a", "loop-b"}), namesIn(folder_.path()));
}

// A sysop switches the plain list off with /dev/null: the device is written
// as it stands and never renamed over, directly or through a link.
TEST_F(PosixFileSystemTest, ReplaceWritesACharacterDeviceInPlace) {
  if (::access("/dev/null", W_OK) != 0) {
    GTEST_SKIP() << "/dev/null is not writable here";
  }
  const std::string link = folder_.file("LASTCALL.TXT");
  ASSERT_EQ(0, ::symlink("/dev/null", link.c_str()));
  files_.replaceFile("/dev/null", "list\r\n");
  files_.replaceFile(link, "list\r\n");
  EXPECT_TRUE(S_ISCHR(lstatOf("/dev/null").st_mode));
  EXPECT_EQ("/dev/null", linkOf(link));
  struct stat ignored {};
  EXPECT_NE(0, ::lstat("/dev/null.tmp", &ignored));
  EXPECT_EQ(std::vector<std::string>{"LASTCALL.TXT"}, namesIn(folder_.path()));
}

TEST_F(PosixFileSystemTest, ReplaceNeverWaitsOnAFifo) {
  const std::string fifo = folder_.file("LASTCALL.TXT");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const std::string link = folder_.file("link.txt");
  ASSERT_EQ(0, ::symlink("LASTCALL.TXT", link.c_str()));

  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    const ChildEnd end = runInChild(
        [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(path, "list\r\n"); }); }, 5);
    ASSERT_EQ(0, end.Signal) << "the write waited for a reader";
    EXPECT_EQ(57, end.ExitStatus);
  }
  EXPECT_EQ("replace " + fifo + ": a FIFO with no reader",
            raisedError([&] { files_.replaceFile(fifo, "list\r\n"); }).detail());

  // A reader that is there gets the list; one that takes nothing while the
  // pipe is full fails the write after a while.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ChildEnd end = runInChild(
      [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(fifo, "list\r\n"); }); }, 5);
  EXPECT_EQ(0, end.ExitStatus);
  EXPECT_EQ("list\r\n", testing::PseudoTerminal::readWithTimeout(reader, 6, 1000));
  end = runInChild(
      [&] {
        return raisedNumber(
            [&] { PosixFileSystem(kDefaultLockTimeoutSeconds * 1000, 50).replaceFile(fifo, std::string(1 << 20, 'x')); });
      },
      10);
  ASSERT_EQ(0, end.Signal) << "the write waited on a full pipe";
  EXPECT_EQ(57, end.ExitStatus);
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
  EXPECT_EQ((std::vector<std::string>{"LASTCALL.TXT", "link.txt"}), namesIn(folder_.path()));
}

TEST_F(PosixFileSystemTest, AppendToAFifoWithNoReaderFailsAtOnce) {
  const std::string fifo = folder_.file("Mirvando.Err");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const ChildEnd end = runInChild(
      [&] { return raisedNumber([&] { PosixFileSystem().appendFile(fifo, "Error\r\n"); }); }, 5);
  ASSERT_EQ(0, end.Signal) << "the append waited for a reader";
  EXPECT_NE(0, end.ExitStatus);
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
    const ChildEnd end = runInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);  // as the door does
      const rlimit limit{16384, 16384};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        PosixFileSystem().replaceFile(path, std::string(100000, 'x'));
      } catch (const DoorError& error) {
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
    pauseMicroseconds(300 + (round * 1700) % 12000);
    killAndReap(writer);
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
    EXPECT_EQ(c.TargetExists ? 0640u : 0644u, info.st_mode & 07777);
    EXPECT_EQ(::geteuid(), info.st_uid);
  }
  ::umask(old_mask);
}

// A temporary file another user left, as user 1002 meets it: one it may
// neither open nor remove is left as it is, and the list is written under
// 1002's own name beside it; one it may remove is replaced; a stale one of
// 1002's own under its own name is taken over, so that it goes. Where no name
// serves, the write fails and the check names why, by the same rules.
TEST_F(PosixFileSystemTest, StaleTemporaryFileOfAnotherUserIsReplacedOrGoneAround) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "files of other users need root";
  }
  constexpr uid_t kOther = 1001;
  constexpr uid_t kSelf = 1002;
  const std::string own = ".tmp." + std::to_string(kSelf);
  struct Case {
    const char* Name;
    mode_t FolderMode;
    uid_t StaleOwner;
    mode_t StaleMode;
    const char* StaleName;   // after "list"
    const char* PlantedOwn;  // another user's file under 1002's own name too, or nullptr
    std::vector<std::string> NamesAfter;
    int Raised;
  };
  const std::vector<Case> cases = {
      {"private to another user", 0777, kOther, 0600, ".tmp", nullptr, {"list", "list.tmp"}, 0},
      {"another user's in a sticky folder", 01777, kOther, 0666, ".tmp", nullptr,
       {"list", "list.tmp"}, 0},
      {"another user's, removable", 0777, kOther, 0666, ".tmp", nullptr, {"list"}, 0},
      {"1002's own under its own name", 0777, kSelf, 0600, own.c_str(), nullptr, {"list"}, 0},
      {"both names another user's", 0777, kOther, 0600, ".tmp", "", {"list.tmp", "list" + own}, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder;
    ASSERT_EQ(0, ::chmod(folder.path().c_str(), c.FolderMode));
    const std::string list = folder.file("list");
    std::vector<std::string> stale = {list + c.StaleName};
    if (c.PlantedOwn != nullptr) {
      stale.push_back(list + own);
    }
    for (const std::string& name : stale) {
      files_.replaceFile(name, "half of a list");
      ASSERT_EQ(0, ::chown(name.c_str(), c.StaleOwner, c.StaleOwner));
      ASSERT_EQ(0, ::chmod(name.c_str(), c.StaleMode));
    }
    const auto as_self = [&](const std::function<int()>& body) {
      return runInChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kSelf) != 0 || ::setuid(kSelf) != 0) {
          return 97;
        }
        return body();
      });
    };
    const ChildEnd check = as_self([&] {
      const std::string problem = PosixFileSystem().temporaryFileProblem(list);
      return problem.empty() ? 0 : problem.find("is user 1001's") != std::string::npos ? 1 : 2;
    });
    EXPECT_EQ(c.Raised == 0 ? 0 : 1, check.ExitStatus);
    const ChildEnd write = as_self(
        [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(list, "new\r\n"); }); });
    EXPECT_EQ(c.Raised, write.ExitStatus);
    EXPECT_EQ(c.NamesAfter, namesIn(folder.path()));
    if (c.Raised == 0) {
      EXPECT_EQ("new\r\n", files_.readFile(list));
    }
    if (c.StaleOwner == kOther && (c.Raised != 0 || c.NamesAfter.size() == 2)) {
      EXPECT_EQ("half of a list", files_.readFile(list + ".tmp"));  // another user's, untouched
    }
  }
}

// Nodes that read the list while other nodes rewrite it, several at once,
// see one whole version every time: never a part, a mix, or no file.
TEST_F(PosixFileSystemTest, ReadersSeeAWholeVersionWhileSeveralWritersReplace) {
  const std::string path = folder_.file("HistoryFile.ans");
  files_.replaceFile(path, versionContent(0, 0));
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

TEST_F(PosixFileSystemTest, ExclusiveLockKeepsOutEveryOtherLockUntilItEnds) {
  const std::string list_path = folder_.file("HistoryFile.ans");
  const pid_t holder = holdLockInChild(list_path, LockKind::Exclusive);
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Exclusive, 50));
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Shared, 50));
  killAndReap(holder);

  // Ended by the scope object: another process takes it at once.
  std::unique_ptr<ListLock> lock = locks_.lockList(list_path, LockKind::Exclusive, 0);
  ASSERT_NE(nullptr, lock);
  EXPECT_EQ(70, runInChild([&] {
              return std::atoi(lockOutcome(list_path, LockKind::Exclusive, 20).c_str());
            }).ExitStatus);
  lock.reset();
  EXPECT_EQ(0, runInChild([&] {
              return lockOutcome(list_path, LockKind::Exclusive, 0) == "taken" ? 0 : 1;
            }).ExitStatus);
}

TEST_F(PosixFileSystemTest, SharedLocksAdmitEachOtherButNoExclusiveOne) {
  const std::string list_path = folder_.file("list");
  const pid_t holder = holdLockInChild(list_path, LockKind::Shared);
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Shared, 0));
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Exclusive, 50));
  killAndReap(holder);
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Exclusive, 0));
}

TEST_F(PosixFileSystemTest, LockTimeoutRaises70NamingTheLockFile) {
  const std::string lock_path = folder_.file("list.lock");
  const pid_t holder = holdLockInChild(folder_.file("list"), LockKind::Exclusive);
  const auto start = std::chrono::steady_clock::now();
  const DoorError error =
      raisedError([&] { locks_.lockList(folder_.file("list"), LockKind::Exclusive, 300); });
  const auto waited = std::chrono::steady_clock::now() - start;
  killAndReap(holder);
  EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
  EXPECT_EQ("lock " + lock_path + ": held by another process for more than 300 ms",
            error.detail());
  // The lock's clock counts whole milliseconds: its wait may start up to
  // one before the test's.
  EXPECT_GE(waited, std::chrono::milliseconds(299));
  EXPECT_LT(waited, std::chrono::seconds(3));
}

// A child that kills `holder` once this process has the lock file open, so
// waits for the lock; gives its process id.
pid_t killOnceWaiting(pid_t holder, const std::string& lock_path) {
  std::fflush(nullptr);
  const pid_t killer = ::fork();
  if (killer == 0) {
    const pid_t waiter = ::getppid();
    testing::eventually([&] { return testing::holdsOpen(waiter, lock_path); });
    ::kill(holder, SIGKILL);
    ::_exit(0);
  }
  return killer;
}

// A waiting run goes on as soon as the holder lets go, not at its timeout;
// a timeout of 0 waits for as long as the hold lasts.
TEST_F(PosixFileSystemTest, LockWaitEndsWhenTheHolderLetsGo) {
  const std::string list_path = folder_.file("list");
  const std::string lock_path = locks_.lockPathFor(list_path);
  for (int timeout_ms : {20000, 0}) {
    SCOPED_TRACE(timeout_ms);
    const pid_t holder = holdLockInChild(list_path, LockKind::Exclusive);
    const pid_t killer = killOnceWaiting(holder, lock_path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Exclusive, timeout_ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    waitFor(killer);
    waitFor(holder);
  }
}

// After a stop request a wait for the lock goes on only a moment: a holder
// that lets go within it still hands the lock over (the stopped run records
// its caller), one that keeps it ends the wait even with no timeout (0).
TEST_F(PosixFileSystemTest, StopLeavesTheLockWaitAMomentOnly) {
  const std::string list_path = folder_.file("list");
  const std::string lock_path = locks_.lockPathFor(list_path);
  testing::Watchdog watchdog(20);
  requestStop();
  const pid_t holder = holdLockInChild(list_path, LockKind::Exclusive);
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Exclusive, 0));
  const pid_t killer = killOnceWaiting(holder, lock_path);
  // Killed once the test waits, so it lets go within milliseconds.
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Exclusive, 0));
  waitFor(killer);
  waitFor(holder);
  clearStopRequest();
}

// The door dies holding the lock (SIGKILL) while a program it started runs
// on: the lock ends with the door, and the program never held it.
TEST_F(PosixFileSystemTest, LockEndsWithItsHolderNotWithProgramsItStarted) {
  const std::string list_path = folder_.file("list");
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ends[0]);
    testing::RecordedLog log;
    PosixListLocks own(log);
    std::unique_ptr<ListLock> lock = own.lockList(list_path, LockKind::Exclusive, 2000);
    // The program's start is known from the end of a close-on-exec pipe.
    int started[2];
    if (!lock || ::pipe2(started, O_CLOEXEC) != 0) {
      ::_exit(1);
    }
    const pid_t program = ::fork();
    if (program == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    char ignored;
    (void)!::read(started[0], &ignored, 1);
    (void)!::write(ends[1], &program, sizeof program);
    for (;;) {
      ::pause();
    }
  }
  ::close(ends[1]);
  pid_t program = -1;
  ASSERT_EQ(static_cast<ssize_t>(sizeof program), ::read(ends[0], &program, sizeof program));
  ::close(ends[0]);
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Exclusive, 50));
  killAndReap(holder);
  EXPECT_EQ(0, ::kill(program, 0)) << "the program should still run";
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Exclusive, 500));
  ::kill(program, SIGKILL);
}

TEST_F(PosixFileSystemTest, LockFileIsMadeWhenMissingAndKept) {
  const mode_t old_mask = ::umask(022);
  const std::string lock_path = folder_.file("HistoryFile.ans.lock");
  {
    std::unique_ptr<ListLock> lock =
        locks_.lockList(folder_.file("HistoryFile.ans"), LockKind::Exclusive, 0);
    EXPECT_NE(nullptr, lock);
  }
  ::umask(old_mask);
  const struct stat info = lstatOf(lock_path);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(0, info.st_size);
  EXPECT_EQ(0644u, info.st_mode & 07777);
}

// Where no lock file can be made there is no lock to take, and the caller
// goes on without one: nullptr, not an error.
TEST_F(PosixFileSystemTest, LockFileThatCannotBeMadeGivesNoLock) {
  EXPECT_EQ("none", lockOutcome(folder_.file("no-such-folder/list"), LockKind::Exclusive, 0));
  EXPECT_EQ("none", lockOutcome(folder_.file("no-such-folder/list"), LockKind::Shared, 0));
  EXPECT_TRUE(namesIn(folder_.path()).empty());
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  // A read-only folder: no new lock file, but one that is there serves.
  const std::string locked_folder = folder_.file("read-only");
  ASSERT_EQ(0, ::mkdir(locked_folder.c_str(), 0755));
  files_.replaceFile(locked_folder + "/kept.lock", "");
  ASSERT_EQ(0, ::chmod((locked_folder + "/kept.lock").c_str(), 0444));
  ASSERT_EQ(0, ::chmod(locked_folder.c_str(), 0555));
  EXPECT_EQ("none", lockOutcome(locked_folder + "/new", LockKind::Exclusive, 0));
  EXPECT_EQ("taken", lockOutcome(locked_folder + "/kept", LockKind::Exclusive, 0));
}

std::string readInParts(FileReader& reader, std::size_t& parts) {
  std::string content;
  std::string_view part;
  parts = 0;
  while (reader.nextPart(part)) {
    content += part;
    ++parts;
  }
  return content;
}

TEST_F(PosixFileSystemTest, OpenFileReadsInPartsWhatItOpenedEvenWhenReplaced) {
  const std::string path = folder_.file("list.ans");
  std::string old_list;
  for (int i = 0; i < 20000; ++i) {
    old_list += "row " + std::to_string(i) + "\r\n";
  }
  files_.replaceFile(path, old_list);
  std::unique_ptr<FileReader> reader = files_.openFile(path);
  // Another node writes a new list while this one is shown.
  files_.replaceFile(path, "new list\r\n");
  std::size_t parts = 0;
  EXPECT_EQ(old_list, readInParts(*reader, parts));
  EXPECT_GT(parts, 1u);
  EXPECT_EQ("new list\r\n", readInParts(*files_.openFile(path), parts));
}

TEST_F(PosixFileSystemTest, OpenFileRefusesWhatReadRefuses) {
  const std::string fifo = folder_.file("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  EXPECT_EQ(static_cast<int>(ErrorNumber::PathFileAccessError),
            errorOf([&] { files_.openFile(fifo); }));
  EXPECT_EQ(static_cast<int>(ErrorNumber::PathFileAccessError),
            errorOf([&] { files_.openFile(folder_.path()); }));
  EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound),
            errorOf([&] { files_.openFile(folder_.file("missing")); }));
}

TEST_F(PosixFileSystemTest, StampTellsTheSameFileUnderAnotherNameAndSeesAReplacement) {
  const std::string path = folder_.file("list.ans");
  files_.replaceFile(path, "old\r\n");
  ASSERT_EQ(0, ::symlink("list.ans", folder_.file("link.ans").c_str()));
  const std::optional<FileStamp> first = files_.stamp(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, files_.stamp(folder_.path() + "/./list.ans"));
  EXPECT_EQ(first, files_.stamp(folder_.file("link.ans")));
  files_.replaceFile(path, "new\r\n");
  EXPECT_NE(first, files_.stamp(path));
  EXPECT_EQ(std::nullopt, files_.stamp(folder_.file("missing")));
}

TEST_F(PosixFileSystemTest, ReplacedFileIsWhereTheLinksLead) {
  ASSERT_EQ(0, ::mkdir(folder_.file("lists").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("lists/list.ans", folder_.file("first").c_str()));
  ASSERT_EQ(0, ::symlink("first", folder_.file("second").c_str()));
  EXPECT_EQ(folder_.file("lists/list.ans"), files_.replacedFileFor(folder_.file("second")));
  EXPECT_EQ(folder_.file("plain.ans"), files_.replacedFileFor(folder_.file("plain.ans")));
  // A replacement through the link writes that very file.
  files_.replaceFile(folder_.file("second"), "x\r\n");
  EXPECT_EQ("x\r\n", files_.readFile(folder_.file("lists/list.ans")));
}

// The time a file was written, on the local clock of the time zone TZ names,
// through a link as well.
TEST_F(PosixFileSystemTest, ModifiedAtIsTheLocalTimeWithItsOffset) {
  const std::string path = folder_.file("list.ans");
  files_.replaceFile(path, "x\r\n");
  ASSERT_EQ(0, ::symlink("list.ans", folder_.file("link.ans").c_str()));
  // 2026-12-24 20:05:00 UTC.
  const timespec times[2] = {{1798142700, 0}, {1798142700, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved != nullptr ? saved : "";
  struct Case {
    const char* Zone;
    LocalMoment Expected;
  };
  const Case cases[] = {
      {"UTC0", {2026, 12, 24, 20, 5, 0, 0}},
      {"CET-1", {2026, 12, 24, 21, 5, 0, 60}},
      {"NST3:30", {2026, 12, 24, 16, 35, 0, -210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Zone);
    ::setenv("TZ", c.Zone, 1);
    EXPECT_EQ(c.Expected, files_.modifiedAt(path));
    EXPECT_EQ(c.Expected, files_.modifiedAt(folder_.file("link.ans")));
  }
  if (saved != nullptr) {
    ::setenv("TZ", saved_tz.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(std::nullopt, files_.modifiedAt(folder_.file("missing")));
}

// Two nodes that name the shared list by different paths (one through a
// link) take the same lock, beside the file itself.
TEST_F(PosixFileSystemTest, LockPathIsBesideTheFileTheLinksLeadTo) {
  const std::string shared = folder_.file("LASTCALL.ANS");
  files_.replaceFile(shared, "list\r\n");
  ASSERT_EQ(0, ::symlink(shared.c_str(), folder_.file("node1.ans").c_str()));
  EXPECT_EQ(shared + ".lock", locks_.lockPathFor(shared));
  EXPECT_EQ(shared + ".lock", locks_.lockPathFor(folder_.file("node1.ans")));
  EXPECT_EQ(folder_.file("new.ans.lock"), locks_.lockPathFor(folder_.file("new.ans")));
}

// Whoever may write the list may take its lock: the lock file gets the
// list's permission bits whatever the umask, and so does one this user made
// before under another umask.
TEST_F(PosixFileSystemTest, LockFileTakesThePermissionBitsOfItsList) {
  const std::string list = folder_.file("LASTCALL.ANS");
  files_.replaceFile(list, "list\r\n");
  ASSERT_EQ(0, ::chmod(list.c_str(), 0664));
  const mode_t old_mask = ::umask(077);
  EXPECT_NE(nullptr, locks_.lockList(list, LockKind::Exclusive, 0));
  EXPECT_EQ(0664u, lstatOf(list + ".lock").st_mode & 07777);
  ASSERT_EQ(0, ::chmod(list.c_str(), 0666));
  ASSERT_EQ(0, ::chmod((list + ".lock").c_str(), 0600));
  EXPECT_NE(nullptr, locks_.lockList(list, LockKind::Shared, 0));
  ::umask(old_mask);
  EXPECT_EQ(0666u, lstatOf(list + ".lock").st_mode & 07777);
}

// A lock that cannot be had where the list could be written is the sharing
// failure, with the path and the system's reason; the check is told the same.
TEST_F(PosixFileSystemTest, LockThatCannotBeOpenedWhereTheListCanBeWrittenRaises70) {
  const std::string list = folder_.file("LASTCALL.ANS");
  ASSERT_EQ(0, ::mkdir((list + ".lock").c_str(), 0755));
  const DoorError error = raisedError([&] { locks_.lockList(list, LockKind::Exclusive, 0); });
  EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
  EXPECT_EQ("lock " + list + ".lock: Is a directory", error.detail());
  const LockStanding standing = locks_.standing(list);
  EXPECT_EQ(LockStanding::State::Refused, standing.Kind);
  EXPECT_EQ(list + ".lock", standing.LockPath);
  EXPECT_EQ("Is a directory", standing.Reason);
}

// A link planted where the lock file belongs must not have the door make,
// lock or change the modes of the file it names: it is a lock that cannot
// be opened. A second hard link to another file serves as a lock but keeps
// that file's modes.
TEST_F(PosixFileSystemTest, LockFileIsNeverALinkToAnotherFile) {
  const std::string list = folder_.file("LASTCALL.ANS");
  const std::string lock = list + ".lock";
  const std::string victim = folder_.file("victim");
  files_.replaceFile(list, "list\r\n");
  ASSERT_EQ(0, ::chmod(list.c_str(), 0666));
  struct Case {
    const char* Name;
    std::function<void()> Plant;
    const char* Reason;  // empty: the lock is taken
  };
  const Case cases[] = {
      {"link to a file", [&] { ASSERT_EQ(0, ::symlink("victim", lock.c_str())); },
       "a symbolic link, not a file"},
      {"dangling link", [&] { ASSERT_EQ(0, ::symlink("ghost", lock.c_str())); },
       "a symbolic link, not a file"},
      {"hard link", [&] { ASSERT_EQ(0, ::link(victim.c_str(), lock.c_str())); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    files_.replaceFile(victim, "secret\n");
    ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
    c.Plant();
    if (*c.Reason == '\0') {
      EXPECT_NE(nullptr, locks_.lockList(list, LockKind::Exclusive, 0));
    } else {
      const DoorError error = raisedError([&] { locks_.lockList(list, LockKind::Exclusive, 0); });
      EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
      EXPECT_EQ("lock " + lock + ": " + c.Reason, error.detail());
      const LockStanding standing = locks_.standing(list);
      EXPECT_EQ(LockStanding::State::Refused, standing.Kind);
      EXPECT_EQ(c.Reason, standing.Reason);
    }
    EXPECT_EQ(0600u, lstatOf(victim).st_mode & 07777);
    EXPECT_EQ("secret\n", files_.readFile(victim));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("ghost")));
    ASSERT_EQ(0, ::unlink(lock.c_str()));
  }
}

TEST_F(PosixFileSystemTest, LockStandingFollowsTheRulesOfTheLock) {
  const std::string list = folder_.file("LASTCALL.ANS");
  LockStanding standing = locks_.standing(list);
  EXPECT_EQ(LockStanding::State::Usable, standing.Kind);
  EXPECT_EQ("missing, the first run makes it", standing.Shown);
  EXPECT_TRUE(namesIn(folder_.path()).empty()) << "the check makes no file";
  EXPECT_EQ(LockStanding::State::CannotMake,
            locks_.standing(folder_.file("no-such-folder/list")).Kind);
  const std::unique_ptr<ListLock> held = locks_.lockList(list, LockKind::Exclusive, 0);
  standing = locks_.standing(list);
  EXPECT_EQ(LockStanding::State::Usable, standing.Kind) << "held by a run is no fault";
  EXPECT_EQ("a file", standing.Shown);
}

// A name cut short at byte 0 would be another file: the list itself.
TEST_F(PosixFileSystemTest, NamesHoldingByteZeroAreRefused) {
  const std::string list = folder_.file("LASTCALL.ANS");
  files_.replaceFile(list, "list\r\n");
  const std::string cut = list + std::string(1, '\0') + "x";
  const std::vector<std::function<void()>> uses = {
      [&] { files_.readFile(cut); },
      [&] { files_.openFile(cut); },
      [&] { files_.replaceFile(cut, "other"); },
      [&] { files_.appendFile(cut, "other"); },
      [&] { locks_.lockList(cut, LockKind::Exclusive, 0); },
  };
  for (std::size_t i = 0; i < uses.size(); ++i) {
    SCOPED_TRACE("use " + std::to_string(i));
    EXPECT_EQ(ErrorNumber::BadFileName, raisedError(uses[i]).number());
  }
  EXPECT_EQ("list\r\n", files_.readFile(list));
  EXPECT_EQ(std::vector<std::string>{"LASTCALL.ANS"}, namesIn(folder_.path()));
}

}  // namespace
}  // namespace mirvando
