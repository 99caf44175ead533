#ifndef MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_

// The door's files on Linux. Each operation opens, transfers and closes; a
// failure raises DoorError with the number errno stands for (a missing file
// is 53 when its folder exists and 76 when it does not) and a detail text
// with the path and the system's reason. A name that holds byte 0 is refused
// (64): the system would take it as the name cut short there.
//
// Reading stats the path first and opens only a regular file, with
// O_NONBLOCK and O_NOCTTY, so that a FIFO, a device or a folder in place of a
// file is refused at once (75) without being opened or waited on. readFile
// reads into one buffer sized from fstat, normally in two read() calls (the
// content, then the end of file); openFile hands the file over in parts of
// 64 KiB, so that a reader can stop where it has what it needs.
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
// A regular file, or a missing one, is replaced whole, its content taken a
// part at a time. The symbolic link chain is followed by hand (at most 40
// links, relative targets taken against the link's folder) to the file it
// ends at, so the links stay as they were; a dangling link gets the file it
// names. The content goes to the temporary file "<target>.tmp" beside that
// file (so its folder must be writable), which is kept private (0600) while
// it is written, then given the old file's owner and permission bits (for a
// new file, 0666 less the umask), flushed to disk (fsync) and renamed over
// the target; the folder is flushed too. A reader opens the old file or the
// new one, never a part. A failed write removes the temporary file and leaves
// the old file as it was. A second hard link to the old file keeps the old
// content.
//
// The temporary name is the same for every write of one target, so a process
// killed mid-write leaves at most one stale temporary file, which the next
// write takes over. One of another user's is removed once its lock is held,
// where the folder lets this user remove it. Where it does not (a sticky
// folder), or the file cannot even be opened (another user's run, killed
// mid-write, left it private: 0600), it stays as it is, unlocked files of a
// live writer included, and this user's own name beside it
// ("<target>.tmp.<uid>") serves instead; a stale file of this user under
// that name is taken over first, so that it goes. A writer holds an flock() on the temporary file from
// taking it to renaming or removing it, and uses it only once the lock is
// held and the name still names that same file: two processes that replace
// one target at once take turns (a turn waited for longer than the wait
// timeout, the list lock's, or a second past a stop request, is a failure,
// 70) instead of writing into one file, and neither truncates the file the
// other has just renamed into place.
//
// Appending is one write() on a descriptor opened with O_APPEND (and
// O_NONBLOCK, so that a FIFO in place of the log fails instead of waiting),
// which the kernel keeps in one piece against the appends of other
// processes. A symbolic link in the file's place is refused (75), never
// followed.

#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/seconds_variable.h"

namespace mirvando {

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

  std::string readFile(const std::string& path) override;
  std::unique_ptr<FileReader> openFile(const std::string& path) override;
  void replaceFileInParts(const std::string& path, ContentParts& parts) override;
  std::string replacedFileFor(const std::string& path) override;
  std::optional<FileStamp> stamp(const std::string& path) override;
  std::optional<LocalMoment> modifiedAt(const std::string& path) override;
  void appendFile(const std::string& path, std::string_view content) override;

  /// The temporary file that replaceFileInParts() writes before renaming it over
  /// `target` (the file a symbolic link chain ends at).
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

// For the platform's own files (the list locks).

/// Where the chain of symbolic links that starts at `path` ends: the file a
/// replacement of `path` writes. Raises as the replacement would.
std::string linkChainEnd(const std::string& path);

/// Raises 64, "`operation` `path`: the name holds byte 0", for a name the
/// system would take as cut short there.
void refuseByteZero(const char* operation, const std::string& path);

/// open() with O_CLOEXEC added, retried when a signal interrupts it; the
/// descriptor, or -1 with errno set.
int openRetrying(const std::string& path, int flags, unsigned mode = 0666);

/// The process's umask, read (the system only reads it by setting it).
unsigned currentUmask();

/// A deadline no clock reaches: the wait has no end.
inline constexpr long long kNoDeadline = std::numeric_limits<long long>::max();

/// When a wait of `timeout_ms` that starts now ends, on the monotonic clock;
/// kNoDeadline for 0, the seconds variables' "no end".
long long deadlineAfter(int timeout_ms);

enum class LockWait { Taken, TimedOut, Stopped, Unavailable };

/// How long a lock wait goes on once a stop has been requested: long enough
/// for another node's ordinary hold, so that a run asked to stop still
/// records its caller, and never for ever.
inline constexpr long long kStoppedLockWaitMs = 1000;

/// flock() `operation` (LOCK_EX, LOCK_SH) on `fd`, waited for until
/// `deadline_ms` on the monotonic clock (kNoDeadline: for as long as it
/// takes), or until kStoppedLockWaitMs after a stop request (Stopped; a
/// lock free at once is taken, stop or not); Unavailable leaves errno as
/// flock() set it.
LockWait waitForLock(int fd, int operation, long long deadline_ms);

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
