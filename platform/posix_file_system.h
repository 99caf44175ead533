#ifndef MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_

// Whole-file access on Linux. Each operation opens, transfers everything and
// closes; a failure raises DoorError with the number errno stands for (a
// missing file is 53 when its folder exists and 76 when it does not).
// Appending is one write() on a descriptor opened with O_APPEND, which the
// kernel keeps in one piece against the appends of other processes.

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mirvando {

class PosixFileSystem : public FileSystem {
 public:
  std::string readFile(const std::string& path) override;
  void replaceFile(const std::string& path, std::string_view content) override;
  void appendFile(const std::string& path, std::string_view content) override;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_POSIX_FILE_SYSTEM_H_
