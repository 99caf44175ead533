#ifndef MIRVANDO_PLATFORM_LIST_LOCK_H_
#define MIRVANDO_PLATFORM_LIST_LOCK_H_

#include <memory>
#include <string>

namespace mirvando {

enum class LockKind {
  Exclusive,  // one holder at a time: the run that reads and rewrites the list
  Shared,     // many holders at once, none while an exclusive one is held
};

/// A lock taken with ListLocks::lockList; it ends with this object or with
/// the process, and programs the door starts never hold it.
class ListLock {
 public:
  virtual ~ListLock() = default;
};

/// How a list's lock stands.
enum class LockStandingKind {
  Usable,      // the lock file is there and can be taken, or the first run makes it
  NoLocks,     // the file system takes no locks: runs go on without one
  CannotMake,  // no lock file can be made, and the list cannot be replaced either
  Refused,     // the lock cannot be had where the list can be written: runs fail (70)
};

/// What a run would find of a list's lock, for the sysop's check.
struct LockStanding {
  LockStandingKind Kind = LockStandingKind::Usable;
  std::string LockPath;
  std::string Shown;   // how the lock file stands: "missing, the first run makes it", ...
  std::string Reason;  // what the system said, for NoLocks and Refused
};

/// The locks that let several nodes take turns on one list. Each list has a
/// lock file of its own beside it; a run holds the lock from reading the list
/// back to the end of its writing.
class ListLocks {
 public:
  virtual ~ListLocks() = default;

  /// The lock file of a list: the same for every path that names the same
  /// list file. Here: the path as given, with ".lock" added.
  virtual std::string lockPathFor(const std::string& list_path) { return list_path + ".lock"; }

  /// Takes the lock, waiting up to `timeout_ms` (0: no end). Raises 70 past
  /// it, and where the lock cannot be had though the list could be written;
  /// nullptr (no lock) where the file system has none or the list cannot be
  /// replaced either. A path holding byte 0 is refused (64).
  virtual std::unique_ptr<ListLock> lockList(const std::string& list_path, LockKind kind,
                                             int timeout_ms) = 0;

  /// How the lock of `list_path` stands, by the rules lockList follows. Only
  /// looks: makes no file and leaves no lock behind.
  virtual LockStanding standing(const std::string& list_path) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_LIST_LOCK_H_
