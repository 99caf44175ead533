#ifndef MIRVANDO_POSIX_POSIX_STOP_REQUEST_H_
#define MIRVANDO_POSIX_POSIX_STOP_REQUEST_H_

// A request to end the run, made by SIGHUP, SIGTERM, SIGINT or SIGQUIT: every
// wait of posix/ polls it, the line counts as gone, lock waits go on a second
// at most (kStoppedLockWaitMs); the run goes on to its ordinary end.

namespace mirvando {

/// Installs the stop handlers: for SIGHUP and SIGTERM always, for SIGINT
/// and SIGQUIT unless the door was started with them ignored (as a shell
/// starts a background job, which the terminal's keys are not meant to end).
void installStopHandlers();

/// Whether a stop has been requested.
bool stopRequested();

/// Requests a stop, as the handlers do.
void requestStop();

/// A descriptor that is readable once a stop has been requested, for poll;
/// -1 when the pipe could not be made (a signal then still ends a wait,
/// through EINTR).
int stopDescriptor();

/// Waits up to `milliseconds`; returns early, with true, once a stop has
/// been requested.
bool waitUnlessStopped(long long milliseconds);

/// Forgets the stop request, so that a test of the platform can make one and
/// go on.
void clearStopRequest();

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_STOP_REQUEST_H_
