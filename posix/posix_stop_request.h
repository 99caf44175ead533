#ifndef MIRVANDO_POSIX_POSIX_STOP_REQUEST_H_
#define MIRVANDO_POSIX_POSIX_STOP_REQUEST_H_

// A request to end the run, made by a signal: SIGHUP (the caller's line was
// dropped), SIGTERM (the BBS ends the door), SIGINT and SIGQUIT.
//
// How this works: the handler only sets a flag and writes one byte to a pipe
// of its own (the self-pipe). Nobody reads that byte back, so from then on
// the pipe's read end stays readable: every wait of the platform polls it
// beside its own descriptor, and a stop ends a wait that is running as well
// as one that starts later, with no window in between. Once a stop is
// requested the modem line counts as gone (no more keys, the status reads
// 0x00, nothing more is sent), local pauses and key waits take no time,
// tones and handshake waits are cut short, and a command interpreter still
// running is ended, and a wait for another process's hold on the list's
// files goes on a second at most (kStoppedLockWaitMs), then fails as a hold
// past the lock timeout does (70). The run itself is never interrupted: it
// goes on through its lost-carrier path to its ordinary end (a list file
// being written is finished first) and exits with status 0.
//
// The handlers are installed without SA_RESTART, so that a write blocked on
// a line that takes no more bytes returns with EINTR and its loop sees the
// stop, rather than waiting on a caller who has gone.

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
