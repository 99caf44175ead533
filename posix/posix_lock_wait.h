#ifndef MIRVANDO_POSIX_POSIX_LOCK_WAIT_H_
#define MIRVANDO_POSIX_POSIX_LOCK_WAIT_H_

#include <functional>
#include <limits>

namespace mirvando {

/// A deadline no clock reaches: the wait has no end.
inline constexpr long long kNoDeadline = std::numeric_limits<long long>::max();

/// When a wait of `timeout_ms` that starts now ends, on the monotonic clock
/// (monotonicMs); kNoDeadline for 0, the seconds variables' "no end".
long long deadlineAfter(int timeout_ms);

enum class LockWait { Taken, TimedOut, Stopped, Unavailable };

/// How long a lock wait goes on once a stop has been requested: long enough
/// for another node's ordinary hold, so that a run asked to stop still
/// records its caller, and never for ever.
inline constexpr long long kStoppedLockWaitMs = 1000;

/// What one try at a lock without waiting found.
enum class LockTry { Taken, Held, Failed };

/// `attempt` polled until it takes the lock, until `deadline_ms`, or until
/// kStoppedLockWaitMs past a stop request (Stopped; a free lock is taken,
/// stop or not). Unavailable (the try Failed) leaves errno as the try set it.
LockWait waitForLock(const std::function<LockTry()>& attempt, long long deadline_ms);

/// waitForLock() of flock() `operation` (LOCK_EX, LOCK_SH) on `fd`.
LockWait waitForLock(int fd, int operation, long long deadline_ms);

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LOCK_WAIT_H_
