#include "posix/posix_set_up_probe.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "posix/posix_serial_ports.h"
#include "posix/posix_system_log.h"

namespace mirvando {
namespace {

bool allowed(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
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
      std::error_code ignored;
      state.DanglingLinkTarget = std::filesystem::read_symlink(path, ignored).string();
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

std::string PosixSetUpProbe::fullPath(const std::string& path) const {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    return path;
  }
  const std::filesystem::path full = std::filesystem::weakly_canonical(absolute, error);
  std::string text = (error ? absolute.lexically_normal() : full).string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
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
  int fd;
  do {
    fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::strerror(errno);
  }
  ::close(fd);
  return {};
}

}  // namespace mirvando
