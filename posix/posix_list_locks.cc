#include "posix/posix_list_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "errors/door_error.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_link_chain.h"
#include "posix/posix_lock_wait.h"
#include "text/path_text.h"

namespace mirvando {
namespace {

class PosixListLock : public ListLock {
 public:
  explicit PosixListLock(int fd) : fd_(fd) {}
  // Unlocked first: a child forked but not yet exec'd shares the
  // descriptor, and closing alone would leave the lock to it.
  ~PosixListLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  PosixListLock(const PosixListLock&) = delete;
  PosixListLock& operator=(const PosixListLock&) = delete;

 private:
  int fd_;
};

// The list a lock guards, as a replacement would find it.
struct GuardedList {
  std::string Path;  // where its links lead
  bool Exists = false;
  mode_t Mode = 0;
};

GuardedList guardedList(const std::string& list_path) {
  GuardedList list;
  list.Path = linkChainEnd(list_path);
  struct stat info {};
  if (::stat(list.Path.c_str(), &info) == 0) {
    list.Exists = true;
    list.Mode = info.st_mode;
  }
  return list;
}

// Whether this run could replace the list: its folder takes the temporary
// file, and the list itself, where it exists, may be written.
bool canReplace(const GuardedList& list) {
  if (::faccessat(AT_FDCWD, folderOf(list.Path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return false;
  }
  return !list.Exists || ::faccessat(AT_FDCWD, list.Path.c_str(), W_OK, AT_EACCESS) == 0;
}

// O_NOFOLLOW throughout: the lock path already ends in the real list's
// folder, so a link there was planted, and following it would have the door
// lock, make or change the modes of whatever it names.
int openLockPath(const std::string& path, int flags, mode_t mode = 0666) {
  return openRetrying(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
}

// Opens the lock file, making it when missing with exactly `mode`: with the
// umask cleared for the moment, so that no other node ever finds it with the
// umask's narrower bits (a chmod after the creation would leave a gap). The
// door is one thread, so nothing else creates a file meanwhile.
int openOrMake(const std::string& lock_path, mode_t mode) {
  const mode_t mask = ::umask(0);
  const int fd = openLockPath(lock_path, O_RDWR | O_CREAT, mode);
  const int error = errno;
  ::umask(mask);
  errno = error;
  return fd;
}

// The bits a new lock file gets: the list's, or those a plain creation
// gives a new file where there is no list yet.
mode_t newLockMode(const GuardedList& list) {
  if (list.Exists) {
    return list.Mode & 0666;
  }
  return static_cast<mode_t>(0666 & ~currentUmask());
}

// The lock file open for locking, with its fstat(); or no descriptor and the
// reason. One that is there but may not be written still serves: flock()
// asks for no write access. Without `create` (the check, which only looks)
// it is opened for reading alone, which succeeds wherever the run's open
// succeeds. Only a regular file serves: a link, a folder, a FIFO, a device
// or a socket in its place is refused.
struct OpenedLock {
  int Fd = -1;
  struct stat Info {};
  std::string Reason;  // when Fd is -1
};

OpenedLock openLockFile(const std::string& lock_path, const GuardedList* create) {
  OpenedLock opened;
  int fd = create != nullptr ? openOrMake(lock_path, newLockMode(*create))
                             : openLockPath(lock_path, O_RDONLY);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int first_error = errno;
    fd = openLockPath(lock_path, O_RDONLY);
    if (fd < 0 && errno == ENOENT) {
      errno = first_error;  // missing, and it cannot be made
    }
  }
  if (fd < 0) {
    const int error = errno;
    struct stat link {};
    opened.Reason = error == ELOOP && ::lstat(lock_path.c_str(), &link) == 0 &&
                            S_ISLNK(link.st_mode)
                        ? "a symbolic link, not a file"
                        : std::strerror(error);
    return opened;
  }
  if (::fstat(fd, &opened.Info) != 0) {
    opened.Reason = std::strerror(errno);
    ::close(fd);
    return opened;
  }
  if (!S_ISREG(opened.Info.st_mode)) {
    ::close(fd);
    opened.Reason = S_ISDIR(opened.Info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return opened;
  }
  opened.Fd = fd;
  return opened;
}

// What flock() says on a file system without locks (NFS without its lock
// service, some FUSE mounts). ENOTSUP is the same number on Linux.
bool isNoLocksError(int error) { return error == ENOLCK || error == EOPNOTSUPP; }

// Whoever may write the list may take its lock, whatever the umask made the
// lock file. Only its owner can change it; a file system without modes
// refuses, and then every file has the same. A lock file with a second name
// (a hard link planted beside the list) is some other file as well: its
// modes stay as they are.
void takeListModes(const OpenedLock& lock, const GuardedList& list) {
  if (list.Exists && S_ISREG(lock.Info.st_mode) && lock.Info.st_nlink == 1 &&
      lock.Info.st_uid == ::geteuid() && (lock.Info.st_mode & 0666) != (list.Mode & 0666)) {
    ::fchmod(lock.Fd, list.Mode & 0666);
  }
}

[[noreturn]] void throwSharingFailure(const std::string& lock_path, const std::string& reason) {
  throw DoorError(ErrorNumber::PermissionDenied, "lock " + lock_path + ": " + reason);
}

// What the check opens to try a lock on: the lock file itself where it is
// there, else its folder; either tells whether the file system takes locks.
OpenedLock openToLookAt(const std::string& lock_path, bool exists) {
  if (exists) {
    return openLockFile(lock_path, nullptr);
  }
  OpenedLock opened;
  opened.Fd = openLockPath(folderOf(lock_path), O_RDONLY | O_DIRECTORY);
  if (opened.Fd < 0) {
    opened.Reason = std::strerror(errno);
  }
  return opened;
}

// A shared lock tried without waiting and let go at once keeps no run
// waiting. Held by a run is no fault; anything else is what the run would
// meet.
void tryWithoutWaiting(int fd, LockStanding& standing) {
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
  } else if (errno != EWOULDBLOCK && errno != EINTR) {
    standing.Kind = isNoLocksError(errno) ? LockStandingKind::NoLocks
                                          : LockStandingKind::Refused;
    standing.Reason = std::strerror(errno);
  }
}

}  // namespace

std::string PosixListLocks::lockPathFor(const std::string& list_path) {
  refuseByteZero("lock", list_path);
  return linkChainEnd(list_path) + ".lock";
}

std::unique_ptr<ListLock> PosixListLocks::lockList(const std::string& list_path, LockKind kind,
                                                   int timeout_ms) {
  const long long deadline = deadlineAfter(timeout_ms);
  const std::string lock_path = lockPathFor(list_path);
  const GuardedList list = guardedList(list_path);
  const OpenedLock opened = openLockFile(lock_path, &list);
  if (opened.Fd < 0) {
    if (!canReplace(list)) {
      return nullptr;  // the run's own failure to write the list follows
    }
    throwSharingFailure(lock_path, opened.Reason);
  }
  const int fd = opened.Fd;
  auto lock = std::make_unique<PosixListLock>(fd);  // closed on every way out
  takeListModes(opened, list);
  switch (waitForLock(fd, kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH, deadline)) {
    case LockWait::Taken:
      return lock;
    case LockWait::TimedOut:
      break;
    case LockWait::Stopped:
      throwSharingFailure(lock_path, "held by another process when a stop was requested");
    case LockWait::Unavailable: {
      const int error = errno;
      if (!isNoLocksError(error)) {
        throwSharingFailure(lock_path, std::strerror(error));
      }
      if (!no_locks_noted_) {
        no_locks_noted_ = true;
        log_.note("lock " + lock_path + ": " + std::strerror(error) +
                  "; the file system takes no locks, so the list is written without one");
      }
      return nullptr;
    }
  }
  throwSharingFailure(lock_path, "held by another process for more than " +
                                     std::to_string(timeout_ms) + " ms");
}

LockStanding PosixListLocks::standing(const std::string& list_path) {
  LockStanding standing;
  try {
    standing.LockPath = lockPathFor(list_path);
  } catch (const DoorError& error) {
    standing.Kind = LockStandingKind::Refused;
    standing.Reason = error.detail();
    return standing;
  }
  const GuardedList list = guardedList(list_path);
  struct stat info {};
  const bool exists = ::lstat(standing.LockPath.c_str(), &info) == 0;
  const OpenedLock opened = openToLookAt(standing.LockPath, exists);
  if (opened.Fd < 0) {
    if (!canReplace(list)) {
      standing.Kind = LockStandingKind::CannotMake;
      standing.Shown = exists ? "there, but cannot be opened" : "missing, and cannot be made";
    } else {
      standing.Kind = LockStandingKind::Refused;
      standing.Shown = exists ? "cannot be opened" : "missing, and cannot be made";
    }
    standing.Reason = opened.Reason;
    return standing;
  }
  if (!exists && !canReplace(list)) {
    ::close(opened.Fd);
    standing.Kind = LockStandingKind::CannotMake;
    standing.Shown = "missing, and cannot be made";
    return standing;
  }
  standing.Shown = exists ? "a file" : "missing, the first run makes it";
  tryWithoutWaiting(opened.Fd, standing);
  ::close(opened.Fd);
  return standing;
}

}  // namespace mirvando
