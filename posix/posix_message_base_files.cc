/*
 * Opens regular files and reads, writes, appends, syncs and locks them at byte offsets through one
 * descriptor per open. open() checks the path and the kind of file before it hands out a
 * PosixBaseFile, which owns the descriptor until its destructor closes it. Offsets are checked
 * against off_t before a system call sees them, and reads, writes and syncs interrupted by a
 * signal are repeated. lockRange() gives an object whose lifetime is the lock; it borrows the
 * file's descriptor, so it must be destroyed before the file.
 */
#include "posix/posix_message_base_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "errors/door_error.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_lock_wait.h"

namespace mirvando {
namespace {

// No mode includes O_TRUNC, so opening an existing file for creation keeps its contents.
int openFlags(BaseFileAccess access) {
  switch (access) {
    case BaseFileAccess::Read:
      return O_RDONLY;
    case BaseFileAccess::ReadWrite:
      return O_RDWR;
    case BaseFileAccess::ReadWriteCreate:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// Offsets beyond what off_t holds are past every file's end.
bool fitsOffset(std::uint64_t offset, std::uint64_t length) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // The first test keeps the subtraction from wrapping; adding offset and length instead could
  // wrap. With offset 2^64 - 4 and length 10 the sum would be 6 and seem to fit.
  return offset <= kMax && length <= kMax - offset;
}

// Holds a lock that lockRange() has already taken: the constructor locks nothing, and the
// destructor unlocks exactly the same range.
class PosixRangeLock : public FileRangeLock {
 public:
  PosixRangeLock(int fd, std::uint64_t offset, std::uint64_t length)
      : fd_(fd), offset_(offset), length_(length) {}
  ~PosixRangeLock() override {
    struct flock range = rangeOf(F_UNLCK, offset_, length_);
    ::fcntl(fd_, F_OFD_SETLK, &range);
  }

  static struct flock rangeOf(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    // A length of 0 means to fcntl() everything from the offset on, however far the file grows.
    range.l_len = static_cast<off_t>(length);
    range.l_pid = 0;  // required to be 0 for the open-file-description locks
    return range;
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

class PosixBaseFile : public MessageBaseFile {
 public:
  PosixBaseFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixBaseFile() override { ::close(fd_); }
  PosixBaseFile(const PosixBaseFile&) = delete;
  PosixBaseFile& operator=(const PosixBaseFile&) = delete;

  std::uint64_t size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
      throwForErrno(errno, "read", path_);
    }
    return static_cast<std::uint64_t>(info.st_size);
  }

  // Gives fewer bytes than asked for at the end of the file, and none past it: in a file of 21
  // bytes, 1000 bytes from offset 20 give one byte.
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    std::string bytes;
    if (!fitsOffset(offset, length)) {
      return bytes;
    }
    bytes.resize(length);
    std::size_t got = 0;
    while (got < length) {
      const ssize_t n = ::pread(fd_, bytes.data() + got, length - got,
                                static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        throwForErrno(errno, "read", path_);
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  // pwrite() may take only part of the bytes, so the loop goes on with the rest; after a failure
  // the part already written stays in the file.
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (!fitsOffset(offset, bytes.size())) {
      throwWith(ErrorNumber::DiskFull, "write", path_, "offset past what a file can hold");
    }
    while (!bytes.empty()) {
      const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        throwForErrno(errno, "write", path_);
      }
      // No progress is reported as a full disk, or the loop would never end.
      if (n == 0) {
        throwForErrno(ENOSPC, "write", path_);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
  }

  std::uint64_t append(std::string_view bytes) override {
    // Size and write are two steps, so other writers must be kept out meanwhile, or two appends
    // could get the same offset.
    const std::uint64_t offset = size();
    writeAt(offset, bytes);
    return offset;
  }

  void flush() override {
    int result;
    do {
      result = ::fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno != EINVAL) {  // EINVAL: a file that cannot be synced (a pipe)
      throwForErrno(errno, "write", path_);
    }
  }

  std::unique_ptr<FileRangeLock> lockRange(std::uint64_t offset, std::uint64_t length,
                                           int timeout_ms) override;

 private:
  int fd_;
  std::string path_;
};

std::unique_ptr<FileRangeLock> PosixBaseFile::lockRange(std::uint64_t offset,
                                                        std::uint64_t length, int timeout_ms) {
  if (!fitsOffset(offset, length)) {
    throwWith(ErrorNumber::PermissionDenied, "lock", path_, "range past what a file can hold");
  }
  // Kept outside the lambda so that the message for Unavailable names the error of the last try,
  // whatever errno holds by then.
  int error = 0;
  const LockWait wait = waitForLock(
      [&] {
        for (;;) {
          struct flock range = PosixRangeLock::rangeOf(F_WRLCK, offset, length);
          if (::fcntl(fd_, F_OFD_SETLK, &range) == 0) {
            return LockTry::Taken;
          }
          error = errno;
          if (error != EINTR) {
            // POSIX allows either error for a range that another lock covers; both mean trying
            // again.
            return error == EAGAIN || error == EACCES ? LockTry::Held : LockTry::Failed;
          }
        }
      },
      deadlineAfter(timeout_ms));
  switch (wait) {
    case LockWait::Taken:
      return std::make_unique<PosixRangeLock>(fd_, offset, length);
    // Reached only with a timeout above 0, since otherwise deadlineAfter() sets no deadline.
    case LockWait::TimedOut:
      throwWith(ErrorNumber::PermissionDenied, "lock", path_,
                "held by another process for more than " + std::to_string(timeout_ms) + " ms");
    case LockWait::Stopped:
      throwWith(ErrorNumber::PermissionDenied, "lock", path_,
                "the run was asked to stop while another process held the lock");
    case LockWait::Unavailable:
      break;
  }
  throwWith(ErrorNumber::PermissionDenied, "lock", path_, std::strerror(error));
}

}  // namespace

std::unique_ptr<MessageBaseFile> PosixMessageBaseFiles::open(const std::string& path,
                                                             BaseFileAccess access) {
  const char* operation = access == BaseFileAccess::Read ? "read" : "write";
  refuseByteZero(operation, path);
  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before the check below
  // could refuse it.
  const int fd = openOrThrow(path, openFlags(access) | O_NONBLOCK, operation);
  // Owns the descriptor from here on, so the throws below close it.
  auto file = std::make_unique<PosixBaseFile>(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throwForErrno(errno, operation, path);
  }
  if (!S_ISREG(info.st_mode)) {
    throwWith(ErrorNumber::PathFileAccessError, operation, path, "not a regular file");
  }
  // Reads and writes at offsets never block on a regular file; blocking mode
  // back keeps writes whole.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

}  // namespace mirvando
