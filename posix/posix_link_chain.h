#ifndef MIRVANDO_POSIX_POSIX_LINK_CHAIN_H_
#define MIRVANDO_POSIX_POSIX_LINK_CHAIN_H_

#include <string>

namespace mirvando {

/// The file a chain of symbolic links ends at, and how it stood (lstat()).
struct LinkChainEnd {
  std::string Path;
  bool Exists = false;  // false: a new file, or the one a dangling link names
  unsigned Mode = 0;    // st_mode, st_uid, st_gid where it exists
  unsigned Owner = 0;
  unsigned Group = 0;
};

/// What the symbolic link `link` says, as it is written; empty, with errno
/// set, when it cannot be read (no link says nothing).
std::string linkText(const std::string& link);

/// Follows the links that start at `path` by hand, as the kernel would (at
/// most 40, a relative target taken against its link's folder), so that a
/// replacement can write the file itself and leave the links as they were.
/// Raises as a replacement of `path` would (a loop: ELOOP).
LinkChainEnd followLinkChain(const std::string& path);

/// Where the chain that starts at `path` ends: the file a replacement of
/// `path` writes; a name holding byte 0 is refused (64).
std::string linkChainEnd(const std::string& path);

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LINK_CHAIN_H_
