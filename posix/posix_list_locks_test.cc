#include "posix/posix_list_locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/posix_file_system.h"
#include "posix/posix_file_test_support.h"
#include "posix/posix_stop_request.h"

namespace mirvando {
namespace {

using namespace testing;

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

// "taken", "none" (no lock to take) or the number raised.
std::string lockOutcome(const std::string& list_path, LockKind kind, int timeout_ms) {
  try {
    testing::RecordedLog log;
    return PosixListLocks(log).lockList(list_path, kind, timeout_ms) ? "taken" : "none";
  } catch (const DoorError& error) {
    return std::to_string(static_cast<int>(error.number()));
  }
}

TEST_F(PosixListLocksTest, ExclusiveLockKeepsOutEveryOtherLockUntilItEnds) {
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

TEST_F(PosixListLocksTest, SharedLocksAdmitEachOtherButNoExclusiveOne) {
  const std::string list_path = folder_.file("list");
  const pid_t holder = holdLockInChild(list_path, LockKind::Shared);
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Shared, 0));
  EXPECT_EQ("70", lockOutcome(list_path, LockKind::Exclusive, 50));
  killAndReap(holder);
  EXPECT_EQ("taken", lockOutcome(list_path, LockKind::Exclusive, 0));
}

TEST_F(PosixListLocksTest, LockTimeoutRaises70NamingTheLockFile) {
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
TEST_F(PosixListLocksTest, LockWaitEndsWhenTheHolderLetsGo) {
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
TEST_F(PosixListLocksTest, StopLeavesTheLockWaitAMomentOnly) {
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
TEST_F(PosixListLocksTest, LockEndsWithItsHolderNotWithProgramsItStarted) {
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

TEST_F(PosixListLocksTest, LockFileIsMadeWhenMissingAndKept) {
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
TEST_F(PosixListLocksTest, LockFileThatCannotBeMadeGivesNoLock) {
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

// Two nodes that name the shared list by different paths (one through a
// link) take the same lock, beside the file itself.
TEST_F(PosixListLocksTest, LockPathIsBesideTheFileTheLinksLeadTo) {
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
TEST_F(PosixListLocksTest, LockFileTakesThePermissionBitsOfItsList) {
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
TEST_F(PosixListLocksTest, LockThatCannotBeOpenedWhereTheListCanBeWrittenRaises70) {
  const std::string list = folder_.file("LASTCALL.ANS");
  ASSERT_EQ(0, ::mkdir((list + ".lock").c_str(), 0755));
  const DoorError error = raisedError([&] { locks_.lockList(list, LockKind::Exclusive, 0); });
  EXPECT_EQ(ErrorNumber::PermissionDenied, error.number());
  EXPECT_EQ("lock " + list + ".lock: Is a directory", error.detail());
  const LockStanding standing = locks_.standing(list);
  EXPECT_EQ(LockStandingKind::Refused, standing.Kind);
  EXPECT_EQ(list + ".lock", standing.LockPath);
  EXPECT_EQ("Is a directory", standing.Reason);
}

// A link planted where the lock file belongs must not have the door make,
// lock or change the modes of the file it names: it is a lock that cannot
// be opened. A second hard link to another file serves as a lock but keeps
// that file's modes.
TEST_F(PosixListLocksTest, LockFileIsNeverALinkToAnotherFile) {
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
      EXPECT_EQ(LockStandingKind::Refused, standing.Kind);
      EXPECT_EQ(c.Reason, standing.Reason);
    }
    EXPECT_EQ(0600u, lstatOf(victim).st_mode & 07777);
    EXPECT_EQ("secret\n", files_.readFile(victim));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("ghost")));
    ASSERT_EQ(0, ::unlink(lock.c_str()));
  }
}

TEST_F(PosixListLocksTest, LockStandingFollowsTheRulesOfTheLock) {
  const std::string list = folder_.file("LASTCALL.ANS");
  LockStanding standing = locks_.standing(list);
  EXPECT_EQ(LockStandingKind::Usable, standing.Kind);
  EXPECT_EQ("missing, the first run makes it", standing.Shown);
  EXPECT_TRUE(namesIn(folder_.path()).empty()) << "the check makes no file";
  EXPECT_EQ(LockStandingKind::CannotMake,
            locks_.standing(folder_.file("no-such-folder/list")).Kind);
  const std::unique_ptr<ListLock> held = locks_.lockList(list, LockKind::Exclusive, 0);
  standing = locks_.standing(list);
  EXPECT_EQ(LockStandingKind::Usable, standing.Kind) << "held by a run is no fault";
  EXPECT_EQ("a file", standing.Shown);
}

}  // namespace
}  // namespace mirvando
