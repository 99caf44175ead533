#include "posix/posix_temporary_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/door_error.h"
#include "posix/posix_file_calls.h"
#include "posix/posix_file_kind.h"
#include "posix/posix_file_system.h"
#include "posix/posix_link_chain.h"
#include "text/path_text.h"
#include "text/visible_text.h"

namespace mirvando {

bool isAnotherUsersFile(const std::string& path, int error) {
  struct stat info {};
  return (error == EACCES || error == EPERM) && ::lstat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode) && info.st_uid != ::geteuid();
}

bool isOwnRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

namespace {

// Whether this user may remove `info`'s file from the folder `folder`: write
// and search in it, and in a sticky folder the file or the folder its own
// (root may always).
bool mayRemove(const std::string& folder, const struct stat& info) {
  struct stat folder_info {};
  if (::stat(folder.c_str(), &folder_info) != 0 ||
      ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return false;
  }
  const uid_t self = ::geteuid();
  return (folder_info.st_mode & S_ISVTX) == 0 || self == 0 || folder_info.st_uid == self ||
         info.st_uid == self;
}

// Why a replacement could not write under the temporary name `path`, as
// TemporaryFile takes it; empty when it could. `next` is set when another
// name may serve in its place.
std::string temporaryNameProblem(const std::string& path, bool& next) {
  struct stat info {};
  next = false;
  if (::lstat(path.c_str(), &info) != 0) {
    return {};  // made by the run, where the folder lets it (told of apart)
  }
  if (!S_ISREG(info.st_mode)) {
    return quoted(path) + " is not a regular file (" + fileKindName(info.st_mode) + ")";
  }
  if (info.st_uid == ::geteuid()) {
    return {};
  }
  const std::string owner = quoted(path) + " is user " + std::to_string(info.st_uid) + "'s";
  next = true;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return owner + ", which this user may not open";
  }
  if (!mayRemove(folderOf(path), info)) {
    return owner + ", which this user may not remove";
  }
  next = false;
  return {};
}

}  // namespace

std::string PosixFileSystem::temporaryFileProblem(const std::string& path) {
  std::string target;
  try {
    target = linkChainEnd(path);
  } catch (const DoorError&) {
    return {};  // the path itself fails, and is told of where it is looked at
  }
  const std::string own = ownTemporaryPathFor(target, ::geteuid());
  if (isOwnRegularFile(own)) {
    return {};
  }
  bool next = false;
  const std::string shared_problem = temporaryNameProblem(temporaryPathFor(target), next);
  if (shared_problem.empty() || !next) {
    return shared_problem;
  }
  const std::string own_problem = temporaryNameProblem(own, next);
  return own_problem.empty() ? std::string() : shared_problem + ", and " + own_problem;
}

}  // namespace mirvando
