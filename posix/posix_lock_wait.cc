#include "posix/posix_lock_wait.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "posix/posix_stop_request.h"
#include "posix/posix_time.h"

namespace mirvando {

long long deadlineAfter(int timeout_ms) {
  return timeout_ms <= 0 ? kNoDeadline : monotonicMs() + timeout_ms;
}

// The lock tried without waiting, so that the wait has an end; the pauses
// start short, since most holders let go within milliseconds, and grow so
// that a long wait costs little.
LockWait waitForLock(const std::function<LockTry()>& attempt, long long deadline_ms) {
  long long pause_ms = 2;
  bool stopped = false;
  for (;;) {
    const LockTry found = attempt();
    if (found == LockTry::Taken) {
      return LockWait::Taken;
    }
    if (found == LockTry::Failed) {
      return LockWait::Unavailable;
    }
    // A stop ends the wait, but not at once: another node holds the lock
    // for milliseconds, and a run asked to stop still records its caller
    // when the holder lets go within kStoppedLockWaitMs.
    if (!stopped && stopRequested()) {
      stopped = true;
      deadline_ms = std::min(deadline_ms, monotonicMs() + kStoppedLockWaitMs);
    }
    const long long now = monotonicMs();
    if (now >= deadline_ms) {
      return stopped ? LockWait::Stopped : LockWait::TimedOut;
    }
    const long long left = deadline_ms == kNoDeadline ? pause_ms : deadline_ms - now + 1;
    if (stopped) {
      sleepMs(std::min(pause_ms, left));
    } else {
      waitUnlessStopped(std::min(pause_ms, left));
    }
    pause_ms = std::min(pause_ms * 2, 20LL);
  }
}

// A file system without locks gives Unavailable.
LockWait waitForLock(int fd, int operation, long long deadline_ms) {
  return waitForLock(
      [fd, operation] {
        for (;;) {
          if (::flock(fd, operation | LOCK_NB) == 0) {
            return LockTry::Taken;
          }
          if (errno != EINTR) {
            return errno == EWOULDBLOCK ? LockTry::Held : LockTry::Failed;
          }
        }
      },
      deadline_ms);
}

}  // namespace mirvando
