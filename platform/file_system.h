#ifndef MIRVANDO_PLATFORM_FILE_SYSTEM_H_
#define MIRVANDO_PLATFORM_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvando {

/// The content of a file handed over a part at a time, so that a long file
/// need never be held whole: `next` sets `part` to the next part and returns
/// true, or returns false once there is none left.
class ContentParts {
 public:
  virtual ~ContentParts() = default;
  virtual bool next(std::string_view& part) = 0;
};

/// A file open for reading, read a part at a time. It reads the file it
/// opened to its end even when another process replaces the path meanwhile.
class FileReader {
 public:
  virtual ~FileReader() = default;
  /// Sets `part` to the next part of the file and returns true, or returns
  /// false at its end. A part stays valid until the next call. Raises
  /// DoorError when the reading fails.
  virtual bool nextPart(std::string_view& part) = 0;
};

/// Which file a path names and how it stood: the same stamp twice means
/// nobody has replaced or changed the file in between.
struct FileStamp {
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  long long Size = 0;
  long long ModifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

/// A moment on the local clock, with the clock's offset from UTC then.
struct LocalMoment {
  int Year = 1970;
  int Month = 1;   // 1 to 12
  int Day = 1;     // 1 to 31
  int Hour = 0;    // 0 to 23
  int Minute = 0;  // 0 to 59
  int Second = 0;  // 0 to 60
  int UtcOffsetMinutes = 0;  // east of UTC positive: +60 for 21:05 at 20:05 UTC
  bool operator==(const LocalMoment&) const = default;
};

/// The door's files: read whole or a part at a time, replaced whole (from
/// content handed over in parts), appended to. A failure raises a DoorError
/// with the number of the cause (53 missing, 76 no such folder, 75 access
/// denied or not a file, 61 disk full, 64 a name holding byte 0, ...) and a
/// detail text that names the path. Paths are used exactly as given,
/// relative ones against the current directory. The locks that let nodes
/// take turns on a list are ListLocks (platform/list_lock.h).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, bytes as stored. A path that is not a
  /// regular file (a FIFO, a device, a folder, a socket) is refused at once
  /// with 75, never waited on.
  virtual std::string readFile(const std::string& path) = 0;

  /// Opens the file for reading a part at a time, refused as readFile refuses
  /// it; for a long file that is gone through once, such as a list shown.
  virtual std::unique_ptr<FileReader> openFile(const std::string& path) = 0;

  /// Replaces the file's content with `content`, creating the file when it is
  /// missing. This is the one way a list file is written: a reader sees the
  /// old content or the new, never a part, and a failure leaves the old
  /// content whole. A symbolic link keeps pointing where it did; a character
  /// device (/dev/null) is written in place; a FIFO without a reader is a
  /// failure (57), never waited on, and so is one whose reader stops taking
  /// the content.
  void replaceFile(const std::string& path, std::string_view content);

  /// The same, with the content taken a part at a time as it is written:
  /// what other processes see is still the old content or the whole new one.
  virtual void replaceFileInParts(const std::string& path, ContentParts& parts) = 0;

  /// The file a replacement of `path` writes: the one its chain of symbolic
  /// links ends at, whose folder gets the temporary file and so must be
  /// writable. Here: the path as given; the Linux file system follows the
  /// links.
  virtual std::string replacedFileFor(const std::string& path) { return path; }

  /// Why a replacement of `path` could take no temporary file to write (one
  /// another user left that this user may not use, nor the name beside it);
  /// empty when it can. Here: it always can.
  virtual std::string temporaryFileProblem(const std::string& path) {
    (void)path;
    return {};
  }

  /// Appends `content` to the file with a single write on a descriptor opened
  /// for appending (created when missing), so that entries of several
  /// processes never interleave.
  virtual void appendFile(const std::string& path, std::string_view content) = 0;

  /// The stamp of the file `path` names (through links), or nothing when
  /// there is none.
  virtual std::optional<FileStamp> stamp(const std::string& path) = 0;

  /// When the file `path` names (through links) was last changed, on the
  /// local clock; nothing when there is no file.
  virtual std::optional<LocalMoment> modifiedAt(const std::string& path) = 0;
};

/// Content that is one text, handed over as one part.
class WholeContent : public ContentParts {
 public:
  explicit WholeContent(std::string_view content) : content_(content) {}
  bool next(std::string_view& part) override {
    if (given_) {
      return false;
    }
    given_ = true;
    part = content_;
    return true;
  }

 private:
  std::string_view content_;
  bool given_ = false;
};

inline void FileSystem::replaceFile(const std::string& path, std::string_view content) {
  WholeContent whole(content);
  replaceFileInParts(path, whole);
}



}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_FILE_SYSTEM_H_
