#ifndef MIRVANDO_PLATFORM_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_FILE_SYSTEM_H_

#include <string>
#include <string_view>

namespace mirvando {

/// Whole-file access to the door's folder. Every file the door touches is
/// small, so each one is read or written in one piece; a failure raises a
/// DoorError with the number of the cause (53 missing, 76 no such folder,
/// 75 access denied, 61 disk full, ...). Paths are used exactly as given,
/// relative ones against the current directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, bytes as stored.
  virtual std::string readFile(const std::string& path) = 0;

  /// Replaces the file's content with `content`, creating the file when it is
  /// missing. This is the one way a list file is written.
  virtual void replaceFile(const std::string& path, std::string_view content) = 0;

  /// Appends `content` to the file with a single write on a descriptor opened
  /// for appending (created when missing), so that entries of several
  /// processes never interleave.
  virtual void appendFile(const std::string& path, std::string_view content) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_FILE_SYSTEM_H_
