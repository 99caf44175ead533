#ifndef MIRVANDO_POSIX_POSIX_LINE_WATCHER_H_
#define MIRVANDO_POSIX_POSIX_LINE_WATCHER_H_

namespace mirvando {

/// Told of each descriptor the serial ports open for a modem line, so that
/// whatever else uses the same device (the sysop's terminal, when the
/// caller's line is the door's own terminal) can step aside before a byte
/// meant for the sysop reaches the caller.
class LineWatcher {
 public:
  virtual ~LineWatcher() = default;
  virtual void lineOpened(int fd) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_LINE_WATCHER_H_
