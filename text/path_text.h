#ifndef MIRVANDO_TEXT_PATH_TEXT_H_
#define MIRVANDO_TEXT_PATH_TEXT_H_

// Paths as the settings give them, taken apart as text: nothing here looks
// at the file system.

#include <string>

namespace mirvando {

/// The folder a path names its file in: "." for a bare name, "/" for a file
/// at the root.
inline std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_PATH_TEXT_H_
