#ifndef MIRVANDO_PLATFORM_POSIX_LIST_LOCKS_H_
#define MIRVANDO_PLATFORM_POSIX_LIST_LOCKS_H_

// The list locks on Linux: flock() on "<list>.lock" beside the file the
// list's links lead to, opened O_RDWR|O_CREAT (O_RDONLY when it exists but is
// not writable: flock() asks for no write access), O_NONBLOCK so that a FIFO
// in its place is never waited on, O_NOFOLLOW, close-on-exec. A new lock file
// is made with the permission bits of the list (0666 less the umask when
// there is no list yet), the umask cleared for that moment, and one this user
// owns gets them again: nodes that run as different users but may all write
// the list may all take its lock, from the moment the lock file appears.
// Only a regular file serves as the lock: a symbolic link in its place
// (dangling or not), a folder, a FIFO or a device is a lock that cannot be
// opened, so the door never makes, locks or changes the file a planted link
// names; and the modes of a lock file with a second hard link stay as they
// are.
//
// The wait is a poll with LOCK_NB and short sleeps growing from 2 ms to
// 20 ms; the kernel drops the lock when the holder dies. Each call opens the
// lock file anew, so a second lock on one file in the same process waits for
// the first like any other.
//
// A lock that cannot be had is the sharing failure (70), with the path and
// the system's reason, wherever the list could be replaced (its folder may
// be written, and the list itself where it exists): a run never writes a list
// that others may be writing. Where the list cannot be replaced either, there
// is no lock to take and the run's own failure follows. A file system without
// locks (flock() gives ENOLCK or EOPNOTSUPP: NFS without its lock service,
// some FUSE mounts) leaves the run without a lock, noted once in the system
// log.

#include <memory>
#include <string>

#include "platform/list_lock.h"
#include "platform/system_log.h"

namespace mirvando {

class PosixListLocks : public ListLocks {
 public:
  explicit PosixListLocks(SystemLog& log) : log_(log) {}

  std::string lockPathFor(const std::string& list_path) override;
  std::unique_ptr<ListLock> lockList(const std::string& list_path, LockKind kind,
                                     int timeout_ms) override;
  LockStanding standing(const std::string& list_path) override;

 private:
  SystemLog& log_;
  bool no_locks_noted_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_POSIX_LIST_LOCKS_H_
