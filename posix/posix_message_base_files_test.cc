#include "posix/posix_message_base_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/platform_test_support.h"
#include "posix/posix_stop_request.h"

namespace mirvando {
namespace {

using testing::ScratchFolder;

ErrorNumber failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return error.number();
  }
  ADD_FAILURE() << "no failure";
  return ErrorNumber::OutOfData;
}

// A classic fcntl() record lock on byte 0, as jamlib takes it (F_SETLK,
// F_WRLCK), tried without waiting: whether it was had.
bool jamlibLockTaken(int fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return ::fcntl(fd, F_SETLK, &range) == 0;
}

int exitStatusOf(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A tosser in a child process: it holds jamlib's lock on `path` from the
// constructor's end until letGo() (or the close of releaseWriter()).
class JamlibHolder {
 public:
  explicit JamlibHolder(const std::string& path) {
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      ::close(release_[1]);  // or the parent's close would never end the read
      const int fd = ::open(path.c_str(), O_RDWR);
      if (fd < 0 || !jamlibLockTaken(fd)) {
        ::_exit(1);
      }
      char byte = 1;
      (void)!::write(ready_[1], &byte, 1);
      (void)!::read(release_[0], &byte, 1);  // returns at the parent's close
      ::_exit(0);
    }
    ::close(release_[0]);
    char byte = 0;
    EXPECT_EQ(1, ::read(ready_[0], &byte, 1)) << "the tosser never held the lock";
  }
  ~JamlibHolder() {
    ::close(ready_[0]);
    ::close(ready_[1]);
  }
  JamlibHolder(const JamlibHolder&) = delete;
  JamlibHolder& operator=(const JamlibHolder&) = delete;

  /// The descriptor whose close lets the lock go.
  int releaseWriter() const { return release_[1]; }

  /// Lets the lock go and gives the child's exit status.
  int letGo() {
    ::close(release_[1]);
    return exitStatus();
  }

  /// The child's exit status, once releaseWriter() has been closed.
  int exitStatus() const { return exitStatusOf(child_); }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
};

// Whether another process, a jamlib tool, can take its lock on `path` now.
bool anotherProcessTakesJamlibLock(const std::string& path) {
  std::fflush(nullptr);
  const pid_t tool = ::fork();
  if (tool == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    ::_exit(fd < 0 ? 2 : jamlibLockTaken(fd) ? 0 : 1);
  }
  return exitStatusOf(tool) == 0;
}

TEST(PosixMessageBaseFiles, ReadsWritesAndAppendsAtOffsets) {
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  const std::string path = folder.file("area.jdt");
  auto file = files.open(path, BaseFileAccess::ReadWriteCreate);
  EXPECT_EQ(0U, file->size());
  EXPECT_EQ(0U, file->append("hello "));
  EXPECT_EQ(6U, file->append("world"));
  file->writeAt(0, "J");
  file->writeAt(20, "!");  // past the end: the gap reads as zero bytes
  file->flush();
  EXPECT_EQ(21U, file->size());
  EXPECT_EQ("Jello world", file->readAt(0, 11));
  EXPECT_EQ(std::string("d\0", 2), file->readAt(10, 2));
  EXPECT_EQ("!", file->readAt(20, 1000));
  EXPECT_EQ("", file->readAt(21, 10));
  EXPECT_EQ("", file->readAt(~0ULL - 3, 10));
  // Opening for creation again never empties it.
  EXPECT_EQ(21U, files.open(path, BaseFileAccess::ReadWriteCreate)->size());
  EXPECT_THROW(files.open(path, BaseFileAccess::Read)->writeAt(0, "x"), DoorError);
}

TEST(PosixMessageBaseFiles, RefusesWhatIsNoFileWithoutWaiting) {
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  ASSERT_EQ(0, ::mkfifo(folder.file("fifo").c_str(), 0600));
  ::mkdir(folder.file("folder").c_str(), 0700);
  struct Case {
    const char* name;
    std::string path;
    BaseFileAccess access;
    ErrorNumber number;
  };
  const Case cases[] = {
      {"missing", folder.file("none.jhr"), BaseFileAccess::ReadWrite, ErrorNumber::FileNotFound},
      {"missing, read", folder.file("none.jhr"), BaseFileAccess::Read, ErrorNumber::FileNotFound},
      {"no folder", folder.file("no/area.jhr"), BaseFileAccess::ReadWriteCreate,
       ErrorNumber::PathNotFound},
      {"a folder", folder.file("folder"), BaseFileAccess::Read, ErrorNumber::PathFileAccessError},
      {"a FIFO", folder.file("fifo"), BaseFileAccess::Read, ErrorNumber::PathFileAccessError},
      {"byte 0", folder.file(std::string("a\0b", 3)), BaseFileAccess::ReadWriteCreate,
       ErrorNumber::BadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.number, failureOf([&] { files.open(c.path, c.access); }));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("a")));
}

TEST(PosixMessageBaseFiles, RangeLockAndJamlibsRecordLockExcludeEachOther) {
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  const std::string path = folder.file("area.jhr");
  auto file = files.open(path, BaseFileAccess::ReadWriteCreate);
  JamlibHolder tosser(path);
  EXPECT_EQ(ErrorNumber::PermissionDenied, failureOf([&] { file->lockRange(0, 1, 50); }));
  EXPECT_EQ(0, tosser.letGo());
  {
    const auto lock = file->lockRange(0, 1, 5000);
    EXPECT_FALSE(anotherProcessTakesJamlibLock(path)) << "a jamlib tool took the lock the door held";
  }
  EXPECT_TRUE(anotherProcessTakesJamlibLock(path)) << "the lock outlived its object";
}

TEST(PosixMessageBaseFiles, TheLockBelongsToItsOpenNotToTheProcess) {
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  const std::string path = folder.file("area.jhr");
  auto holder = files.open(path, BaseFileAccess::ReadWriteCreate);
  const auto lock = holder->lockRange(0, 1, 1000);
  auto second = files.open(path, BaseFileAccess::ReadWrite);
  EXPECT_EQ(ErrorNumber::PermissionDenied, failureOf([&] { second->lockRange(0, 1, 30); }));
  files.open(path, BaseFileAccess::Read).reset();  // a reader closing its own open
  second.reset();
  EXPECT_FALSE(anotherProcessTakesJamlibLock(path)) << "closing another open let the lock go";
}

TEST(PosixMessageBaseFiles, AStopRequestEndsTheWaitForTheLock) {
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  const std::string path = folder.file("area.jhr");
  auto holder = files.open(path, BaseFileAccess::ReadWriteCreate);
  const auto lock = holder->lockRange(0, 1, 1000);
  auto waiter = files.open(path, BaseFileAccess::ReadWrite);
  requestStop();
  try {
    waiter->lockRange(0, 1, 0);  // no end but the stop
    ADD_FAILURE() << "locked twice";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
    EXPECT_NE(std::string::npos, error.detail().find("stop"));
  }
  clearStopRequest();
}

// A stop gives the wait the moment every lock wait has: a tosser that lets
// go within it still hands the lock over, so that the stopped run posts its
// call.
TEST(PosixMessageBaseFiles, AStopLeavesTheWaitForTheLockAMoment) {
  testing::Watchdog watchdog(20);
  ScratchFolder folder;
  PosixMessageBaseFiles files;
  const std::string path = folder.file("area.jhr");
  auto waiter = files.open(path, BaseFileAccess::ReadWriteCreate);
  JamlibHolder tosser(path);
  requestStop();
  std::thread letter([waiting = ::gettid(), release_writer = tosser.releaseWriter()] {
    testing::waitUntilWaiting(waiting);
    ::close(release_writer);
  });
  EXPECT_NO_THROW(waiter->lockRange(0, 1, 0));
  letter.join();
  clearStopRequest();
  EXPECT_EQ(0, tosser.exitStatus());
}

}  // namespace
}  // namespace mirvando
