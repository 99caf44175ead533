#ifndef MIRVANDO_PLATFORM_PLATFORM_H_
#define MIRVANDO_PLATFORM_PLATFORM_H_

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/list_lock.h"
#include "platform/local_terminal.h"
#include "platform/message_base_files.h"
#include "platform/process_environment.h"
#include "platform/serial_port.h"
#include "platform/speaker.h"
#include "platform/system_log.h"

namespace mirvando {

/// Everything the door needs from the operating system, passed to the run
/// by reference. The real objects come from posix/posix_platform.h, the
/// test doubles from test/fakes.
struct Platform {
  Environment& environment;
  ProcessSpawner& spawner;
  FileSystem& files;
  ListLocks& locks;
  Clock& clock;
  Speaker& speaker;
  LocalTerminal& terminal;
  SerialPorts& ports;
  SystemLog& log;
  MessageBaseFiles& bases;  // the network's message area
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_PLATFORM_H_
