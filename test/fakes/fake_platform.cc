/*
 * Gives the door in-memory files, list locks, environment, child programs, terminal, modem line
 * and serial ports. A test plants content, keys and failures beforehand and reads the recorded
 * calls afterwards. File reads and writes, lock requests, program runs and port opens are recorded
 * before a planted failure is thrown, so a refused attempt can still be seen. Some fakes also
 * check the order of calls and fail the test themselves: a lock asked for against the run's own
 * hold, a modem read with bytes not flushed, or a local wait begun while the caller's bytes are
 * unsent.
 */
#include "test/fakes/fake_platform.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace mirvando::testing {

// Lines count from 1. A number not in the map becomes an empty line, and one above `count` is left
// out: {2: "x"} with a count of 3 gives an empty line, x, and another empty line.
std::string numberedLines(const std::map<int, std::string>& lines, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto line = lines.find(n);
    text += (line == lines.end() ? std::string() : line->second) + "\r\n";
  }
  return text;
}
namespace {

// What the system would say for a number, as the reason of a failure.
std::string systemWords(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::FileNotFound:
    case ErrorNumber::PathNotFound: return "No such file or directory";
    case ErrorNumber::PathFileAccessError: return "Permission denied";
    case ErrorNumber::DiskFull: return "No space left on device";
    case ErrorNumber::DeviceIoError: return "Input/output error";
    default: return std::string(errorText(number));
  }
}

// Like the real file system, a failure names the operation and the path in
// its detail (with the error's text here, which the error log tests rely
// on), and gives the system's words as its reason.
DoorError fakeFailure(ErrorNumber number, const char* operation, const std::string& path) {
  return DoorError(number, std::string(operation) + " " + path + ": " +
                               std::string(errorText(number)),
                   systemWords(number));
}

}  // namespace

std::string FakeFileSystem::readFile(const std::string& path) {
  log.push_back("read " + path);
  const int reads = ++reads_[path];
  // The hook gets the number of this read of the path, from 1. It runs before the failure and the
  // file are looked up, so it can change what this very read returns, for instance content that
  // differs on the second read.
  if (auto change = on_read.find(path); change != on_read.end()) {
    change->second(reads);
  }
  if (auto failure = read_errors.find(path); failure != read_errors.end()) {
    throw fakeFailure(failure->second, "read", path);
  }
  auto file = files.find(path);
  if (file == files.end()) {
    throw fakeFailure(ErrorNumber::FileNotFound, "read", path);
  }
  return file->second;
}

namespace {

// Each part is copied into a buffer of its own that the next part
// overwrites, as the Linux reader's is: a view kept past its part shows
// other bytes, never the part it was.
class FakeFileReader : public FileReader {
 public:
  // A part size of 0 means the whole content in one part. Empty content gives no part at all,
  // whatever the size.
  FakeFileReader(std::string content, std::size_t part_size)
      : content_(std::move(content)), part_size_(part_size == 0 ? content_.size() : part_size) {}
  bool nextPart(std::string_view& part) override {
    // Spoils the old part even when no part follows or the next one is shorter, so a view kept too
    // long shows up in those cases too.
    std::fill(buffer_.begin(), buffer_.end(), '#');
    if (at_ >= content_.size()) {
      return false;
    }
    // assign stops at the end of the content: 10 bytes in parts of 4 come as 4, 4 and 2, and the
    // next call returns false.
    buffer_.assign(content_, at_, part_size_);
    part = buffer_;
    at_ += part.size();
    return true;
  }

 private:
  std::string content_;
  std::size_t part_size_;
  std::size_t at_ = 0;
  std::string buffer_;
};

}  // namespace

// The whole file is read here, so the log line, the read count, the hook and any failure come at
// the open and not at a part. Later changes to the file do not reach the reader.
std::unique_ptr<FileReader> FakeFileSystem::openFile(const std::string& path) {
  return std::make_unique<FakeFileReader>(readFile(path), part_size);
}

void FakeFileSystem::replaceFileInParts(const std::string& path, ContentParts& parts) {
  log.push_back("replace " + path);
  if (auto failure = write_errors.find(path); failure != write_errors.end()) {
    throw fakeFailure(failure->second, "replace", path);
  }
  // Collected apart and stored only at the end: if a part throws, the old content stays and no
  // replacement is counted.
  std::string content;
  std::string_view part;
  while (parts.next(part)) {
    content += part;
  }
  files[path] = std::move(content);
  ++replacements_[path];
}

std::optional<FileStamp> FakeFileSystem::stamp(const std::string& path) {
  const auto file = files.find(path);
  if (file == files.end()) {
    return std::nullopt;
  }
  FileStamp stamp;
  // The number of replacements serves as the inode, so new content of the same size still changes
  // the stamp. An append changes the size alone: after two replacements with 10 bytes and an
  // append of 5, the stamp is inode 2, size 15.
  stamp.Inode = replacements_[path];
  stamp.Size = static_cast<long long>(file->second.size());
  return stamp;
}

std::optional<LocalMoment> FakeFileSystem::modifiedAt(const std::string& path) {
  if (!exists(path)) {
    return std::nullopt;
  }
  // A time set for the path wins over the one shared by all files. A time set for a file that does
  // not exist is not used, as the check above has already returned.
  const auto found = modified.find(path);
  return found == modified.end() ? every_file_modified : found->second;
}

void FakeFileSystem::appendFile(const std::string& path, std::string_view content) {
  log.push_back("append " + path);
  if (auto failure = write_errors.find(path); failure != write_errors.end()) {
    throw fakeFailure(failure->second, "append", path);
  }
  files[path] += std::string(content);
}

namespace {

// Counts itself in the owner's tables while it lives. `held` counts shared and exclusive holds
// alike, `exclusive_held` only the exclusive ones. A copy would be counted down twice, hence no
// copying.
class FakeListLock : public ListLock {
 public:
  FakeListLock(FakeListLocks& locks, std::vector<std::string>& log, std::string path,
               LockKind kind)
      : locks_(locks), log_(log), path_(std::move(path)), kind_(kind) {
    ++locks_.held[path_];
    if (kind_ == LockKind::Exclusive) {
      ++locks_.exclusive_held[path_];
    }
  }
  ~FakeListLock() override {
    log_.push_back("unlock " + path_);
    // lockList asks only whether the path has an entry, so an entry left at zero would still read
    // as held.
    if (--locks_.held[path_] == 0) {
      locks_.held.erase(path_);
    }
    if (kind_ == LockKind::Exclusive && --locks_.exclusive_held[path_] == 0) {
      locks_.exclusive_held.erase(path_);
    }
  }
  FakeListLock(const FakeListLock&) = delete;
  FakeListLock& operator=(const FakeListLock&) = delete;

 private:
  FakeListLocks& locks_;
  std::vector<std::string>& log_;
  std::string path_;
  LockKind kind_;
};

}  // namespace

std::unique_ptr<ListLock> FakeListLocks::lockList(const std::string& list_path, LockKind kind,
                                                  int timeout_ms) {
  const std::string lock_path = lockPathFor(list_path);
  log_.push_back("lock " + lock_path + (kind == LockKind::Exclusive ? " exclusive" : " shared"));
  requests.push_back({lock_path, kind, timeout_ms});
  if (timeouts.count(lock_path) != 0) {
    throw DoorError(ErrorNumber::PermissionDenied, "lock " + lock_path + ": timed out");
  }
  // A null result is no lock without an error: nothing is counted as held, and no unlock line
  // follows the lock line in the log.
  if (unavailable.count(lock_path) != 0) {
    return nullptr;
  }
  // An exclusive request is refused by any hold, a shared one only by an exclusive hold. With two
  // shared holds, a third shared request is granted and an exclusive one is not.
  const bool excluded = kind == LockKind::Exclusive ? held.count(lock_path) != 0
                                                    : exclusive_held.count(lock_path) != 0;
  if (excluded) {
    // The real lock waits here for a hold this same run keeps: the timeout.
    ADD_FAILURE() << "lock " << lock_path << " asked for while this run still holds it";
    throw DoorError(ErrorNumber::PermissionDenied, "lock " + lock_path + ": timed out");
  }
  return std::make_unique<FakeListLock>(*this, log_, lock_path, kind);
}

LockStanding FakeListLocks::standing(const std::string& list_path) {
  LockStanding given = standing_given;
  given.LockPath = lockPathFor(list_path);
  return given;
}

std::optional<std::string> FakeEnvironment::variable(const std::string& name) const {
  for (const std::string& entry : entries) {
    // The name must be followed directly by the equals sign, so asking for A does not find AB=1.
    // The size check keeps that index inside the entry. The first match wins, and "A=" gives an
    // empty value, not nullopt.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

void FakeSpawner::runAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> run{program};
  run.insert(run.end(), args.begin(), args.end());
  runs.push_back(run);
  if (fail_with) {
    throw DoorError(*fail_with);
  }
}

void FakeTerminal::write(std::string_view bytes) {
  if (has_screen) {
    screen += bytes;
  }
}

void FakeTerminal::clear() {
  if (has_screen) {
    screen += "<CLS>";
  }
}

void FakeTerminal::message(std::string_view line) {
  // Kept even without a screen, so a test can read messages that were shown nowhere.
  messages.emplace_back(line);
  if (has_screen) {
    screen += std::string(line) + "\r\n";
  }
}

void FakeTerminal::bell() { screen += "<BEL>"; }

std::string FakeTerminal::takeKey() {
  // Without a screen the queued keys stay where they are, and the answer is the empty string, the
  // same as for no key.
  if (!has_screen || keys.empty()) {
    return {};
  }
  std::string key = keys.front();
  keys.pop_front();
  return key;
}

void FakeTerminal::expectCallerBytesSent(const char* wait) const {
  if (unsent_caller_bytes) {
    const std::size_t unsent = unsent_caller_bytes();
    EXPECT_EQ(0u, unsent) << "a local " << wait << " began with bytes for the caller not sent";
  }
}

std::string FakeTerminal::waitKey() {
  expectCallerBytesSent("key wait");
  ++key_waits;
  // Runs before the key is taken, so a key the hook queues is the answer to this same wait.
  if (on_key_wait) {
    on_key_wait();
  }
  return takeKey();
}

void FakeTerminal::pause(int milliseconds) {
  expectCallerBytesSent("pause");
  pauses.push_back(milliseconds);
  // No time passes, but one queued key is used up and dropped: with X and Y queued, a pause leaves
  // Y for the next waitKey.
  takeKey();
}

void FakeModemLine::write(std::string_view bytes) {
  if (state_.closed) {
    ADD_FAILURE() << "write to a closed modem line";
  }
  state_.sent += bytes;
  unflushed_ += bytes.size();
}

void FakeModemLine::flush() {
  state_.flushed = state_.sent;
  unflushed_ = 0;
}

int FakeModemLine::readByte() {
  state_.events.push_back("read");
  return nextIncoming();
}

// Noted apart ("read on"), so a test sees which bytes were read within the
// wait for one key.
int FakeModemLine::readByteInSameWait() {
  state_.events.push_back("read on");
  return nextIncoming();
}

int FakeModemLine::nextIncoming() {
  // Every read of a key passes here, so a prompt written but not flushed before the wait fails the
  // test.
  if (unflushed_ != 0) {
    ADD_FAILURE() << "a key was awaited with " << unflushed_ << " bytes not flushed";
  }
  // Running out of keys ends the call: the status goes to 0 and the read gives -1. That is a test
  // failure too unless `hang_up_when_idle` says it was meant.
  if (state_.incoming.empty()) {
    if (!state_.hang_up_when_idle) {
      ADD_FAILURE() << "the door waited for a key the test did not give";
    }
    state_.status = 0x00;
    return -1;
  }
  // A negative entry the test queued is passed on as it is, with the status left alone.
  int byte = state_.incoming.front();
  state_.incoming.pop_front();
  return byte;
}

// Only a key the test gave already, and only one of `bytes`.
bool FakeModemLine::takeWaitingByteOf(std::string_view bytes) {
  state_.events.push_back("take waiting");
  // Negative entries are ruled out before the cast, since -1 as a char would match a 0xFF in
  // `bytes`. A byte that is not wanted stays first in the queue for the next read, and an empty
  // queue is no failure here.
  if (state_.closed || state_.incoming.empty() || state_.incoming.front() < 0 ||
      bytes.find(static_cast<char>(state_.incoming.front())) == std::string_view::npos) {
    return false;
  }
  state_.incoming.pop_front();
  return true;
}

void FakeModemLine::close() {
  // Flushing comes first, so bytes written just before the close count as flushed.
  flush();
  state_.closed = true;
  ++state_.closes;
  state_.events.push_back("close");
}

std::unique_ptr<ModemLine> FakeSerialPorts::open(int port_number, const PortSettings& settings,
                                                 std::uint16_t control_address,
                                                 const PortLine& handed_over_line) {
  opens.push_back({port_number, settings, control_address, handed_over_line});
  if (open_error) {
    throw DoorError(*open_error);
  }
  // Reached only when the open succeeds, so `opens` on the line leaves out the failed attempts
  // that the list above includes. Clearing `closed` lets a line be opened again after a close.
  line.closed = false;
  ++line.opens;
  line.events.push_back("open");
  return std::make_unique<FakeModemLine>(line);
}

void FakeSerialPorts::raiseDtr(int port_number, std::uint16_t control_address,
                               const PortLine& handed_over_line) {
  // Both lists grow together, so the same index in each belongs to the same call.
  dtr_raised.emplace_back(port_number, control_address);
  dtr_handed_over_lines.push_back(handed_over_line.Value);
}

}  // namespace mirvando::testing
