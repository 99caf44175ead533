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

/// The door's files: read, replaced whole, appended to. A failure raises
/// DoorError with the cause's number (53 missing, 76 no such folder, 75 denied
/// or not a file, 61 disk full, 64 byte 0 in the name) and the path.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The whole content of the file, bytes as stored; what is not a regular
  /// file is refused at once (75), never waited on.
  virtual std::string readFile(const std::string& path) = 0;

  /// The file open for reading a part at a time, refused as readFile
  /// refuses it: for a long file gone through once, such as a list shown.
  virtual std::unique_ptr<FileReader> openFile(const std::string& path) = 0;

  /// Replaces the content whole, making a missing file: a reader sees the old
  /// content or the new, never a part, and a failure leaves the old whole.
  void replaceFile(const std::string& path, std::string_view content);

  /// replaceFile() with the content taken a part at a time as it is written.
  virtual void replaceFileInParts(const std::string& path, ContentParts& parts) = 0;

  /// The file a replacement of `path` writes (where its links end), whose
  /// folder must take the temporary file. Here: the path as given.
  virtual std::string replacedFileFor(const std::string& path) { return path; }

  /// Why a replacement of `path` could take no temporary file (another
  /// user's in the way); empty when it can. Here: it always can.
  virtual std::string temporaryFileProblem(const std::string& path) {
    (void)path;
    return {};
  }

  /// Appends `content` in one write (the file made when missing), so that
  /// entries of several processes never interleave.
  virtual void appendFile(const std::string& path, std::string_view content) = 0;

  /// The stamp of the file `path` names (through links); nothing when none.
  virtual std::optional<FileStamp> stamp(const std::string& path) = 0;

  /// When the file `path` names (through links) last changed, on the local
  /// clock; nothing when there is no file.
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
