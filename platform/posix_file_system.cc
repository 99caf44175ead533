#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors/door_error.h"

namespace mirvando {
namespace {

bool parentFolderExists(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  std::string parent;
  if (slash == std::string::npos) {
    parent = ".";
  } else if (slash == 0) {
    parent = "/";
  } else {
    parent = path.substr(0, slash);
  }
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void throwForErrno(int errno_value, const char* operation, const std::string& path) {
  const bool parent_exists = errno_value != ENOENT || parentFolderExists(path);
  throw DoorError(errorNumberForErrno(errno_value, parent_exists),
                  std::string(operation) + " " + path + ": " + std::strerror(errno_value));
}

// Closes on every path out of the operation; a failing close of a file that
// was written is reported by closeChecked() instead.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }

  // Some file systems (NFS, quota) report a failed write only at close.
  int closeChecked() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int openOrThrow(const std::string& path, int flags, const char* operation) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throwForErrno(errno, operation, path);
  }
  return fd;
}

// The whole content reaches the file, through short writes and signals.
void writeAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwForErrno(errno, "write", path);
    }
    if (written == 0) {
      throw DoorError(ErrorNumber::DiskFull, "write " + path + ": nothing written");
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Writes the file in place. Kept as the one place that writes a whole file,
// so that writing a temporary file and renaming it over the old one later
// changes this function alone.
void writeWholeFile(const std::string& path, std::string_view content) {
  Descriptor file(openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC, "replace"));
  writeAll(file.get(), content, path);
  if (const int close_error = file.closeChecked(); close_error != 0) {
    throwForErrno(close_error, "close", path);
  }
}

}  // namespace

std::string PosixFileSystem::readFile(const std::string& path) {
  Descriptor file(openOrThrow(path, O_RDONLY, "read"));
  std::string content;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwForErrno(errno, "read", path);
    }
    if (got == 0) {
      return content;
    }
    content.append(chunk, static_cast<std::size_t>(got));
  }
}

void PosixFileSystem::replaceFile(const std::string& path, std::string_view content) {
  writeWholeFile(path, content);
}

void PosixFileSystem::appendFile(const std::string& path, std::string_view content) {
  Descriptor file(openOrThrow(path, O_WRONLY | O_CREAT | O_APPEND, "append"));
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
