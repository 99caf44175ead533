#ifndef MIRVANDO_POSIX_POSIX_LIST_LOCKS_H_
#define MIRVANDO_POSIX_POSIX_LIST_LOCKS_H_

#include <memory>
#include <string>

#include "platform/list_lock.h"
#include "platform/system_log.h"

namespace mirvando {

/// The list locks on Linux: flock() on the lock file, opened anew by each
/// lockList, so a second lock in one process waits like any other.
class PosixListLocks : public ListLocks {
 public:
  /// `log` is told, once, that the file system takes no locks.
  explicit PosixListLocks(SystemLog& log) : log_(log) {}

  /// "<list>.lock" beside the file the list's symbolic links end at.
  std::string lockPathFor(const std::string& list_path) override;

  /// Makes a missing lock file with the list's permission bits; only a
  /// regular file serves as the lock (a link in its place is never followed).
  /// A file system without locks (ENOLCK, EOPNOTSUPP): nullptr, noted once.
  std::unique_ptr<ListLock> lockList(const std::string& list_path, LockKind kind,
                                     int timeout_ms) override;

  /// By lockList's rules, with the lock file opened for reading only and a
  /// shared lock tried without waiting.
  LockStanding standing(const std::string& list_path) override;

 private:
  SystemLog& log_;
  bool no_locks_noted_ = false;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LIST_LOCKS_H_
