#include "posix/posix_stop_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "posix/posix_time.h"

// How a stop works: SIGHUP (the caller's line was dropped), SIGTERM (the BBS
// ends the door), SIGINT and SIGQUIT. The handler only sets a flag and
// writes one byte to a pipe of its own (the self-pipe). Nobody reads that byte back, so from then on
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
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;
// Lock-free atomics, so the handler may read them.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_read_fd{-1};
std::atomic<int> g_write_fd{-1};

// The self-pipe, made once. Both ends never block: a handler must not
// wait on a full pipe, and the drain in clearStopRequest stops when empty.
bool makePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return false;
  }
  g_read_fd = ends[0];
  g_write_fd = ends[1];
  return true;
}

void ensurePipe() {
  static const bool made = makePipe();
  (void)made;
}

void stopHandler(int) {
  const int saved_errno = errno;
  g_stop_requested = 1;
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

bool startedIgnored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void handle(int signal_number) {
  struct sigaction action {};
  action.sa_handler = stopHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: see the header
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void installStopHandlers() {
  ensurePipe();
  handle(SIGHUP);
  handle(SIGTERM);
  for (int signal_number : {SIGINT, SIGQUIT}) {
    if (!startedIgnored(signal_number)) {
      handle(signal_number);
    }
  }
}

bool stopRequested() { return g_stop_requested != 0; }

void requestStop() {
  ensurePipe();
  stopHandler(0);
}

int stopDescriptor() {
  ensurePipe();
  return g_read_fd.load();
}

bool waitUnlessStopped(long long milliseconds) {
  const long long deadline = monotonicMs() + milliseconds;
  for (;;) {
    if (stopRequested()) {
      return true;
    }
    const long long left = deadline - monotonicMs();
    if (left <= 0) {
      return false;
    }
    // Without the pipe (fd -1) poll still sleeps, and a signal ends it.
    pollfd entry{stopDescriptor(), POLLIN, 0};
    ::poll(&entry, 1, static_cast<int>(left < 60000 ? left : 60000));
  }
}

void clearStopRequest() {
  g_stop_requested = 0;
  const int fd = stopDescriptor();
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace mirvando
