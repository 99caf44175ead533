#ifndef MIRVANDO_POSIX_POSIX_LINE_WRITER_H_
#define MIRVANDO_POSIX_POSIX_LINE_WRITER_H_

#include <sys/types.h>
#include <time.h>

#include <string_view>

namespace mirvando {

/// One write to the caller's line that never waits long inside the system
/// call and never changes the flags of the open file description the BBS
/// shares (a flag left set by a door killed mid-write would stay set for
/// it): MSG_DONTWAIT on a socket, as it is on a non-blocking descriptor,
/// under a timer aimed at this thread on a blocking one, else a byte at a
/// time once poll says there is room. Only posix/'s own .cc files include
/// this header.
class PosixLineWriter {
 public:
  /// For descriptor `fd`; `is_socket` when it is a socket.
  PosixLineWriter(int fd, bool is_socket);
  ~PosixLineWriter();
  PosixLineWriter(const PosixLineWriter&) = delete;
  PosixLineWriter& operator=(const PosixLineWriter&) = delete;

  /// Writes a part of `bytes`, as write() does: the count written, or -1
  /// with errno (EAGAIN or EINTR when the line took nothing for now).
  ssize_t write(std::string_view bytes);

 private:
  enum class Way { Send, AsItIs, Timed, ByteWhenRoom };

  ssize_t timedWrite(std::string_view bytes);
  ssize_t byteWhenRoom(std::string_view bytes);

  int fd_;
  Way way_;
  timer_t timer_{};
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LINE_WRITER_H_
