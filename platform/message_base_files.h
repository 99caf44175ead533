#ifndef MIRVANDO_PLATFORM_MESSAGE_BASE_FILES_H_
#define MIRVANDO_PLATFORM_MESSAGE_BASE_FILES_H_

// The files of a message base that the board's other programs (the tosser,
// the mail reader, the news server) share with the door: read and written in
// place at offsets, grown at their end, and guarded by a lock on a range of
// bytes of one of them, the lock those programs take themselves. Unlike the
// list files, nothing here is replaced whole: the other programs keep the
// files open and expect them to stay the same files.
//
// Everything read through this interface is untrusted: sizes, offsets and
// lengths found in the content are the caller's to check before asking for
// the bytes they name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mirvando {

/// A lock taken with MessageBaseFile::lockRange; destroying it releases it.
class FileRangeLock {
 public:
  virtual ~FileRangeLock() = default;
};

/// One file of a message base, open for reading (and writing, when opened
/// so). Every failure raises DoorError with the number of the cause (61 disk
/// full, 75 access denied, 57 an input/output failure, ...) and a detail that
/// names the path.
class MessageBaseFile {
 public:
  virtual ~MessageBaseFile() = default;

  /// The file's size in bytes now (another process may be growing it).
  virtual std::uint64_t size() = 0;

  /// Up to `length` bytes from `offset`: fewer where the file ends sooner,
  /// none from an offset at or past its end. Never more than `length` bytes
  /// are held, so the caller bounds the memory a read takes.
  virtual std::string readAt(std::uint64_t offset, std::size_t length) = 0;

  /// Writes `bytes` at `offset`, over what is there and past the end. A
  /// failure part way (61 disk full) may leave a part of `bytes` written.
  virtual void writeAt(std::uint64_t offset, std::string_view bytes) = 0;

  /// Writes `bytes` at the file's end and returns the offset they start at.
  /// Only a writer holding the base's lock may rely on that offset staying
  /// theirs.
  virtual std::uint64_t append(std::string_view bytes) = 0;

  /// Waits until what was written is on the disk.
  virtual void flush() = 0;

  /// Takes a write lock on the `length` bytes from `offset` (they need not
  /// exist yet), the record lock other programs on the same machine take with
  /// fcntl(), waiting up to `timeout_ms` for another holder to let go (0: no
  /// end; a stop request cuts the wait to a second at most). Past the wait,
  /// raises 70 (the sharing failure) with the path in the detail. The
  /// lock belongs to this open file: another lock on the same range, by
  /// another process or through another MessageBaseFile of this one, waits
  /// for it, and closing other opens of the file keeps it. It ends with the
  /// returned object, with this file, or with the process.
  virtual std::unique_ptr<FileRangeLock> lockRange(std::uint64_t offset, std::uint64_t length,
                                                   int timeout_ms) = 0;
};

enum class BaseFileAccess {
  Read,             // reading only; a missing file is 53
  ReadWrite,        // reading and writing; a missing file is 53
  ReadWriteCreate,  // reading and writing, made empty when missing (never emptied when there)
};

/// Opens the files of message bases. Paths are used exactly as given,
/// relative ones against the current directory; symbolic links are followed,
/// as the other programs follow them.
class MessageBaseFiles {
 public:
  virtual ~MessageBaseFiles() = default;

  /// Opens `path`. Refuses at once, never waiting on it, a path that is not
  /// a regular file (75: a folder, a FIFO, a device), and a path holding byte
  /// 0 (64); a missing file is 53 unless `access` makes it, a missing folder
  /// 76 (folders are never made). A made file gets the modes 0666 less the
  /// umask, as the other programs make theirs.
  virtual std::unique_ptr<MessageBaseFile> open(const std::string& path,
                                                BaseFileAccess access) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_MESSAGE_BASE_FILES_H_
