#ifndef MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_
#define MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_

#include <memory>
#include <string>

#include "platform/message_base_files.h"

namespace mirvando {

/// Message-base files on Linux: a descriptor per open, pread/pwrite at
/// offsets, fdatasync. A FIFO in a file's place is refused, never waited on.
/// The range lock is an open-file-description record lock (F_OFD_SETLK),
/// which conflicts with the tossers' fcntl() locks but belongs to the one
/// open file; its wait is waitForLock (posix_lock_wait.h).
class PosixMessageBaseFiles : public MessageBaseFiles {
 public:
  std::unique_ptr<MessageBaseFile> open(const std::string& path, BaseFileAccess access) override;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_
