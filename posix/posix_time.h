#ifndef MIRVANDO_POSIX_POSIX_TIME_H_
#define MIRVANDO_POSIX_POSIX_TIME_H_

// Waits and timeouts of the Linux objects are measured on the monotonic
// clock, which a change of the wall clock (or faketime) does not move.

namespace mirvando {

/// Milliseconds on the monotonic clock.
long long monotonicMs();

/// Sleeps the whole time, through interruptions by signals.
void sleepMs(long long milliseconds);

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_TIME_H_
