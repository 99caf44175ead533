#ifndef MIRVANDO_POSIX_POSIX_FILE_KIND_H_
#define MIRVANDO_POSIX_POSIX_FILE_KIND_H_

// The kind of a file as the door's messages name it ("a folder", "a FIFO").
// Only posix/'s own .cc files include this header.

#include <sys/stat.h>

namespace mirvando {

/// The kind of file that `mode` (st_mode) says, with its article.
inline const char* fileKindName(mode_t mode) {
  if (S_ISREG(mode)) {
    return "a regular file";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  if (S_ISLNK(mode)) {
    return "a symbolic link";
  }
  return "of an unknown kind";
}

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_FILE_KIND_H_
