#include "posix/posix_fifo_and_device_writes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/posix_file_calls.h"

namespace mirvando {

// A device such as /dev/null is written as it stands; there is nothing to
// rename over it.
void writeDeviceInPlace(const std::string& path, ContentParts& parts) {
  Descriptor device(openOrThrow(path, O_WRONLY | O_TRUNC | O_NOCTTY, "replace"));
  if (const int error = writeParts(device.get(), parts); error != 0) {
    throwForErrno(error, "replace", path);
  }
  if (const int error = device.closeChecked(); error != 0) {
    throwForErrno(error, "replace", path);
  }
}

// A FIFO is opened without waiting, so one that nobody reads fails at once.
// A reader that is there gets the content as fast as it takes it, but one
// that stops taking it for `stall_ms` fails the write instead of holding the
// door.
void writeFifo(const std::string& path, ContentParts& parts, int stall_ms) {
  const int fd = openRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENXIO) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, "a FIFO with no reader");
    }
    throwForErrno(errno, "replace", path);
  }
  Descriptor fifo(fd);
  std::string_view content;
  while (!content.empty() || parts.next(content)) {
    if (content.empty()) {
      continue;
    }
    const ssize_t written = ::write(fifo.get(), content.data(), content.size());
    if (written > 0) {
      content.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno != EAGAIN) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, std::strerror(errno));
    }
    pollfd room{fifo.get(), POLLOUT, 0};
    const int ready = ::poll(&room, 1, stall_ms);
    if (ready == 0) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path,
                "the FIFO's reader took nothing for " + std::to_string(stall_ms) + " ms");
    }
    if (ready < 0 && errno != EINTR) {
      throwWith(ErrorNumber::DeviceIoError, "replace", path, std::strerror(errno));
    }
  }
}

}  // namespace mirvando
