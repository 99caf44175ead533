#include "posix/posix_modem_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "posix/posix_line_writer.h"
#include "posix/posix_stop_request.h"
#include "posix/posix_time.h"

// How a line works: write() only appends to a buffer; flush() sends it all,
// waiting with poll() while the descriptor is full; no write() itself
// waits for long, and the flags of a descriptor the BBS handed over stay as
// they are (posix_line_writer.h). A write that fails
// because the other side has gone (EPIPE, EIO, ECONNRESET, ...) marks the
// line as hung up and drops the bytes instead of raising: the lost caller is
// found by the carrier test, as on a modem line whose carrier dropped. Each
// way a line is lost (end of file, a failure with what the system said, a
// hang-up, the carrier, the idle timeout) is told to the system log once,
// as one line; a stop request is not.
// readByte() waits in slices of 250 ms; between slices a serial tty's DCD is
// read, so no wait outlives the caller. A wait that lasts the idle timeout
// (MIRVANDO_IDLE_TIMEOUT, set by the port layer) ends as a hang-up too: the
// caller who sends nothing must not hold the node. readByteInSameWait()
// goes on with the wait readByte() began, under the same deadline. Hang-up is sticky: from
// then on readByte() gives -1 and modemStatus() 0x00, and writes are dropped.
//
// A stop request (posix_stop_request.h) makes the line count as hung up:
// every wait here also polls the stop descriptor, and nothing more is sent,
// not even what was buffered before the stop.
//
// A line without modem lines (pseudo-terminal, socket, pipe) reports 0xB0
// while its peer is there. Descriptors the door was handed (standard input
// and output, a copy of an inherited descriptor) get their terminal settings
// back on close; a device the door opened itself is closed with HUPCL, which
// drops DTR and RTS.

namespace mirvando {
namespace {

constexpr int kSliceMs = 250;

// TIOCM bits as the UART's modem status register shows them.
unsigned statusRegister(int bits) {
  unsigned value = 0;
  if (bits & TIOCM_CAR) {
    value |= kStatusCarrierDetect;
  }
  if (bits & TIOCM_RNG) {
    value |= kStatusRingIndicator;
  }
  if (bits & TIOCM_DSR) {
    value |= kStatusDataSetReady;
  }
  if (bits & TIOCM_CTS) {
    value |= kStatusClearToSend;
  }
  return value;
}

// Why a line counts as lost, for the system log: what the system said.
std::string failedBecause(int errno_value) {
  return std::string("the caller's line failed (") + std::strerror(errno_value) + ")";
}

// What a poll of `fd` that reports the end of the line says of it: for a
// socket the error it holds (a reset connection), else how it ended.
std::string endOfPoll(int fd, short revents) {
  if (revents & POLLNVAL) {
    return "the caller's line is no longer open";
  }
  int error = 0;
  socklen_t size = sizeof error;
  if ((revents & POLLERR) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
      error != 0) {
    return failedBecause(error);
  }
  if (revents & POLLRDHUP) {
    return "end of file on the caller's line";
  }
  if (revents & POLLHUP) {
    return "the caller's line hung up";
  }
  return "the caller's line failed";
}

}  // namespace

PosixModemLine::PosixModemLine(LineDescriptors descriptors, SystemLog& log)
    : descriptors_(descriptors), log_(log) {}

PosixModemLine::~PosixModemLine() { shutDown(); }

void PosixModemLine::restoreOnClose(int fd, const termios& settings) {
  restore_.push_back({fd, settings});
}

void PosixModemLine::write(std::string_view bytes) {
  if (!closed_) {
    pending_.append(bytes);
  }
}

void PosixModemLine::flush() {
  if (gone()) {
    pending_.clear();
    return;
  }
  if (pending_.empty()) {
    return;  // nothing to write: no writer (a flags look, a timer) is made
  }
  std::string_view rest = pending_;
  const int fd = descriptors_.WriteFd;
  // A caller who takes no byte for as long as a key may be waited for counts
  // as gone, as an idle one does: the node is not held by a full line.
  long long stalled_since = -1;
  // The line is never waited on long inside send() or write(): the wait is
  // the poll below, which the idle timeout and a stop request end.
  PosixLineWriter writer(fd, descriptors_.IsSocket);
  while (!rest.empty() && !gone()) {
    const ssize_t written = writer.write(rest);
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
      stalled_since = -1;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // Nothing taken for now (a write cut short, a stop seen by gone()).
      const long long now = monotonicMs();
      if (stalled_since < 0) {
        stalled_since = now;
      } else if (idle_timeout_seconds_ > 0 &&
                 now - stalled_since >= idle_timeout_seconds_ * 1000LL) {
        lose("the caller took no byte for " + std::to_string(idle_timeout_seconds_) + " s");
        break;
      }
      pollfd entries[2] = {{fd, POLLOUT, 0}, {stopDescriptor(), POLLIN, 0}};
      const int ready = ::poll(entries, 2, kSliceMs);
      if (ready > 0 && (entries[0].revents & (POLLERR | POLLNVAL))) {
        lose(endOfPoll(fd, entries[0].revents));
      } else if (carrierDropped()) {
        lose("the carrier dropped");
      }
    } else {
      // EPIPE, EIO, ECONNRESET and the like: the other side has gone.
      lose(failedBecause(errno));
    }
  }
  pending_.clear();
}

int PosixModemLine::readByte() {
  waiting_ = false;
  return readByteInSameWait();
}

int PosixModemLine::readByteInSameWait() {
  flush();
  if (!waiting_) {
    waiting_ = true;
    wait_deadline_ =
        idle_timeout_seconds_ > 0 ? monotonicMs() + idle_timeout_seconds_ * 1000LL : 0;
  }
  return readByteOfWait();
}

int PosixModemLine::readByteOfWait() {
  const int fd = descriptors_.ReadFd;
  const long long deadline = wait_deadline_;
  while (!gone()) {
    if (carrierDropped()) {
      lose("the carrier dropped");
      break;
    }
    long long slice = kSliceMs;
    if (deadline != 0) {
      const long long left = deadline - monotonicMs();
      if (left <= 0) {
        lose("no key from the caller for " + std::to_string(idle_timeout_seconds_) + " s");
        break;
      }
      slice = std::min(slice, left);
    }
    pollfd entries[2] = {{fd, POLLIN, 0}, {stopDescriptor(), POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(slice));
    if (ready < 0) {
      if (errno != EINTR) {
        lose(failedBecause(errno));
      }
      continue;
    }
    if (ready == 0 || stopRequested()) {
      continue;
    }
    const pollfd& entry = entries[0];
    if (entry.revents & POLLIN) {
      unsigned char byte = 0;
      const ssize_t got = ::read(fd, &byte, 1);
      if (got == 1) {
        heard_since_status_ = true;
        return byte;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        continue;
      }
      lose(got == 0 ? "end of file on the caller's line" : failedBecause(errno));
    } else if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      lose(endOfPoll(fd, entry.revents));
    }
  }
  return -1;
}

void PosixModemLine::lose(const std::string& why) {
  if (gone()) {
    return;  // told once, or ended by a stop, which is no loss of the line
  }
  hung_up_ = true;
  log_.note(why + ": the line counts as lost");
}

bool PosixModemLine::takeWaitingByteOf(std::string_view bytes) {
  if (gone()) {
    return false;
  }
  const int fd = descriptors_.ReadFd;
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 0) != 1 || (entry.revents & POLLIN) == 0) {
    return false;
  }
  const auto wanted = [bytes](unsigned char byte) {
    return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
  };
  unsigned char byte = 0;
  const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked == 1) {
    return wanted(byte) && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1;
  }
  if (peeked < 0 && errno == ENOTSOCK) {
    // A terminal or a pipe cannot be looked at without taking the byte: poll
    // has said it is there, so this read does not wait.
    return ::read(fd, &byte, 1) == 1 && wanted(byte);
  }
  return false;
}

bool PosixModemLine::gone() {
  if (stopRequested()) {
    hung_up_ = true;
  }
  return hung_up_ || closed_;
}

bool PosixModemLine::carrierDropped() const {
  if (!has_modem_lines_) {
    return false;
  }
  int bits = 0;
  if (::ioctl(descriptors_.ReadFd, TIOCMGET, &bits) != 0) {
    return errno == EIO;  // the device itself has gone (a USB adapter unplugged)
  }
  return (bits & TIOCM_CAR) == 0;
}

// Without modem lines the connection itself tells: hang-up, error or the
// peer's shutdown on either descriptor. Gives why the peer has gone, or
// nothing while it is there.
std::string PosixModemLine::peerGone() const {
  pollfd entries[2] = {{descriptors_.ReadFd, POLLIN | POLLRDHUP, 0},
                       {descriptors_.WriteFd, 0, 0}};
  const nfds_t count = descriptors_.WriteFd == descriptors_.ReadFd ? 1 : 2;
  if (::poll(entries, count, 0) <= 0) {
    return {};
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (entries[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) {
      return endOfPoll(entries[i].fd, entries[i].revents);
    }
  }
  return {};
}

unsigned PosixModemLine::modemStatus() {
  if (gone()) {
    return 0x00;
  }
  if (has_modem_lines_) {
    int bits = 0;
    if (::ioctl(descriptors_.ReadFd, TIOCMGET, &bits) == 0) {
      return statusRegister(bits);
    }
    lose(failedBecause(errno));
    return 0x00;
  }
  // A key that came since the last look says the caller is there: the test
  // right after each answer needs no call of its own.
  if (std::exchange(heard_since_status_, false)) {
    return kStatusCarrierDetect | kStatusDataSetReady | kStatusClearToSend;
  }
  if (const std::string why = peerGone(); !why.empty()) {
    lose(why);
    return 0x00;
  }
  return kStatusCarrierDetect | kStatusDataSetReady | kStatusClearToSend;
}

void PosixModemLine::close() {
  flush();
  shutDown();
}

void PosixModemLine::shutDown() noexcept {
  if (closed_) {
    return;
  }
  const bool hung_up = gone();
  closed_ = true;
  pending_.clear();
  if (!hung_up) {
    // Waits until the UART has sent everything; on a pseudo-terminal or
    // socket there is nothing to wait for. A stop ends the wait.
    for (int fd : {descriptors_.ReadFd, descriptors_.WriteFd}) {
      if (::isatty(fd)) {
        while (::tcdrain(fd) != 0 && errno == EINTR && !stopRequested()) {
        }
      }
    }
  }
  for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) {
    while (::tcsetattr(it->Fd, TCSANOW, &it->Settings) != 0 && errno == EINTR) {
    }
  }
  if (descriptors_.Owned) {
    ::close(descriptors_.ReadFd);
    if (descriptors_.WriteFd != descriptors_.ReadFd) {
      ::close(descriptors_.WriteFd);
    }
  }
}

}  // namespace mirvando
