#ifndef MIRVANDO_POSIX_POSIX_FIFO_AND_DEVICE_WRITES_H_
#define MIRVANDO_POSIX_POSIX_FIFO_AND_DEVICE_WRITES_H_

#include <string>

#include "platform/file_system.h"

namespace mirvando {

/// Writes a character device (/dev/null) as it stands: there is nothing to
/// rename over it. Raises as the replacement of `path`.
void writeDeviceInPlace(const std::string& path, ContentParts& parts);

/// Writes a FIFO opened without waiting: one with no reader fails at once
/// (57), and so does one whose reader takes nothing for `stall_ms`.
void writeFifo(const std::string& path, ContentParts& parts, int stall_ms);

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_FIFO_AND_DEVICE_WRITES_H_
