#ifndef MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_
#define MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_

// Message-base files on Linux: one descriptor per open (close-on-exec,
// O_NONBLOCK so that a FIFO in a file's place is never waited on, then
// refused as not a regular file), pread/pwrite at offsets, fdatasync for the
// flush. The range lock is an open-file-description record lock
// (F_OFD_SETLK): on Linux it conflicts with the classic fcntl() record locks
// the tossers take (jamlib's F_SETLK on byte 0 of the .jhr), and unlike them
// it belongs to the one open file, so that a second open of the same file in
// this process, for reading while the lock is held, neither shares the lock
// nor drops it when closed. The wait polls with short pauses growing from 2
// ms to 20 ms and ends at the timeout or once a stop is requested.

#include <memory>
#include <string>

#include "platform/message_base_files.h"

namespace mirvando {

class PosixMessageBaseFiles : public MessageBaseFiles {
 public:
  std::unique_ptr<MessageBaseFile> open(const std::string& path, BaseFileAccess access) override;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_MESSAGE_BASE_FILES_H_
