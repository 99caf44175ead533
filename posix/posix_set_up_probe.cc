#include "posix/posix_set_up_probe.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "posix/posix_file_calls.h"
#include "posix/posix_link_chain.h"
#include "posix/posix_serial_ports.h"
#include "posix/posix_system_log.h"

namespace mirvando {
namespace {

bool allowed(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The names between the slashes of a path; a slash at its end gives an
// empty last name, as a folder named with its slash.
std::vector<std::string_view> pathNames(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = path.find_first_not_of('/');
  while (start != std::string_view::npos) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    names.push_back(path.substr(start, end - start));
    start = path.find_first_not_of('/', end);
    if (start == std::string_view::npos && end < path.size()) {
      names.push_back({});
    }
  }
  return names;
}

// An absolute path without "." and "..", repeated or trailing slashes, by its
// text alone (".." at the root stays at the root).
std::string lexicallyNormal(std::string_view absolute) {
  std::vector<std::string_view> kept;
  for (const std::string_view name : pathNames(absolute)) {
    if (name == "..") {
      if (!kept.empty()) {
        kept.pop_back();
      }
    } else if (!name.empty() && name != ".") {
      kept.push_back(name);
    }
  }
  std::string normal;
  for (const std::string_view name : kept) {
    normal.append("/").append(name);
  }
  return normal.empty() ? std::string("/") : normal;
}

// The path with every link and dot of its longest part that exists resolved
// (realpath), the names after it added as they are and the whole made normal
// by its text; nothing when the existing part cannot be resolved.
std::optional<std::string> resolvedAsFarAsItExists(const std::string& absolute) {
  const std::vector<std::string_view> names = pathNames(absolute);
  std::string existing = "/";
  std::size_t next = 0;
  for (; next < names.size(); ++next) {
    std::string longer = existing;
    if (longer.back() != '/') {
      longer += '/';
    }
    longer.append(names[next]);
    struct stat info {};
    if (::stat(longer.c_str(), &info) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        return std::nullopt;
      }
      break;
    }
    existing = std::move(longer);
  }
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(existing.c_str(), nullptr),
                                                    &std::free);
  if (!real) {
    return std::nullopt;
  }
  std::string full = real.get();
  for (; next < names.size(); ++next) {
    full.append("/").append(names[next]);
  }
  return lexicallyNormal(full);
}

}  // namespace

PathState PosixSetUpProbe::pathState(const std::string& path) const {
  PathState state;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    state.Kind = error == ENOENT || error == ENOTDIR ? PathKind::Missing
                                                     : PathKind::Other;
    if (error != ENOENT) {
      state.Problem = std::strerror(error);
    }
    struct stat link {};
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      state.DanglingLinkTarget = linkText(path);
    }
    return state;
  }
  if (S_ISDIR(info.st_mode)) {
    state.Kind = PathKind::Folder;
    state.Readable = allowed(path, R_OK | X_OK);
    state.Writable = allowed(path, W_OK | X_OK);
    return state;
  }
  if (S_ISREG(info.st_mode)) {
    state.Kind = PathKind::File;
  } else if (S_ISCHR(info.st_mode)) {
    state.Kind = PathKind::Device;
  } else {
    state.Kind = PathKind::Other;
  }
  state.Readable = allowed(path, R_OK);
  state.Writable = allowed(path, W_OK);
  return state;
}

std::string PosixSetUpProbe::defaultModemDevice(int port_number,
                                                std::uint16_t control_address) const {
  return mirvando::defaultModemDevice(port_number, control_address);
}

std::string PosixSetUpProbe::currentFolder() const {
  std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? std::string(folder.get()) : std::string(".");
}

// The path from the root, links and dots resolved as far as it exists, with
// no slash at its end (the root alone is "/"); as given when the current
// folder cannot be known (or the path is empty).
std::string PosixSetUpProbe::fullPath(const std::string& path) const {
  if (path.empty()) {
    return path;
  }
  std::string absolute = path;
  if (path.front() != '/') {
    std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) {
      return path;
    }
    absolute = std::string(folder.get()) + "/" + path;
  }
  return resolvedAsFarAsItExists(absolute).value_or(lexicallyNormal(absolute));
}

bool PosixSetUpProbe::hasSystemLog() const { return systemLogListening(log_socket_); }

CheckingUser PosixSetUpProbe::checkingUser() const {
  CheckingUser user;
  const uid_t id = ::geteuid();
  user.Id = static_cast<long>(id);
  user.Root = id == 0;
  const passwd* entry = ::getpwuid(id);
  user.Name = entry != nullptr && entry->pw_name != nullptr ? std::string(entry->pw_name)
                                                            : std::to_string(user.Id);
  return user;
}

std::string PosixSetUpProbe::terminalOpenProblem(const std::string& device) const {
  const int fd = openRetrying(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return std::strerror(errno);
  }
  ::close(fd);
  return {};
}

}  // namespace mirvando
