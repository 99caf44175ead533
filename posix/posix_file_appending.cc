#include "posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_file_calls.h"

namespace mirvando {

// The door's own log (Mirvando.Err) is appended to where it stands: a
// symbolic link in its place is refused, never followed out of the folder.
void PosixFileSystem::appendFile(const std::string& path, std::string_view content) {
  refuseByteZero("append", path);
  const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    struct stat link {};
    if (errno == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throwWith(ErrorNumber::PathFileAccessError, "append", path,
                "a symbolic link, which is not followed");
    }
    throwForErrno(errno, "append", path);
  }
  Descriptor file(fd);
  if (!content.empty()) {
    // One write() only: finishing a short write with a second call could
    // let another process's entry land in the middle of this one.
    ssize_t written;
    do {
      written = ::write(file.get(), content.data(), content.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
      throwForErrno(errno, "append", path);
    }
    if (static_cast<std::size_t>(written) != content.size()) {
      throw DoorError(ErrorNumber::DiskFull, "append " + path + ": short write");
    }
  }
  if (const int close_error = file.closeChecked(); close_error != 0) {
    throwForErrno(close_error, "close", path);
  }
}

}  // namespace mirvando
