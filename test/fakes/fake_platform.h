#ifndef MIRVANDO_TEST_FAKES_FAKE_PLATFORM_H_
#define MIRVANDO_TEST_FAKES_FAKE_PLATFORM_H_

// Small working models of the platform layer. Each keeps a record of how it
// was used, so tests can check the bytes, files and calls, not only results.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "errors/door_error.h"
#include "platform/platform.h"
#include "test/fakes/fake_message_base_files.h"

namespace mirvando::testing {

/// The text of a file of `count` lines, each ending in CR LF: line n is
/// `lines[n]`, or empty where `lines` holds none.
std::string numberedLines(const std::map<int, std::string>& lines, int count);

/// Files in memory. A path can be made to fail on read, replace or append
/// with a chosen error.
class FakeFileSystem : public FileSystem {
 public:

  std::string readFile(const std::string& path) override;
  /// A file read a part at a time: parts of `part_size` bytes (0: the whole
  /// file as one part), taken from the content at the opening.
  std::unique_ptr<FileReader> openFile(const std::string& path) override;
  void replaceFileInParts(const std::string& path, ContentParts& parts) override;
  /// A file's stamp changes with each replacement.
  std::optional<FileStamp> stamp(const std::string& path) override;
  /// `modified` of the path when set, else the time of every file.
  std::optional<LocalMoment> modifiedAt(const std::string& path) override;
  void appendFile(const std::string& path, std::string_view content) override;

  bool exists(const std::string& path) const { return files.count(path) != 0; }

  std::map<std::string, std::string> files;
  std::map<std::string, ErrorNumber> read_errors;
  std::map<std::string, LocalMoment> modified;
  LocalMoment every_file_modified{2026, 12, 24, 21, 5, 0, 60};
  std::size_t part_size = 0;
  // Called as a file is read, with how many times it has been read so far
  // (this time included): another process changing the file meanwhile.
  std::map<std::string, std::function<void(int)>> on_read;
  std::map<std::string, ErrorNumber> write_errors;
  // "read PATH", "replace PATH", "append PATH", and from FakeListLocks "lock
  // PATH exclusive", "lock PATH shared", "unlock PATH"
  std::vector<std::string> log;

 private:
  std::map<std::string, int> reads_;
  std::map<std::string, unsigned long long> replacements_;
};

/// The list locks, granted at once unless a lock path is told to time out
/// or be refused (70, as if another node held it or it could not be
/// opened) or to be unavailable (nullptr, as on a file system without locks).
/// Each lock is logged into the log given (the file system's), so that the
/// log shows when each lock was taken and let go among the file operations.
/// The list locks: always granted at once, unless a lock path is told to
/// time out (70, as if another node held it) or to be unavailable (nullptr,
/// as if the lock file could not be made); the log shows when each lock was
/// taken and when it was let go. A lock asked for while a hold that excludes
/// it is still there fails the test: the real lock would wait for a holder
/// that cannot let go.
class FakeListLocks : public ListLocks {
 public:
  struct Request {
    std::string Path;  // the lock path
    LockKind Kind;
    int TimeoutMs;
  };
  explicit FakeListLocks(std::vector<std::string>& log) : log_(log) {}

  std::unique_ptr<ListLock> lockList(const std::string& list_path, LockKind kind,
                                     int timeout_ms) override;
  LockStanding standing(const std::string& list_path) override;

  std::set<std::string> timeouts;
  std::set<std::string> unavailable;
  std::vector<Request> requests;   // every request, granted or not
  std::map<std::string, int> held;  // lock path -> locks not yet let go
  std::map<std::string, int> exclusive_held;  // the exclusive ones among them
  // What standing() tells, for any list.
  LockStanding standing_given{LockStandingKind::Usable, "", "missing, the first run makes it", ""};

 private:
  std::vector<std::string>& log_;
};

class FakeClock : public Clock {
 public:
  LocalTime now() override { return time; }
  // The same moment, with the year, seconds and offset `time` lacks.
  LocalMoment moment() override {
    return LocalMoment{year, time.Month, time.Day, time.Hour, time.Minute, 0, utc_offset_minutes};
  }
  LocalTime time{12, 23, 13, 45};
  int year = 2026;
  int utc_offset_minutes = 0;
};

class FakeSpeaker : public Speaker {
 public:
  struct Tone {
    int Frequency;
    double Ticks;
  };
  void tone(int frequency_hz, double ticks) override { tones.push_back({frequency_hz, ticks}); }
  std::vector<Tone> tones;
};

class FakeEnvironment : public Environment {
 public:
  std::vector<std::string> strings() const override { return entries; }
  std::optional<std::string> variable(const std::string& name) const override;
  std::vector<std::string> entries;
};

class FakeSpawner : public ProcessSpawner {
 public:
  void runAndWait(const std::string& program, const std::vector<std::string>& args) override;
  std::vector<std::vector<std::string>> runs;  // program, then its arguments
  std::optional<ErrorNumber> fail_with;
};

/// The sysop's terminal. Everything written is kept in `screen`, with
/// clearing shown as "<CLS>" and the bell as "<BEL>"; message lines are also
/// kept one by one. Keys are taken from `keys`; when none is left a wait
/// gives "" (as a terminal that has gone away does). When `unsent_caller_bytes`
/// is set, a local wait or pause begun while it counts bytes for the caller
/// not yet sent fails the test.
class FakeTerminal : public LocalTerminal {
 public:
  bool hasScreen() const override { return has_screen; }
  void write(std::string_view bytes) override;
  void flush() override { ++flushes; }
  void clear() override;
  void message(std::string_view line) override;
  void bell() override;
  std::string waitKey() override;
  void pause(int milliseconds) override;
  bool standardStreamsAreConsole() const override { return streams_are_console; }

  bool has_screen = true;
  bool streams_are_console = false;
  std::string screen;
  std::vector<std::string> messages;
  std::deque<std::string> keys;
  std::vector<int> pauses;
  int key_waits = 0;
  std::function<void()> on_key_wait;  // called as each key wait begins
  int flushes = 0;
  std::function<std::size_t()> unsent_caller_bytes;

 private:
  std::string takeKey();  // the next of `keys`, when there is a screen
  void expectCallerBytesSent(const char* wait) const;
};

/// The caller's side of the modem line. `sent` keeps every byte the door
/// wrote (flushed or not); `flushed` the part that reached the line. Bytes in
/// `incoming` are the caller's keys; when they run out the caller counts as
/// gone (a read gives -1 and the status reads 0x00) if `hang_up_when_idle`,
/// else the read fails the test.
class FakeModemLine : public ModemLine {
 public:
  struct State {
    std::string sent;
    std::string flushed;
    std::deque<int> incoming;
    unsigned status = 0xB0;
    bool hang_up_when_idle = true;
    bool closed = false;
    int opens = 0;
    int closes = 0;
    std::vector<std::string> events;  // "open", "CR sent", "close", "read", "read on", ...
  };
  explicit FakeModemLine(State& state) : state_(state) {}
  void write(std::string_view bytes) override;
  void flush() override;
  int readByte() override;
  int readByteInSameWait() override;
  bool takeWaitingByteOf(std::string_view bytes) override;
  unsigned modemStatus() override { return state_.status; }
  void close() override;

 private:
  int nextIncoming();

  State& state_;
  std::size_t unflushed_ = 0;
};

class FakeSerialPorts : public SerialPorts {
 public:
  struct Open {
    int PortNumber;
    PortSettings Settings;
    std::uint16_t ControlAddress;
    PortLine HandedOverLine;
  };
  std::unique_ptr<ModemLine> open(int port_number, const PortSettings& settings,
                                  std::uint16_t control_address,
                                  const PortLine& handed_over_line) override;
  void raiseDtr(int port_number, std::uint16_t control_address,
                const PortLine& handed_over_line) override;

  FakeModemLine::State line;
  std::vector<Open> opens;
  std::vector<std::pair<int, std::uint16_t>> dtr_raised;
  std::vector<std::string> dtr_handed_over_lines;  // the line each raiseDtr was given, as written
  std::optional<ErrorNumber> open_error;
};

/// The system log: every line kept, in order; notes also apart.
class FakeSystemLog : public SystemLog {
 public:
  void error(std::string_view line) override { lines.emplace_back(line); }
  void note(std::string_view line) override { notes.emplace_back(line); }
  std::vector<std::string> lines;
  std::vector<std::string> notes;
};

/// One of each fake, wired into a Platform. The terminal watches the modem
/// line: no local wait may begin with bytes for the caller held back.
struct FakePlatform {
  FakePlatform() {
    terminal.unsent_caller_bytes = [this] { return ports.line.sent.size() - ports.line.flushed.size(); };
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  FakeEnvironment environment;
  FakeSpawner spawner;
  FakeFileSystem files;
  FakeListLocks locks{files.log};
  FakeClock clock;
  FakeSpeaker speaker;
  FakeTerminal terminal;
  FakeSerialPorts ports;
  FakeSystemLog system_log;
  FakeMessageBaseFiles bases;
  Platform platform{environment, spawner, files,     locks,      clock,
                    speaker,     terminal, ports, system_log, bases};
};

}  // namespace mirvando::testing

#endif  // MIRVANDO_TEST_FAKES_FAKE_PLATFORM_H_
