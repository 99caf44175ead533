#ifndef MIRVANDO_PLATFORM_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_FILE_SYSTEM_H_

#include <string>
#include <string_view>

namespace mirvando {

/// Whole-file access to the door's folder. Every file the door touches is
/// small, so each one is read or written in one piece; a failure raises a
/// DoorError with the number of the cause (53 missing, 76 no such folder,
/// 75 access denied or not a file, 61 disk full, ...) and a detail text that
/// names the path. Paths are used exactly as given, relative ones against the
/// current directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, bytes as stored. A path that is not a
  /// regular file (a FIFO, a device, a folder, a socket) is refused at once
  /// with 75, never waited on.
  virtual std::string readFile(const std::string& path) = 0;

  /// Replaces the file's content with `content`, creating the file when it is
  /// missing. This is the one way a list file is written: a reader sees the
  /// old content or the new, never a part, and a failure leaves the old
  /// content whole. A symbolic link keeps pointing where it did; a character
  /// device (/dev/null) is written in place; a FIFO without a reader is a
  /// failure (57), never waited on, and so is one whose reader stops taking
  /// the content.
  virtual void replaceFile(const std::string& path, std::string_view content) = 0;

  /// Appends `content` to the file with a single write on a descriptor opened
  /// for appending (created when missing), so that entries of several
  /// processes never interleave.
  virtual void appendFile(const std::string& path, std::string_view content) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_FILE_SYSTEM_H_
