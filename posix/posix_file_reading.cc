#include "posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "posix/posix_clock.h"
#include "posix/posix_file_calls.h"

namespace mirvando {
namespace {

// A regular file opened for reading. Looked at before it is opened: opening
// a device can have effects of its own (a serial port raises its lines) and
// a FIFO's open can wait.
Descriptor openRegularFile(const std::string& path, struct stat& info) {
  refuseByteZero("read", path);
  if (::stat(path.c_str(), &info) != 0) {
    throwForErrno(errno, "read", path);
  }
  if (!S_ISREG(info.st_mode)) {
    throwNotARegularFile("read", path, info.st_mode);
  }
  Descriptor file(openOrThrow(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, "read"));
  if (::fstat(file.get(), &info) != 0) {
    throwForErrno(errno, "read", path);
  }
  if (!S_ISREG(info.st_mode)) {  // swapped for another kind since the stat
    throwNotARegularFile("read", path, info.st_mode);
  }
  return file;
}

// Reads a part at a time into a buffer of its own, as large as the file was
// when opened (and a byte, to see the end in the same read), at most 64 KiB:
// a settings file of a few lines takes no more, and the buffer is never
// filled with zeros first.
class PosixFileReader : public FileReader {
 public:
  PosixFileReader(Descriptor file, std::string path, off_t size)
      : file_(std::move(file)),
        path_(std::move(path)),
        size_(size >= 0 && static_cast<std::size_t>(size) < kPartBytes
                  ? std::max<std::size_t>(static_cast<std::size_t>(size) + 1, kLeastBytes)
                  : kPartBytes),
        buffer_(new char[size_]) {}

  bool nextPart(std::string_view& part) override {
    for (;;) {
      const ssize_t got = ::read(file_.get(), buffer_.get(), size_);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        throwForErrno(errno, "read", path_);
      }
      part = std::string_view(buffer_.get(), static_cast<std::size_t>(got));
      return got > 0;
    }
  }

 private:
  static constexpr std::size_t kPartBytes = 64 * 1024;
  static constexpr std::size_t kLeastBytes = 4096;

  Descriptor file_;
  std::string path_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

std::unique_ptr<FileReader> PosixFileSystem::openFile(const std::string& path) {
  struct stat info {};
  Descriptor file = openRegularFile(path, info);
  return std::make_unique<PosixFileReader>(std::move(file), path, info.st_size);
}

std::string PosixFileSystem::readFile(const std::string& path) {
  struct stat info {};
  Descriptor file = openRegularFile(path, info);
  // One byte more than the size, so the read that brings the content also
  // shows, by coming up short, that the end is reached; files that tell no
  // size (those of /proc) start with a page and grow.
  std::string content;
  std::size_t length = 0;
  try {
    content.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
    for (;;) {
      if (length == content.size()) {
        content.resize(content.size() * 2);
      }
      const ssize_t got = ::read(file.get(), content.data() + length, content.size() - length);
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        throwForErrno(errno, "read", path);
      }
      if (got == 0) {
        break;
      }
      length += static_cast<std::size_t>(got);
    }
  } catch (const std::bad_alloc&) {
    throwWith(ErrorNumber::OutOfMemory, "read", path, "too large to hold");
  } catch (const std::length_error&) {
    throwWith(ErrorNumber::OutOfMemory, "read", path, "too large to hold");
  }
  content.resize(length);
  return content;
}

std::optional<FileStamp> PosixFileSystem::stamp(const std::string& path) {
  struct stat info {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.Device = static_cast<unsigned long long>(info.st_dev);
  stamp.Inode = static_cast<unsigned long long>(info.st_ino);
  stamp.Size = static_cast<long long>(info.st_size);
  stamp.ModifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<long long>(info.st_mtim.tv_nsec);
  return stamp;
}

std::optional<LocalMoment> PosixFileSystem::modifiedAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // The local time zone as TZ or /etc/localtime gives it, as date(1) shows it.
  ::tzset();
  return localMomentAt(info.st_mtim.tv_sec);
}

}  // namespace mirvando
