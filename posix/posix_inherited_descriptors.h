#ifndef MIRVANDO_POSIX_POSIX_INHERITED_DESCRIPTORS_H_
#define MIRVANDO_POSIX_POSIX_INHERITED_DESCRIPTORS_H_

// The descriptors the door was started with, noted before it opens any of
// its own. A COM variable or a DOOR32.SYS names the caller's line by number;
// by the time the line opens, a number the BBS never passed may be one of
// the door's own (the pipe of the stop requests takes the lowest free ones),
// and the list would be sent into it. So the line is checked against what
// was open at the start: a socket or a terminal, open for reading and
// writing; for the telnet protocol a socket.

#include <map>
#include <string>
#include <utility>

namespace mirvando {

/// What a line needs of the descriptor it is handed.
enum class LineNeed {
  Open,              // standard input and output: only that they were open
  SocketOrTerminal,  // "fd:N"
  Socket,            // "telnet:N"
};

/// What an inherited descriptor is.
enum class DescriptorKind { Socket, Terminal, Other };

/// One descriptor as it was found.
struct InheritedDescriptor {
  DescriptorKind Kind = DescriptorKind::Other;
  std::string What;    // "a socket", "a regular file", "a FIFO", ...
  std::string Access;  // "open for reading only", ...; empty for reading and writing
};

class InheritedDescriptors {
 public:
  /// Every descriptor open in the process now (from /proc/self/fd, or where
  /// that cannot be read, each number below the descriptor limit).
  static InheritedDescriptors noteOpenNow();

  /// Why descriptor `fd` cannot be a caller's line that needs `need`, for
  /// the system log; empty when it can.
  std::string refusal(int fd, LineNeed need) const;

  /// Notes one descriptor as found.
  void add(int fd, InheritedDescriptor descriptor) { found_[fd] = std::move(descriptor); }

 private:
  std::map<int, InheritedDescriptor> found_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_INHERITED_DESCRIPTORS_H_
