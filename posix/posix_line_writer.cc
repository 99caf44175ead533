#include "posix/posix_line_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace mirvando {
namespace {

// How long a write to a blocking line may be held back before it is cut
// short; the flush around it then waits for room, under the idle timeout.
constexpr long kWriteSliceNs = 100L * 1000 * 1000;

void cutWriteShort(int) {}

// The signal of the write timer: the first real-time one, which nothing else
// in the door uses, taken by a handler that does nothing, without
// SA_RESTART, so that it ends a write held back. Installed once; a mask the
// BBS started the door with must not hold it back.
int writeTimerSignal() {
  static const int signal_number = [] {
    struct sigaction action {};
    action.sa_handler = cutWriteShort;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGRTMIN, &action, nullptr) != 0) {
      return -1;
    }
    sigset_t timer_signal;
    sigemptyset(&timer_signal);
    sigaddset(&timer_signal, SIGRTMIN);
    return ::pthread_sigmask(SIG_UNBLOCK, &timer_signal, nullptr) == 0 ? SIGRTMIN : -1;
  }();
  return signal_number;
}

// A timer that sends the write timer's signal to the calling thread, or
// false when none can be made.
bool makeThreadTimer(timer_t& timer) {
  const int signal_number = writeTimerSignal();
  if (signal_number < 0) {
    return false;
  }
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = signal_number;
  event._sigev_un._tid = ::gettid();
  return ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
}

// Starts the timer, every slice from now on, or stops it (0).
void setTimer(timer_t timer, long slice_ns) {
  itimerspec when{};
  when.it_value.tv_nsec = slice_ns;
  when.it_interval.tv_nsec = slice_ns;
  ::timer_settime(timer, 0, &when, nullptr);
}

}  // namespace

PosixLineWriter::PosixLineWriter(int fd, bool is_socket) : fd_(fd), way_(Way::Send) {
  if (is_socket) {
    return;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
    way_ = Way::AsItIs;
  } else {
    way_ = makeThreadTimer(timer_) ? Way::Timed : Way::ByteWhenRoom;
  }
}

PosixLineWriter::~PosixLineWriter() {
  if (way_ == Way::Timed) {
    ::timer_delete(timer_);
  }
}

ssize_t PosixLineWriter::write(std::string_view bytes) {
  switch (way_) {
    case Way::Send:
      return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    case Way::AsItIs:
      return ::write(fd_, bytes.data(), bytes.size());
    case Way::Timed:
      return timedWrite(bytes);
    case Way::ByteWhenRoom:
      return byteWhenRoom(bytes);
  }
  return -1;
}

ssize_t PosixLineWriter::timedWrite(std::string_view bytes) {
  setTimer(timer_, kWriteSliceNs);
  const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
  const int error = errno;
  setTimer(timer_, 0);
  errno = error;
  return written;
}

ssize_t PosixLineWriter::byteWhenRoom(std::string_view bytes) {
  pollfd entry{fd_, POLLOUT, 0};
  if (::poll(&entry, 1, 0) != 1 || (entry.revents & POLLOUT) == 0) {
    errno = EAGAIN;
    return -1;
  }
  return ::write(fd_, bytes.data(), bytes.empty() ? 0 : 1);
}

}  // namespace mirvando
