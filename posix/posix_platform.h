#ifndef MIRVANDO_POSIX_POSIX_PLATFORM_H_
#define MIRVANDO_POSIX_POSIX_PLATFORM_H_

// The real platform: one of each Linux object, built in dependency order
// (the system log first, which the others tell; the serial ports know the
// local terminal, so that a modem device that is the sysop's own terminal
// takes it over). The variables of whole seconds are read here, once: the
// idle timeout for the serial ports, the lock timeout for every wait on the
// list's files; one that is not a whole number is noted in the system log.
// Building it never fails: a missing /dev/tty means no local screen, a
// missing speaker silence.

#include "platform/platform.h"
#include "posix/posix_clock.h"
#include "posix/posix_environment.h"
#include "posix/posix_file_system.h"
#include "posix/posix_list_locks.h"
#include "posix/posix_local_terminal.h"
#include "posix/posix_message_base_files.h"
#include "posix/posix_serial_ports.h"
#include "posix/posix_speaker.h"
#include "posix/posix_system_log.h"

namespace mirvando {

class PosixPlatform {
 public:
  /// `inherited`: the descriptors the door was started with, noted before
  /// it opened any of its own.
  explicit PosixPlatform(InheritedDescriptors inherited);
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform& platform() { return platform_; }
  PosixLocalTerminal& localTerminal() { return terminal_; }

 private:
  PosixEnvironment environment_;
  PosixSpawner spawner_;
  PosixSystemLog log_;
  PosixFileSystem files_;
  PosixListLocks locks_;
  PosixClock clock_;
  PosixSpeaker speaker_;
  PosixLocalTerminal terminal_;
  PosixSerialPorts ports_;
  PosixMessageBaseFiles bases_;
  Platform platform_;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_PLATFORM_H_
