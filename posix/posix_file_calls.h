#ifndef MIRVANDO_POSIX_POSIX_FILE_CALLS_H_
#define MIRVANDO_POSIX_POSIX_FILE_CALLS_H_

#include <string>
#include <string_view>

#include "errors/door_error.h"
#include "platform/file_system.h"

namespace mirvando {

/// Raises the DoorError errno `errno_value` stands for, "`operation` `path`:
/// reason"; ENOENT is 53 when the path's folder exists, 76 when it does not.
[[noreturn]] void throwForErrno(int errno_value, const char* operation, const std::string& path);

/// Raises `number`, "`operation` `path`: `reason`".
[[noreturn]] void throwWith(ErrorNumber number, const char* operation, const std::string& path,
                            const std::string& reason);

/// Raises 75, "not a regular file (a FIFO)" and so on, for `mode` from stat().
[[noreturn]] void throwNotARegularFile(const char* operation, const std::string& path,
                                       unsigned mode);

/// Raises 64, "`operation` `path`: the name holds byte 0", for a name the
/// system would take as cut short there.
void refuseByteZero(const char* operation, const std::string& path);

/// open() with O_CLOEXEC added, retried when a signal interrupts it; the
/// descriptor, or -1 with errno set.
int openRetrying(const std::string& path, int flags, unsigned mode = 0666);

/// openRetrying(), raising as throwForErrno() does where it fails.
int openOrThrow(const std::string& path, int flags, const char* operation);

/// The process's umask, read (the system only reads it by setting it).
unsigned currentUmask();

/// Writes the whole of `content` through short writes and signals: 0, or
/// the errno of the write that failed (ENOSPC when no byte was taken).
int writeAll(int fd, std::string_view content);

/// writeAll() of every part in order; the first error stops the writing.
int writeParts(int fd, ContentParts& parts);

/// An open descriptor, closed on every way out of the operation.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}

  int get() const { return fd_; }

  /// The descriptor, no longer closed by this object.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  /// Closes now: 0, or the errno of the close. Some file systems (NFS,
  /// quota) report a failed write only here.
  int closeChecked();

 private:
  int fd_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_FILE_CALLS_H_
