#ifndef MIRVANDO_PLATFORM_SET_UP_PROBE_H_
#define MIRVANDO_PLATFORM_SET_UP_PROBE_H_

// What the sysop's check of a door folder asks of the system: what a path
// is and whether this user may read and write it, its full path, which device
// a modem port falls back on, whether there is a system log, where the check
// runs and as which user, and whether a terminal opens. Looking only:
// nothing here creates, writes, locks or changes a file (a terminal is
// opened as the sysop's screen would be, and closed at once).

#include <cstdint>
#include <string>

namespace mirvando {

/// What a path is, links followed.
enum class PathKind {
  Missing,  // the path, or a folder on the way to it, does not exist
  File,     // a regular file
  Folder,
  Device,   // a character device (a tty, /dev/null)
  Other,    // a FIFO, a socket, a block device, or a path that cannot be looked at
};

/// A path as the system sees it, links followed.
struct PathState {
  PathKind Kind = PathKind::Missing;
  /// For a file or device: it can be opened for reading or writing. For a
  /// folder: its names can be read, or files can be made and replaced in it.
  bool Readable = false;
  bool Writable = false;
  /// What the system said when the path could not be looked at ("Permission
  /// denied"), or why it counts as missing ("Not a directory").
  std::string Problem;
  /// For a missing path that is a symbolic link: where it leads (nowhere).
  std::string DanglingLinkTarget;
};

/// The user a check runs as, whose permissions it tells.
struct CheckingUser {
  std::string Name;  // "bbs", or the number when the user has no name
  long Id = 0;
  bool Root = false;  // root passes every permission check
};

class SetUpProbe {
 public:
  virtual ~SetUpProbe() = default;

  virtual PathState pathState(const std::string& path) const = 0;

  /// The device port 1 to 4 opens when no MIRVANDO_COMn names one;
  /// `control_address` is the port's modem control register address (it
  /// picks the device of COM3 and COM4).
  virtual std::string defaultModemDevice(int port_number,
                                         std::uint16_t control_address) const = 0;

  /// The folder the door runs in, for the sysop to see.
  virtual std::string currentFolder() const = 0;

  /// `path` as an absolute path without "." or "..", its symbolic links
  /// followed as far as it exists: for a list file, its folder is the one
  /// the file is replaced in.
  virtual std::string fullPath(const std::string& path) const = 0;

  /// Whether the system log takes the door's messages; without it they go to
  /// kMessageLogFileName in the door's folder (platform/system_log.h).
  virtual bool hasSystemLog() const = 0;

  /// The user the check runs as.
  virtual CheckingUser checkingUser() const = 0;

  /// Why the terminal `device` does not open for reading and writing as the
  /// sysop's screen opens it ("No such device or address": /dev/tty without
  /// a controlling terminal); empty when it opens.
  virtual std::string terminalOpenProblem(const std::string& device) const = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_SET_UP_PROBE_H_
