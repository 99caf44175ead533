// The least a crash-safe rewrite of the list files costs: for each file
// named, read it whole, write it to NAME.tmp beside it, flush that to disk,
// rename it over NAME and flush the folder, so that a crash leaves the old
// file or the new one, never half of one. The door does the same for its two
// list files on every call, and some work besides.
//
//   durable_copy FILE...

#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "durable_copy: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string folderOf(const std::string& path) {
  std::string copy = path;
  return dirname(copy.data());
}

void rewrite(const std::string& path) {
  const int in = ::open(path.c_str(), O_RDONLY);
  struct stat info {};
  if (in < 0 || ::fstat(in, &info) != 0) {
    fail("read", path);
  }
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(in, content.data() + got, content.size() - got);
    if (n <= 0) {
      fail("read", path);
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(in);

  const std::string temporary = path + ".tmp";
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, info.st_mode & 07777);
  if (out < 0) {
    fail("create", temporary);
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(out, content.data() + written, content.size() - written);
    if (n <= 0) {
      fail("write", temporary);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(out) != 0 || ::close(out) != 0) {
    fail("flush", temporary);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    fail("rename", temporary);
  }
  const std::string folder = folderOf(path);
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0 || ::fsync(directory) != 0) {
    fail("flush", folder);
  }
  ::close(directory);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: durable_copy FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    rewrite(argv[i]);
  }
  return 0;
}
