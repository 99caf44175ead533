#ifndef MIRVANDO_POSIX_POSIX_TEMPORARY_NAME_H_
#define MIRVANDO_POSIX_POSIX_TEMPORARY_NAME_H_

#include <string>

namespace mirvando {

/// Whether a failed open (`error`) of `path` met a regular file of another
/// user: one its run left, kept private (0600) while it was written.
bool isAnotherUsersFile(const std::string& path, int error);

/// Whether `path` is a regular file of this user's own (not a link).
bool isOwnRegularFile(const std::string& path);

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_TEMPORARY_NAME_H_
