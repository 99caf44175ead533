#include "posix/posix_file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/posix_file_kind.h"
#include "text/path_text.h"

namespace mirvando {

// A 32-bit off_t refuses every file past 2 GiB; 32-bit targets build with
// _FILE_OFFSET_BITS=64 (CMakeLists.txt) to get the 64-bit one.
static_assert(sizeof(off_t) == 8, "files need a 64-bit off_t");

namespace {

bool parentFolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(folderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void throwForErrno(int errno_value, const char* operation, const std::string& path) {
  const bool parent_exists = errno_value != ENOENT || parentFolderExists(path);
  const std::string reason = std::strerror(errno_value);
  throw DoorError(errorNumberForErrno(errno_value, parent_exists),
                  std::string(operation) + " " + path + ": " + reason, reason);
}

void throwWith(ErrorNumber number, const char* operation, const std::string& path,
               const std::string& reason) {
  throw DoorError(number, std::string(operation) + " " + path + ": " + reason, reason);
}

void throwNotARegularFile(const char* operation, const std::string& path, unsigned mode) {
  throwWith(ErrorNumber::PathFileAccessError, operation, path,
            std::string("not a regular file (") + fileKindName(mode) + ")");
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int Descriptor::closeChecked() { return ::close(release()) == 0 ? 0 : errno; }

int openOrThrow(const std::string& path, int flags, const char* operation) {
  const int fd = openRetrying(path, flags);
  if (fd < 0) {
    throwForErrno(errno, operation, path);
  }
  return fd;
}

int writeParts(int fd, ContentParts& parts) {
  std::string_view part;
  while (parts.next(part)) {
    if (const int error = writeAll(fd, part); error != 0) {
      return error;
    }
  }
  return 0;
}

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (written == 0) {
      return ENOSPC;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A name holding byte 0 would stop short at it: "LIST\0.tmp" would be
// the list itself. No file is named so.
void refuseByteZero(const char* operation, const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    throwWith(ErrorNumber::BadFileName, operation, path.substr(0, path.find('\0')),
              "the name holds byte 0");
  }
}

int openRetrying(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The system has no call that reads the umask without setting it; the door
// is one thread, so nothing can create a file in the moment between the two.
unsigned currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace mirvando
