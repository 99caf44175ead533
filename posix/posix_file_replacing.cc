#include "posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_fifo_and_device_writes.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_link_chain.h"
#include "posix/posix_lock_wait.h"
#include "posix/posix_temporary_name.h"
#include "posix/posix_time.h"
#include "text/path_text.h"

namespace mirvando {
namespace {

// The temporary file of one target, held under flock() from the moment it is
// taken until it has been renamed over the target or removed, so that no
// other writer touches it meanwhile. Its name is the shared one
// ("<target>.tmp"), or this user's own beside it where another user's file
// holds the shared name and may be neither opened nor removed.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, int timeout_ms)
      : shared_path_(PosixFileSystem::temporaryPathFor(target)),
        own_path_(PosixFileSystem::ownTemporaryPathFor(target, ::geteuid())),
        timeout_ms_(timeout_ms) {
    // A file of this user's own under its own name is a run's that died
    // mid-write: taken over first, so that it goes.
    path_ = isOwnRegularFile(own_path_) ? own_path_ : shared_path_;
    take();
  }
  ~TemporaryFile() {
    // Removed while still locked: a writer waiting for it then finds the
    // name gone, and starts over with a file of its own.
    if (!renamed_) {
      ::unlink(path_.c_str());
    }
    ::close(fd_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const struct stat& info() const { return info_; }

  void renameOver(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      throwForErrno(errno, "replace", target);
    }
    renamed_ = true;
  }

 private:
  // What became of one try at the name.
  enum class Try { Taken, Again, OwnName };

  void take() {
    const long long deadline = deadlineAfter(timeout_ms_);
    for (;;) {
      const Try outcome = tryName(deadline);
      if (outcome == Try::Taken) {
        return;
      }
      if (outcome == Try::OwnName) {
        path_ = own_path_;
        continue;
      }
      if (monotonicMs() >= deadline) {
        throwHeld();
      }
    }
  }

  Try tryName(long long deadline) {
    const int fd = openName();
    if (fd < 0) {
      return Try::OwnName;
    }
    Descriptor file(fd);
    if (::fstat(file.get(), &info_) != 0) {
      throwForErrno(errno, "replace", path_);
    }
    if (!S_ISREG(info_.st_mode)) {
      throwNotARegularFile("replace", path_, info_.st_mode);
    }
    waitForTurn(file.get(), deadline);
    if (!stillNamed()) {
      return Try::Again;
    }
    if (info_.st_uid != ::geteuid()) {
      return removeAnotherUsers();
    }
    takeOver(file.get());
    fd_ = file.release();
    return Try::Taken;
  }

  // The name opened (made where missing), or -1 where another user's file
  // there may not be opened and this user's own name is to serve instead.
  int openName() const {
    // O_NONBLOCK: a FIFO made under this name fails here instead of waiting.
    const int fd = openRetrying(path_, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      const int error = errno;
      if (!isAnotherUsersFile(path_, error)) {
        throwForErrno(error, "replace", path_);
      }
      leaveSharedName(error);
      return -1;
    }
    return fd;
  }

  // Whether the name still stands for the file opened: the writer before
  // may have renamed or removed it while it was waited for.
  bool stillNamed() const {
    struct stat named {};
    return ::lstat(path_.c_str(), &named) == 0 && named.st_dev == info_.st_dev &&
           named.st_ino == info_.st_ino;
  }

  // Another user's file under the name is not written into: renamed into
  // place, it would hand the list to that user, and only its owner may set
  // its modes. It is removed, and the next try makes a file of this user's
  // own under the name; where the folder keeps it (sticky, or not writable),
  // the next try is this user's own name beside it.
  Try removeAnotherUsers() const {
    if (::unlink(path_.c_str()) == 0) {
      return Try::Again;
    }
    const int error = errno;
    if (error != EACCES && error != EPERM) {
      throwForErrno(error, "replace", path_);
    }
    leaveSharedName(error);
    return Try::OwnName;
  }

  // Another user's file stands in the way: on to this user's own name,
  // unless that is the one already tried (then `error` is the failure).
  void leaveSharedName(int error) const {
    if (path_ == own_path_) {
      throwForErrno(error, "replace", path_);
    }
  }

  void waitForTurn(int fd, long long deadline) const {
    switch (waitForLock(fd, LOCK_EX, deadline)) {
      case LockWait::TimedOut:
        throwHeld();
      case LockWait::Stopped:
        throwWith(ErrorNumber::PermissionDenied, "replace", path_,
                  "held by another writer when a stop was requested");
      case LockWait::Taken:
      case LockWait::Unavailable:
        break;
    }
  }

  // A stale file of a run that died mid-write is taken over: cut it. Until
  // it is whole it is this user's alone, whatever the umask (as far as the
  // file system keeps modes at all).
  void takeOver(int fd) const {
    if (::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::unlink(path_.c_str());
      throwForErrno(error, "replace", path_);
    }
    ::fchmod(fd, 0600);
  }

  [[noreturn]] void throwHeld() const {
    throwWith(ErrorNumber::PermissionDenied, "replace", path_,
              "held by another writer for more than " + std::to_string(timeout_ms_) + " ms");
  }

  std::string shared_path_;
  std::string own_path_;
  std::string path_;
  int timeout_ms_;
  int fd_ = -1;
  struct stat info_ {};
  bool renamed_ = false;
};

// Owner and permission bits of the old file, or those a plain open would
// give a new one. The owner goes first: changing it clears set-id bits. Both
// are kept as far as the system lets: only root may give a file away (the
// group may still be kept), and a file system without Unix modes (vfat)
// refuses both and gives every file the same.
void takeOldModes(const TemporaryFile& temporary, const LinkChainEnd& target) {
  mode_t mode = static_cast<mode_t>(0666 & ~currentUmask());
  if (target.Exists) {
    const uid_t uid = target.Owner;
    const gid_t gid = target.Group;
    if ((uid != temporary.info().st_uid || gid != temporary.info().st_gid) &&
        ::fchown(temporary.fd(), uid, gid) != 0) {
      ::fchown(temporary.fd(), static_cast<uid_t>(-1), gid);
    }
    mode = target.Mode & 07777;
  }
  ::fchmod(temporary.fd(), mode);
}

// So that the rename itself survives a crash. Some file systems refuse to
// flush a folder; the file is in place all the same.
void flushFolder(const std::string& path) {
  const int fd = openRetrying(folderOf(path), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void replaceThroughTemporary(const LinkChainEnd& target, ContentParts& parts, int timeout_ms) {
  if (!target.Exists && (target.Path.empty() || target.Path.back() == '/')) {
    throwForErrno(ENOENT, "replace", target.Path);
  }
  // A read-only list file stays as it is, as it would against an open for
  // writing; the rename alone would not ask.
  if (target.Exists && ::faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0) {
    throwForErrno(errno, "replace", target.Path);
  }
  TemporaryFile temporary(target.Path, timeout_ms);
  if (const int error = writeParts(temporary.fd(), parts); error != 0) {
    throwForErrno(error, "replace", target.Path);
  }
  // After the content: a write takes set-id bits away.
  takeOldModes(temporary, target);
  if (::fsync(temporary.fd()) != 0) {
    throwForErrno(errno, "replace", target.Path);
  }
  temporary.renameOver(target.Path);
  flushFolder(target.Path);
}

}  // namespace

void PosixFileSystem::replaceFileInParts(const std::string& path, ContentParts& content) {
  refuseByteZero("replace", path);
  // What the path leads to once the kernel has followed every link, special
  // ones such as /dev/stdout included: devices and FIFOs are written through
  // the path as given.
  struct stat followed {};
  if (::stat(path.c_str(), &followed) == 0) {
    if (S_ISCHR(followed.st_mode)) {
      writeDeviceInPlace(path, content);
      return;
    }
    if (S_ISFIFO(followed.st_mode)) {
      writeFifo(path, content, fifo_stall_ms_);
      return;
    }
    if (!S_ISREG(followed.st_mode)) {
      throwNotARegularFile("replace", path, followed.st_mode);
    }
  } else if (errno != ENOENT) {
    throwForErrno(errno, "replace", path);
  }
  const LinkChainEnd target = followLinkChain(path);
  if (target.Exists && !S_ISREG(target.Mode)) {
    throwNotARegularFile("replace", target.Path, target.Mode);
  }
  replaceThroughTemporary(target, content, wait_timeout_ms_);
}

}  // namespace mirvando
