#include "posix/posix_link_chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_file_calls.h"
#include "posix/posix_file_system.h"

namespace mirvando {
namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

// The path a link names; a relative one is taken against the link's folder,
// as the kernel does when it follows the link.
std::string linkTarget(const std::string& link) {
  const std::string named = linkText(link);
  if (named.empty()) {
    throwForErrno(errno, "replace", link);
  }
  const std::string::size_type slash = link.rfind('/');
  if ((!named.empty() && named.front() == '/') || slash == std::string::npos) {
    return named;
  }
  return link.substr(0, slash + 1) + named;
}

}  // namespace

std::string linkText(const std::string& link) {
  std::string named(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), named.data(), named.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < named.size()) {
      named.resize(static_cast<std::size_t>(length));
      return named;
    }
    named.resize(named.size() * 2);
  }
}

LinkChainEnd followLinkChain(const std::string& path) {
  LinkChainEnd end;
  end.Path = path;
  struct stat info {};
  for (int hops = 0;; ++hops) {
    if (::lstat(end.Path.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        return end;  // a new file, or the one a dangling link names
      }
      throwForErrno(errno, "replace", end.Path);
    }
    if (!S_ISLNK(info.st_mode)) {
      end.Exists = true;
      end.Mode = info.st_mode;
      end.Owner = info.st_uid;
      end.Group = info.st_gid;
      return end;
    }
    if (hops == kMaxLinkHops) {
      throwForErrno(ELOOP, "replace", path);
    }
    end.Path = linkTarget(end.Path);
  }
}

std::string linkChainEnd(const std::string& path) {
  refuseByteZero("replace", path);
  return followLinkChain(path).Path;
}

std::string PosixFileSystem::replacedFileFor(const std::string& path) {
  return linkChainEnd(path);
}

}  // namespace mirvando
