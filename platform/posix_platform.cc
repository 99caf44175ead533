/*
 * Wires the services into platform_, passing environment_ to terminal_ and both to ports_.
 */
#include "platform/posix_platform.h"

namespace mirvando {

PosixPlatform::PosixPlatform()
    : terminal_(environment_),
      ports_(environment_, terminal_),
      platform_{environment_, spawner_, files_, clock_, speaker_, terminal_, ports_, log_} {}

}  // namespace mirvando
