#ifndef MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_

// Whole-file access on Linux. Each operation opens, transfers everything and
// closes; a failure raises DoorError with the number errno stands for (a
// missing file is 53 when its folder exists and 76 when it does not) and a
// detail text with the path and the system's reason.
//
// Reading stats the path first and opens only a regular file, with
// O_NONBLOCK and O_NOCTTY, so that a FIFO, a device or a folder in place of a
// file is refused at once (75) without being opened or waited on. The file is
// read into one buffer sized from fstat, normally in two read() calls (the
// content, then the end of file).
//
// Replacing looks first at what the path leads to once the kernel has
// followed every link. A character device (/dev/null) is written in place. A
// FIFO is opened without blocking, so one without a reader is a failure (57)
// at once; a reader gets the content as fast as it takes it, and one that
// leaves the pipe full for kFifoStallMs (2 s) fails the write (57). A
// folder, a block device or a socket is refused (75), and so is a regular
// file this user may not write (a read-only list file), as an open for
// writing would be.
//
// A regular file, or a missing one, is replaced whole. The symbolic link
// chain is followed by hand (at most 40 links, relative targets taken
// against the link's folder) to the file it ends at, so the links stay as
// they were; a dangling link gets the file it names. The content goes to the
// temporary file "<target>.tmp" beside that file (so its folder must be
// writable), which is kept private (0600) while it is written, then given the
// old file's owner and permission bits (for a new file, 0666 less the umask),
// flushed to disk (fsync) and renamed over the target; the folder is flushed
// too. A reader opens the old file or the new one, never a part. A failed
// write removes the temporary file and leaves the old file as it was. A
// second hard link to the old file keeps the old content.
//
// The temporary name is the same for every write of one target, so a process
// killed mid-write leaves at most one stale temporary file, which the next
// write takes over. A writer holds an flock() on the temporary file from
// taking it to renaming or removing it, and uses it only once the lock is
// held and the name still names that same file: two processes that replace
// one target at once take turns (a turn waited for more than 10 s is a
// failure, 70) instead of writing into one file, and neither truncates the
// file the other has just renamed into place.
//
// Appending is one write() on a descriptor opened with O_APPEND (and
// O_NONBLOCK, so that a FIFO in place of the log fails instead of waiting),
// which the kernel keeps in one piece against the appends of other
// processes.
//
// Locking is flock() on a lock file opened O_RDWR|O_CREAT (O_RDONLY when it
// exists but is not writable), close-on-exec; the wait is a poll with
// LOCK_NB and short sleeps growing from 2 ms to 20 ms. The kernel drops the
// lock when the holder dies. Each call opens the lock file anew, so a second
// lock on one file in the same process waits for the first like any other.

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mirvando {

class PosixFileSystem : public FileSystem {
 public:
  /// How long a FIFO's reader may leave the pipe full before a write to it
  /// fails.
  static constexpr int kFifoStallMs = 2000;

  /// `fifo_stall_ms` in place of kFifoStallMs, for tests that need no
  /// seconds to see the stall.
  explicit PosixFileSystem(int fifo_stall_ms = kFifoStallMs) : fifo_stall_ms_(fifo_stall_ms) {}

  std::string readFile(const std::string& path) override;
  std::unique_ptr<FileReader> openFile(const std::string& path) override;
  void replaceFileInParts(const std::string& path, ContentParts& parts) override;
  std::optional<FileStamp> stamp(const std::string& path) override;
  std::string lockPathFor(const std::string& list_path) override;
  void appendFile(const std::string& path, std::string_view content) override;
  std::unique_ptr<FileLock> lockFile(const std::string& lock_path, LockKind kind,
                                     int timeout_ms) override;

  /// The temporary file that replaceFileInParts() writes before renaming it over
  /// `target` (the file a symbolic link chain ends at).
  static std::string temporaryPathFor(const std::string& target) { return target + ".tmp"; }

 private:
  int fifo_stall_ms_;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
