#ifndef MIRVANDO_POSIX_PLATFORM_TEST_SUPPORT_H_
#define MIRVANDO_POSIX_PLATFORM_TEST_SUPPORT_H_

// Helpers for the tests of the real platform layer: a scratch folder,
// environment variables set for one test, pseudo-terminal pairs read with
// timeouts, standard streams redirected for a while, a watchdog that turns a
// hang into a failure, and what /proc tells of a thread's or a process's
// state, so that a test acts once the other side is where it must be, never
// after a guessed pause. Header only, for the *_test.cc files.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system_log.h"

namespace mirvando::testing {

/// A system log that keeps its lines, errors and notes alike, in order.
class RecordedLog : public SystemLog {
 public:
  void error(std::string_view line) override { lines.emplace_back(line); }
  void note(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

/// A fresh folder under $TMPDIR (or /tmp), removed with everything in it
/// afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = ::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                       "/mirvando-platform-XXXXXX";
    // No folder, no test: the clean-up must never be aimed at another one.
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::runtime_error("mkdtemp " + name + ": " + std::strerror(errno));
    }
    path_ = name;
  }
  ~ScratchFolder() {
    // Folders a test made unwritable get their permission back so that
    // their entries can go. Only real folders: chmod follows a link, and a
    // link may lead out of the scratch folder (to /dev/null, say).
    std::error_code ignored;
    ::chmod(path_.c_str(), 0700);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        ::chmod(entry.path().c_str(), 0700);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Sets (or, with nullopt, removes) environment variables; the old values
/// come back at the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.count(name) == 0) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  /// No MIRVANDO variable from the surroundings leaks into a test.
  void clearDoorVariables() {
    for (const char* name : {"MIRVANDO_LOCAL", "MIRVANDO_COM1", "MIRVANDO_COM2",
                             "MIRVANDO_COM3", "MIRVANDO_COM4", "MIRVANDO_IDLE_TIMEOUT"}) {
      set(name, std::nullopt);
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

/// A pseudo-terminal pair. The test plays the far end on the master.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    EXPECT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_path_ = name;
  }
  ~PseudoTerminal() {
    closeMaster();
    closeSlave();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slavePath() const { return slave_path_; }

  void closeMaster() {
    if (master_ >= 0) {
      ::close(master_);
      master_ = -1;
    }
  }
  void closeSlave() {
    if (slave_ >= 0) {
      ::close(slave_);
      slave_ = -1;
    }
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  /// What reaches the master within `timeout_ms`, stopping early once
  /// `expected_size` bytes have come.
  std::string received(std::size_t expected_size, int timeout_ms = 2000) {
    return readWithTimeout(master_, expected_size, timeout_ms);
  }

  /// Whether anything reaches the master within `timeout_ms`.
  bool anythingWithin(int timeout_ms) {
    pollfd entry{master_, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms) > 0 && (entry.revents & POLLIN);
  }

  static std::string readWithTimeout(int fd, std::size_t expected_size, int timeout_ms) {
    std::string got;
    while (got.size() < expected_size) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, timeout_ms) <= 0 || !(entry.revents & POLLIN)) {
        break;
      }
      char chunk[512];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) {
        break;
      }
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

/// Puts other descriptors in place of standard input and output for a
/// while. Nothing may be printed meanwhile: it would go there too.
class StandardStreamsSwap {
 public:
  StandardStreamsSwap(int new_input, int new_output)
      : saved_input_(::dup(0)), saved_output_(::dup(1)) {
    ::fflush(stdout);
    ::dup2(new_input, 0);
    ::dup2(new_output, 1);
  }
  ~StandardStreamsSwap() { restore(); }
  StandardStreamsSwap(const StandardStreamsSwap&) = delete;
  StandardStreamsSwap& operator=(const StandardStreamsSwap&) = delete;

  void restore() {
    if (saved_input_ >= 0) {
      ::dup2(saved_input_, 0);
      ::dup2(saved_output_, 1);
      ::close(saved_input_);
      ::close(saved_output_);
      saved_input_ = saved_output_ = -1;
    }
  }

 private:
  int saved_input_;
  int saved_output_;
};

/// Ends the test program if a test hangs, instead of waiting forever.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds = 20) { ::alarm(seconds); }
  ~Watchdog() { ::alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

/// Checks `condition` about every millisecond until it holds; false if it
/// still does not after `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    ::poll(nullptr, 0, 1);
  }
  return true;
}

/// Whether thread `tid` of process `pid` sleeps inside one of the system
/// calls `calls` (numbers of <sys/syscall.h>), as /proc shows it.
inline bool sleepsIn(pid_t pid, pid_t tid, const std::vector<long>& calls) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
  std::ifstream stat_file(task + "/stat");
  std::string stat_line;
  std::getline(stat_file, stat_line);
  const std::size_t name_end = stat_line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat_line.size() ||
      stat_line[name_end + 2] != 'S') {
    return false;
  }
  std::ifstream syscall_file(task + "/syscall");
  long number = -1;
  if (!(syscall_file >> number)) {  // "running"
    return false;
  }
  for (const long call : calls) {
    if (call == number) {
      return true;
    }
  }
  return false;
}

/// The same for a thread of this process: the test's own thread that
/// another thread waits for.
inline bool sleepsIn(pid_t tid, const std::vector<long>& calls) {
  return sleepsIn(::getpid(), tid, calls);
}

/// The number /proc shows for the system call this thread is in while it
/// reads its own syscall file: read's. It differs from SYS_read when the
/// program runs under qemu-user, where the kernel sees the host's calls that
/// carry out the program's own.
inline long shownNumberOfRead() {
  std::ifstream syscall_file("/proc/thread-self/syscall");
  long number = -1;
  syscall_file >> number;
  return number;
}

/// The system calls a wait for a descriptor or for time goes through, by
/// the numbers /proc shows: this target's own (each that it has; the _time64
/// ones of a 32-bit target with a 64-bit time_t), or under qemu-user on an
/// x86-64 host (which shows read as 0) the x86-64 calls qemu makes for them.
inline const std::vector<long>& waitingCalls() {
  static const std::vector<long> calls = [] {
    constexpr long kX8664Read = 0;
    if (shownNumberOfRead() != SYS_read && shownNumberOfRead() == kX8664Read) {
      // poll, select, nanosleep, wait4, clock_nanosleep, pselect6, ppoll
      return std::vector<long>{7, 23, 35, 61, 230, 270, 271};
    }
    return std::vector<long>{
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS__newselect
        SYS__newselect,
#endif
#ifdef SYS_nanosleep
        SYS_nanosleep,
#endif
#ifdef SYS_ppoll_time64
        SYS_ppoll_time64, SYS_pselect6_time64, SYS_clock_nanosleep_time64,
#endif
        SYS_ppoll, SYS_pselect6, SYS_clock_nanosleep, SYS_wait4};
  }();
  return calls;
}

/// Waits until thread `tid` of this process waits for a descriptor, for
/// time or for a child; false if it still does not after ten seconds.
inline bool waitUntilWaiting(pid_t tid) {
  return eventually([tid] { return sleepsIn(tid, waitingCalls()); });
}

/// Whether process `pid` holds `path` open on one of its descriptors.
inline bool holdsOpen(pid_t pid, const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ignored);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    if (std::filesystem::read_symlink(entry.path(), ignored) == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace mirvando::testing

#endif  // MIRVANDO_POSIX_PLATFORM_TEST_SUPPORT_H_
