#ifndef MIRVANDO_PLATFORM_LIST_LOCK_H_
#define MIRVANDO_PLATFORM_LIST_LOCK_H_

#include <memory>
#include <string>

namespace mirvando {

enum class LockKind {
  Exclusive,  // one holder at a time: the run that reads and rewrites the list
  Shared,     // many holders at once, none while an exclusive one is held
};

/// A lock taken with ListLocks::lockList; destroying it releases the lock.
class ListLock {
 public:
  virtual ~ListLock() = default;
};

/// What a run would find of a list's lock, for the sysop's check.
struct LockStanding {
  enum class State {
    Usable,      // the lock file is there and can be taken, or the first run makes it
    NoLocks,     // the file system takes no locks: runs go on without one
    CannotMake,  // no lock file can be made, and the list cannot be replaced either
    Refused,     // the lock cannot be had where the list can be written: runs fail (70)
  };
  State Kind = State::Usable;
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

  /// The lock file that guards a list file: beside the file the path names
  /// once symbolic links are followed, with ".lock" added, so that every node
  /// that names the same list file (by whatever path) takes the same lock, and
  /// it stays valid however the list file itself is replaced. Here: the path
  /// as given; the Linux file system follows the links.
  virtual std::string lockPathFor(const std::string& list_path) { return list_path + ".lock"; }

  /// Takes the lock of the list `list_path`, waiting up to `timeout_ms` (0:
  /// no end) for other holders to let go; the lock file is made when missing,
  /// with the permission bits of the list, so that whoever may write the list
  /// may take its lock. Raises 70, the sharing failure, past the timeout, and
  /// when the lock cannot be opened or taken although the list itself can be
  /// written: a run never writes the list unguarded. Returns nullptr, no lock
  /// to take, where the file system has no locks and where no lock file can
  /// be made because the list cannot be replaced either (its folder is
  /// read-only or missing). A path holding byte 0 is refused (64). The lock
  /// ends with the returned object, or with the process; programs the door
  /// starts never hold it.
  virtual std::unique_ptr<ListLock> lockList(const std::string& list_path, LockKind kind,
                                             int timeout_ms) = 0;

  /// How the lock of `list_path` stands, by the rules lockList follows. Only
  /// looks: makes no file and leaves no lock behind.
  virtual LockStanding standing(const std::string& list_path) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_LIST_LOCK_H_
