/*
 * Keeps each file as one string in the owner's map, so what one open file writes another open of
 * the same path reads at once. Opening checks the planted refusal, then whether the path is there,
 * and gives out an object holding the owner, the path and a writable flag. Reads, writes and locks
 * all go back to the owner for the bytes, the counters, the log and the held ranges. The owner
 * must therefore outlive every file and lock it gave out.
 */
#include "test/fakes/fake_message_base_files.h"

#include <algorithm>

namespace mirvando::testing {
namespace {

std::string rangeText(std::uint64_t offset, std::uint64_t length) {
  return std::to_string(offset) + "+" + std::to_string(length);
}

// Ranges are half-open, so neighbours do not collide: 10+5 covers 10 to 14, and a lock at 15 is
// free of it (15 < 15 fails) while one at 14 is not.
bool overlaps(const FakeMessageBaseFiles::Range& a, std::uint64_t offset, std::uint64_t length) {
  return a.Offset < offset + length && offset < a.Offset + a.Length;
}

class FakeRangeLock : public FileRangeLock {
 public:
  FakeRangeLock(FakeMessageBaseFiles& owner, std::string path, std::uint64_t offset,
                std::uint64_t length)
      : owner_(owner), path_(std::move(path)), offset_(offset), length_(length) {
    owner_.held[path_].push_back({offset_, length_});
    owner_.log.push_back("lock " + path_ + " " + rangeText(offset_, length_));
  }
  // Finds its range by value. lockRange refuses overlaps, so an equal range of non-zero length can
  // only be this lock's own. If the test emptied `held` meanwhile, only the log line is left to
  // do.
  ~FakeRangeLock() override {
    auto& ranges = owner_.held[path_];
    const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const auto& range) {
      return range.Offset == offset_ && range.Length == length_;
    });
    if (found != ranges.end()) {
      ranges.erase(found);
    }
    owner_.log.push_back("unlock " + path_);
  }

 private:
  FakeMessageBaseFiles& owner_;
  std::string path_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

class FakeBaseFile : public MessageBaseFile {
 public:
  FakeBaseFile(FakeMessageBaseFiles& owner, std::string path, bool writable)
      : owner_(owner), path_(std::move(path)), writable_(writable) {}

  std::uint64_t size() override { return content().size(); }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    ++owner_.reads;
    owner_.longest_read = std::max(owner_.longest_read, length);
    const std::string& bytes = content();
    // substr throws for an offset past the end, so that case gives an empty string first. A read
    // across the end comes back short: 5 bytes asked at 8 of a 10-byte file give 2.
    if (offset >= bytes.size()) {
      return {};
    }
    return bytes.substr(static_cast<std::size_t>(offset), length);
  }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (!writable_) {
      throw DoorError(ErrorNumber::PathFileAccessError, "write " + path_ + ": opened for reading");
    }
    // Runs before the write gets its number and before the bytes are looked up, so what the hook
    // does to the file or to `fail_from_write` already counts for this write.
    if (owner_.before_write) {
      owner_.before_write(path_);
    }
    const int number = ++owner_.writes;
    const bool fails = owner_.fail_from_write && number >= *owner_.fail_from_write;
    // With `fail_from_write` 3 and `partial_bytes` 4, write 3 of 10 bytes stores 4 and throws;
    // write 4 stores none and throws. The log then shows the length stored, not the length asked
    // for.
    if (fails) {
      bytes = bytes.substr(0, number == *owner_.fail_from_write
                                  ? std::min(owner_.partial_bytes, bytes.size())
                                  : 0);
    }
    owner_.log.push_back("write " + path_ + " " + rangeText(offset, bytes.size()));
    std::string& stored = content();
    // replace needs its offset inside the string, so the file grows first, with zero bytes in any
    // gap: 4 bytes at 12 of a 10-byte file make it 16 long, with 10 and 11 zero.
    if (stored.size() < offset + bytes.size()) {
      stored.resize(static_cast<std::size_t>(offset + bytes.size()), '\0');
    }
    stored.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    if (fails) {
      throw DoorError(ErrorNumber::DiskFull, "write " + path_ + ": No space left on device",
                      "No space left on device");
    }
  }

  std::uint64_t append(std::string_view bytes) override {
    // The offset is fixed before `before_write` runs, so bytes the hook adds at the end are
    // overwritten by this append.
    const std::uint64_t offset = content().size();
    writeAt(offset, bytes);
    return offset;
  }

  void flush() override { owner_.log.push_back("flush " + path_); }

  std::unique_ptr<FileRangeLock> lockRange(std::uint64_t offset, std::uint64_t length,
                                           int timeout_ms) override {
    // A range held through this same open file refuses the lock too. A refused lock leaves no log
    // line, since only the lock object's constructor writes one.
    for (const auto* ranges : {&owner_.held_elsewhere[path_], &owner_.held[path_]}) {
      for (const auto& range : *ranges) {
        if (overlaps(range, offset, length)) {
          throw DoorError(ErrorNumber::PermissionDenied,
                          "lock " + path_ + ": held by another process for more than " +
                              std::to_string(timeout_ms) + " ms");
        }
      }
    }
    return std::make_unique<FakeRangeLock>(owner_, path_, offset, length);
  }

 private:
  std::string& content() {
    // A file the test removed meanwhile reads as empty, as an unlinked file
    // still open does not: good enough for the door, which never removes one.
    return owner_.files[path_];
  }

  FakeMessageBaseFiles& owner_;
  std::string path_;
  bool writable_;
};

}  // namespace

std::unique_ptr<MessageBaseFile> FakeMessageBaseFiles::open(const std::string& path,
                                                            BaseFileAccess access) {
  const char* mode = access == BaseFileAccess::Read        ? "read"
                     : access == BaseFileAccess::ReadWrite ? "write"
                                                           : "create";
  // Logged before the checks, so a refused open shows in the log as well.
  log.push_back("open " + path + " " + mode);
  if (auto failure = open_errors.find(path); failure != open_errors.end()) {
    throw DoorError(failure->second, std::string(mode) + " " + path + ": refused");
  }
  if (!exists(path)) {
    if (access != BaseFileAccess::ReadWriteCreate) {
      throw DoorError(ErrorNumber::FileNotFound,
                      std::string(mode) + " " + path + ": No such file or directory",
                      "No such file or directory");
    }
    // Indexing the map creates the empty file, so exists() is true from here on, even if nothing
    // is written.
    files[path];
  }
  return std::make_unique<FakeBaseFile>(*this, path, access != BaseFileAccess::Read);
}

}  // namespace mirvando::testing
