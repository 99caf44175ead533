#ifndef MIRVANDO_POSIX_POSIX_FILE_SYSTEM_H_
#define MIRVANDO_POSIX_POSIX_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "inputs/seconds_variable.h"

namespace mirvando {

/// The door's files on Linux, each operation in a file of its job:
/// posix_file_reading.cc, posix_file_replacing.cc (with
/// posix_fifo_and_device_writes.cc, posix_link_chain.cc,
/// posix_temporary_name.cc) and posix_file_appending.cc. Failures raise
/// DoorError with the number errno stands for and the path.
class PosixFileSystem : public FileSystem {
 public:
  /// How long a FIFO's reader may leave the pipe full before a write to it
  /// fails.
  static constexpr int kFifoStallMs = 2000;

  /// `wait_timeout_ms`: the longest wait for another writer's temporary file
  /// (MIRVANDO_LOCK_TIMEOUT, the rule of every wait on the list's files; 0:
  /// no end);
  /// `fifo_stall_ms` in place of kFifoStallMs, for tests that need no
  /// seconds to see the stall.
  explicit PosixFileSystem(int wait_timeout_ms = kDefaultLockTimeoutSeconds * 1000,
                           int fifo_stall_ms = kFifoStallMs)
      : wait_timeout_ms_(wait_timeout_ms), fifo_stall_ms_(fifo_stall_ms) {}

  /// A regular file only, looked at (stat) before it is opened O_NONBLOCK:
  /// a FIFO, a device or a folder is refused (75), never opened or waited on.
  /// One buffer sized from fstat, normally two read() calls.
  std::string readFile(const std::string& path) override;

  /// Refused as readFile refuses; hands the file over in parts of 64 KiB.
  std::unique_ptr<FileReader> openFile(const std::string& path) override;

  /// A character device is written in place, a FIFO without waiting (57: no
  /// reader, or one that stalls); a folder, block device, socket or read-only
  /// file is refused (75). Else the temporary file of the file the links end
  /// at takes the old owner and modes, is flushed and renamed over it.
  void replaceFileInParts(const std::string& path, ContentParts& parts) override;

  /// Where the chain of symbolic links that starts at `path` ends.
  std::string replacedFileFor(const std::string& path) override;

  std::optional<FileStamp> stamp(const std::string& path) override;
  std::optional<LocalMoment> modifiedAt(const std::string& path) override;

  /// One write() on a descriptor opened O_APPEND|O_NONBLOCK (a FIFO in the
  /// log's place fails instead of waiting); a symbolic link there is refused
  /// (75), never followed.
  void appendFile(const std::string& path, std::string_view content) override;

  /// The temporary file that replaceFileInParts() writes before renaming it over
  /// `target` (the file a symbolic link chain ends at); the same for every
  /// write of one target, so a write killed midway leaves at most one, which
  /// the next write takes over. Writers take turns on it under flock().
  static std::string temporaryPathFor(const std::string& target) { return target + ".tmp"; }

  /// The temporary file of the user `uid` beside that one, "<target>.tmp.<uid>":
  /// written in its place where another user's file holds the shared name
  /// and may be neither opened nor removed (a run of another user, killed
  /// mid-write, left it private).
  static std::string ownTemporaryPathFor(const std::string& target, unsigned uid) {
    return temporaryPathFor(target) + "." + std::to_string(uid);
  }

  /// Why a replacement of `path` could take no temporary file, by the rules
  /// the replacement follows; empty when it can.
  std::string temporaryFileProblem(const std::string& path) override;

 private:
  int wait_timeout_ms_;
  int fifo_stall_ms_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_FILE_SYSTEM_H_
