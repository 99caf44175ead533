#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "errors/door_error.h"
#include "text/path_text.h"
#include "text/visible_text.h"
#include "platform/posix_file_kind.h"
#include "platform/posix_stop_request.h"
#include "platform/posix_time.h"

namespace mirvando {

// A 32-bit off_t refuses every file past 2 GiB; 32-bit targets build with
// _FILE_OFFSET_BITS=64 (CMakeLists.txt) to get the 64-bit one.
static_assert(sizeof(off_t) == 8, "files need a 64-bit off_t");

namespace {


// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;


bool parentFolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(folderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void throwForErrno(int errno_value, const char* operation, const std::string& path) {
  const bool parent_exists = errno_value != ENOENT || parentFolderExists(path);
  const std::string reason = std::strerror(errno_value);
  throw DoorError(errorNumberForErrno(errno_value, parent_exists),
                  std::string(operation) + " " + path + ": " + reason, reason);
}

[[noreturn]] void throwWith(ErrorNumber number, const char* operation, const std::string& path,
                            const std::string& reason) {
  throw DoorError(number, std::string(operation) + " " + path + ": " + reason, reason);
}

[[noreturn]] void throwNotARegularFile(const char* operation, const std::string& path,
                                       mode_t mode) {
  throwWith(ErrorNumber::PathFileAccessError, operation, path,
            std::string("not a regular file (") + fileKindName(mode) + ")");
}

// Closes on every path out of the operation; a failing close of a file that
// was written is reported by closeChecked() instead.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}

  int get() const { return fd_; }

  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Some file systems (NFS, quota) report a failed write only at close.
  int closeChecked() { return ::close(release()) == 0 ? 0 : errno; }

 private:
  int fd_;
};

int openOrThrow(const std::string& path, int flags, const char* operation) {
  const int fd = openRetrying(path, flags);
  if (fd < 0) {
    throwForErrno(errno, operation, path);
  }
  return fd;
}

// The whole content reaches the file, through short writes and signals.
// Returns 0, or the errno of the write that failed (ENOSPC when the file
// takes no more bytes without saying why).
int writeAll(int fd, std::string_view content);

// Every part, in order; the first error stops the writing.
int writeParts(int fd, ContentParts& parts) {
  std::string_view part;
  while (parts.next(part)) {
    if (const int error = writeAll(fd, part); error != 0) {
      return error;
    }
  }
  return 0;
}

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (written == 0) {
      return ENOSPC;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

// A name holding byte 0 would stop short at it: "LIST\0.tmp" would be
// the list itself. No file is named so.
void refuseByteZero(const char* operation, const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    throwWith(ErrorNumber::BadFileName, operation, path.substr(0, path.find('\0')),
              "the name holds byte 0");
  }
}

int openRetrying(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The system has no call that reads the umask without setting it; the door
// is one thread, so nothing can create a file in the moment between the two.
unsigned currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// flock() polled with LOCK_NB, so that the wait has an end; the pauses start
// short, since most holders let go within milliseconds, and grow so that a
// long wait costs little. A file system without locks gives Unavailable.
// `deadline_ms` is on the monotonic clock (monotonicMs).
long long deadlineAfter(int timeout_ms) {
  return timeout_ms <= 0 ? kNoDeadline : monotonicMs() + timeout_ms;
}

LockWait waitForLock(int fd, int operation, long long deadline_ms) {
  long long pause_ms = 2;
  bool stopped = false;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) {
      return LockWait::Taken;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EWOULDBLOCK) {
      return LockWait::Unavailable;
    }
    // A stop ends the wait, but not at once: another node holds the lock
    // for milliseconds, and a run asked to stop still records its caller
    // when the holder lets go within kStoppedLockWaitMs.
    if (!stopped && stopRequested()) {
      stopped = true;
      deadline_ms = std::min(deadline_ms, monotonicMs() + kStoppedLockWaitMs);
    }
    const long long now = monotonicMs();
    if (now >= deadline_ms) {
      return stopped ? LockWait::Stopped : LockWait::TimedOut;
    }
    const long long left = deadline_ms == kNoDeadline ? pause_ms : deadline_ms - now + 1;
    if (stopped) {
      sleepMs(std::min(pause_ms, left));
    } else {
      waitUnlessStopped(std::min(pause_ms, left));
    }
    pause_ms = std::min(pause_ms * 2, 20LL);
  }
}

namespace {

// Where the chain of symbolic links that starts at `path` ends: the file to
// replace, with its lstat() when it exists.
struct Target {
  std::string Path;
  bool Exists = false;
  struct stat Info {};
};

// The path a link names; a relative one is taken against the link's folder,
// as the kernel does when it follows the link.
std::string linkTarget(const std::string& link) {
  std::string named(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), named.data(), named.size());
    if (length < 0) {
      throwForErrno(errno, "replace", link);
    }
    if (static_cast<std::size_t>(length) < named.size()) {
      named.resize(static_cast<std::size_t>(length));
      break;
    }
    named.resize(named.size() * 2);
  }
  const std::string::size_type slash = link.rfind('/');
  if ((!named.empty() && named.front() == '/') || slash == std::string::npos) {
    return named;
  }
  return link.substr(0, slash + 1) + named;
}

Target resolveTarget(const std::string& path) {
  Target target;
  target.Path = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.Path.c_str(), &target.Info) != 0) {
      if (errno == ENOENT) {
        return target;  // a new file, or the one a dangling link names
      }
      throwForErrno(errno, "replace", target.Path);
    }
    if (!S_ISLNK(target.Info.st_mode)) {
      target.Exists = true;
      return target;
    }
    if (hops == kMaxLinkHops) {
      throwForErrno(ELOOP, "replace", path);
    }
    target.Path = linkTarget(target.Path);
  }
}

// Whether a failed open (`error`) of `path` met a regular file of another
// user: one its run left, kept private (0600) while it was written.
bool isAnotherUsersFile(const std::string& path, int error) {
  struct stat info {};
  return (error == EACCES || error == EPERM) && ::lstat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode) && info.st_uid != ::geteuid();
}

bool isOwnRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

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

  // Moves on to this user's own name where another user's file stands in the
  // shared one and `error` says it may not be used; raises otherwise.
  Try ownNameOr(int error) const {
    if (path_ == own_path_) {
      throwForErrno(error, "replace", path_);
    }
    return Try::OwnName;
  }

  Try tryName(long long deadline) {
    // O_NONBLOCK: a FIFO made under this name fails here instead of waiting.
    const int fd = openRetrying(path_, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      const int error = errno;
      if (isAnotherUsersFile(path_, error)) {
        return ownNameOr(error);
      }
      throwForErrno(error, "replace", path_);
    }
    Descriptor file(fd);
    if (::fstat(file.get(), &info_) != 0) {
      throwForErrno(errno, "replace", path_);
    }
    if (!S_ISREG(info_.st_mode)) {
      throwNotARegularFile("replace", path_, info_.st_mode);
    }
    waitForTurn(file.get(), deadline);
    // The writer before may have renamed or removed this file while it
    // was waited for; then the name stands for another file, or none.
    struct stat named {};
    if (::lstat(path_.c_str(), &named) != 0 || named.st_dev != info_.st_dev ||
        named.st_ino != info_.st_ino) {
      return Try::Again;
    }
    // One left behind by another user could not take the old file's
    // owner and modes; a file of this process's own replaces it, or goes
    // beside it where the folder keeps it (sticky) from being removed.
    if (info_.st_uid != ::geteuid()) {
      if (::unlink(path_.c_str()) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
          return ownNameOr(error);
        }
        throwForErrno(error, "replace", path_);
      }
      return Try::Again;
    }
    takeOver(file.get());
    fd_ = file.release();
    return Try::Taken;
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
void takeOldModes(const TemporaryFile& temporary, const Target& target) {
  mode_t mode = static_cast<mode_t>(0666 & ~currentUmask());
  if (target.Exists) {
    const uid_t uid = target.Info.st_uid;
    const gid_t gid = target.Info.st_gid;
    if ((uid != temporary.info().st_uid || gid != temporary.info().st_gid) &&
        ::fchown(temporary.fd(), uid, gid) != 0) {
      ::fchown(temporary.fd(), static_cast<uid_t>(-1), gid);
    }
    mode = target.Info.st_mode & 07777;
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

void replaceThroughTemporary(const Target& target, ContentParts& parts, int timeout_ms) {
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

// A device such as /dev/null is written as it stands; there is nothing to
// rename over it.
void writeDeviceInPlace(const std::string& path, ContentParts& parts) {
  Descriptor device(openOrThrow(path, O_WRONLY | O_TRUNC | O_NOCTTY, "replace"));
  if (const int error = writeParts(device.get(), parts); error != 0) {
    throwForErrno(error, "replace", path);
  }
  if (const int error = device.closeChecked(); error != 0) {
    throwForErrno(error, "replace", path);
  }
}

// A FIFO is opened without waiting, so one that nobody reads fails at once.
// A reader that is there gets the content as fast as it takes it, but one
// that stops taking it for `stall_ms` fails the write instead of holding the
// door.
void writeFifo(const std::string& path, ContentParts& parts, int stall_ms) {
  const int fd = openRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENXIO) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, "a FIFO with no reader");
    }
    throwForErrno(errno, "replace", path);
  }
  Descriptor fifo(fd);
  std::string_view content;
  while (!content.empty() || parts.next(content)) {
    if (content.empty()) {
      continue;
    }
    const ssize_t written = ::write(fifo.get(), content.data(), content.size());
    if (written > 0) {
      content.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno != EAGAIN) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, std::strerror(errno));
    }
    pollfd room{fifo.get(), POLLOUT, 0};
    const int ready = ::poll(&room, 1, stall_ms);
    if (ready == 0) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path,
                "the FIFO's reader took nothing for " + std::to_string(stall_ms) + " ms");
    }
    if (ready < 0 && errno != EINTR) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, std::strerror(errno));
    }
  }
}

// A regular file opened for reading. Looked at before it is opened: opening
// a device can have effects of its own (a serial port raises its lines) and
// a FIFO's open can wait.
Descriptor openRegularFile(const std::string& path, struct stat& info) {
  refuseByteZero("read", path);
  if (::stat(path.c_str(), &info) != 0) {
    throwForErrno(errno, "read", path);
  }
  if (!S_ISREG(info.st_mode)) {
    throwNotARegularFile("read", path, info.st_mode);
  }
  Descriptor file(openOrThrow(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, "read"));
  if (::fstat(file.get(), &info) != 0) {
    throwForErrno(errno, "read", path);
  }
  if (!S_ISREG(info.st_mode)) {  // swapped for another kind since the stat
    throwNotARegularFile("read", path, info.st_mode);
  }
  return file;
}

// Reads a part at a time into a buffer of its own, as large as the file was
// when opened (and a byte, to see the end in the same read), at most 64 KiB:
// a settings file of a few lines takes no more, and the buffer is never
// filled with zeros first.
class PosixFileReader : public FileReader {
 public:
  PosixFileReader(Descriptor file, std::string path, off_t size)
      : file_(std::move(file)),
        path_(std::move(path)),
        size_(size >= 0 && static_cast<std::size_t>(size) < kPartBytes
                  ? std::max<std::size_t>(static_cast<std::size_t>(size) + 1, kLeastBytes)
                  : kPartBytes),
        buffer_(new char[size_]) {}

  bool nextPart(std::string_view& part) override {
    for (;;) {
      const ssize_t got = ::read(file_.get(), buffer_.get(), size_);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        throwForErrno(errno, "read", path_);
      }
      part = std::string_view(buffer_.get(), static_cast<std::size_t>(got));
      return got > 0;
    }
  }

 private:
  static constexpr std::size_t kPartBytes = 64 * 1024;
  static constexpr std::size_t kLeastBytes = 4096;

  Descriptor file_;
  std::string path_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

std::unique_ptr<FileReader> PosixFileSystem::openFile(const std::string& path) {
  struct stat info {};
  Descriptor file = openRegularFile(path, info);
  return std::make_unique<PosixFileReader>(std::move(file), path, info.st_size);
}

std::string PosixFileSystem::readFile(const std::string& path) {
  struct stat info {};
  Descriptor file = openRegularFile(path, info);
  // One byte more than the size, so the read that brings the content also
  // shows, by coming up short, that the end is reached; files that tell no
  // size (those of /proc) start with a page and grow.
  std::string content;
  std::size_t length = 0;
  try {
    content.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
    for (;;) {
      if (length == content.size()) {
        content.resize(content.size() * 2);
      }
      const ssize_t got = ::read(file.get(), content.data() + length, content.size() - length);
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        throwForErrno(errno, "read", path);
      }
      if (got == 0) {
        break;
      }
      length += static_cast<std::size_t>(got);
    }
  } catch (const std::bad_alloc&) {
    throwWith(ErrorNumber::OutOfMemory, "read", path, "too large to hold");
  } catch (const std::length_error&) {
    throwWith(ErrorNumber::OutOfMemory, "read", path, "too large to hold");
  }
  content.resize(length);
  return content;
}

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
  const Target target = resolveTarget(path);
  if (target.Exists && !S_ISREG(target.Info.st_mode)) {
    throwNotARegularFile("replace", target.Path, target.Info.st_mode);
  }
  replaceThroughTemporary(target, content, wait_timeout_ms_);
}

namespace {

// Whether this user may remove `info`'s file from the folder `folder`: write
// and search in it, and in a sticky folder the file or the folder its own
// (root may always).
bool mayRemove(const std::string& folder, const struct stat& info) {
  struct stat folder_info {};
  if (::stat(folder.c_str(), &folder_info) != 0 ||
      ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return false;
  }
  const uid_t self = ::geteuid();
  return (folder_info.st_mode & S_ISVTX) == 0 || self == 0 || folder_info.st_uid == self ||
         info.st_uid == self;
}

// Why a replacement could not write under the temporary name `path`, as
// TemporaryFile takes it; empty when it could. `next` is set when another
// name may serve in its place.
std::string temporaryNameProblem(const std::string& path, bool& next) {
  struct stat info {};
  next = false;
  if (::lstat(path.c_str(), &info) != 0) {
    return {};  // made by the run, where the folder lets it (told of apart)
  }
  if (!S_ISREG(info.st_mode)) {
    return quoted(path) + " is not a regular file (" + fileKindName(info.st_mode) + ")";
  }
  if (info.st_uid == ::geteuid()) {
    return {};
  }
  const std::string owner = quoted(path) + " is user " + std::to_string(info.st_uid) + "'s";
  next = true;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return owner + ", which this user may not open";
  }
  if (!mayRemove(folderOf(path), info)) {
    return owner + ", which this user may not remove";
  }
  next = false;
  return {};
}

}  // namespace

std::string PosixFileSystem::temporaryFileProblem(const std::string& path) {
  std::string target;
  try {
    refuseByteZero("replace", path);
    target = resolveTarget(path).Path;
  } catch (const DoorError&) {
    return {};  // the path itself fails, and is told of where it is looked at
  }
  const std::string own = ownTemporaryPathFor(target, ::geteuid());
  if (isOwnRegularFile(own)) {
    return {};
  }
  bool next = false;
  const std::string shared_problem = temporaryNameProblem(temporaryPathFor(target), next);
  if (shared_problem.empty() || !next) {
    return shared_problem;
  }
  const std::string own_problem = temporaryNameProblem(own, next);
  return own_problem.empty() ? std::string() : shared_problem + ", and " + own_problem;
}

std::string PosixFileSystem::replacedFileFor(const std::string& path) {
  return linkChainEnd(path);
}

std::string linkChainEnd(const std::string& path) {
  refuseByteZero("replace", path);
  return resolveTarget(path).Path;
}

std::optional<FileStamp> PosixFileSystem::stamp(const std::string& path) {
  struct stat info {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.Device = static_cast<unsigned long long>(info.st_dev);
  stamp.Inode = static_cast<unsigned long long>(info.st_ino);
  stamp.Size = static_cast<long long>(info.st_size);
  stamp.ModifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<long long>(info.st_mtim.tv_nsec);
  return stamp;
}

std::optional<LocalMoment> PosixFileSystem::modifiedAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // The local time zone as TZ or /etc/localtime gives it, as date(1) shows it.
  ::tzset();
  struct tm local {};
  if (::localtime_r(&info.st_mtim.tv_sec, &local) == nullptr) {
    return std::nullopt;
  }
  return LocalMoment{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
}

// The door's own log (Mirvando.Err) is appended to where it stands: a
// symbolic link in its place is refused, never followed out of the folder.
void PosixFileSystem::appendFile(const std::string& path, std::string_view content) {
  refuseByteZero("append", path);
  const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    struct stat link {};
    if (errno == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throwWith(ErrorNumber::PathFileAccessError, "append", path,
                "a symbolic link, which is not followed");
    }
    throwForErrno(errno, "append", path);
  }
  Descriptor file(fd);
  if (!content.empty()) {
    // One write() only: finishing a short write with a second call could
    // let another process's entry land in the middle of this one.
    ssize_t written;
    do {
      written = ::write(file.get(), content.data(), content.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
      throwForErrno(errno, "append", path);
    }
    if (static_cast<std::size_t>(written) != content.size()) {
      throw DoorError(ErrorNumber::DiskFull, "append " + path + ": short write");
    }
  }
  if (const int close_error = file.closeChecked(); close_error != 0) {
    throwForErrno(close_error, "close", path);
  }
}

}  // namespace mirvando
