/*
 * Watches another process from outside, through waitpid and /proc. The three /proc readers each
 * take one snapshot and answer false when the process is gone, so waiting for a state means
 * calling them from the polling loop.
 */
#include "test/e2e/process_state.h"

#include <poll.h>
#include <sys/wait.h>

#include <csignal>

#include <filesystem>
#include <fstream>

namespace mirvando::e2e {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    ::poll(nullptr, 0, 1);
  }
  return true;
}

bool endsOfItself(pid_t pid, int& status) {
  // A match also reaps the child, so `pid` must not be waited for again.
  if (eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    return true;
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

bool holdsOpen(pid_t pid, const std::string& path) {
  std::error_code ignored;
  // The links under fd hold resolved absolute paths; a symlink left in `path` would never match.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ignored);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    if (std::filesystem::read_symlink(entry.path(), ignored) == wanted) {
      return true;
    }
  }
  return false;
}

bool sleepsIn(pid_t pid, long number) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::ifstream stat_file(process + "/stat");
  std::string stat_line;
  std::getline(stat_file, stat_line);
  // The name may itself hold ')': in "7 (a) b) S 1" only the last one precedes the state.
  const std::size_t name_end = stat_line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat_line.size() ||
      stat_line[name_end + 2] != 'S') {
    return false;
  }
  std::ifstream syscall_file(process + "/syscall");
  long current = -1;
  return static_cast<bool>(syscall_file >> current) && current == number;  // else "running"
}

bool signalPending(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // Signal n is bit n-1: 15 gives 0x4000.
  const unsigned long long bit = 1ULL << (signal_number - 1);
  unsigned long long pending = 0;
  for (std::string line; std::getline(status, line);) {
    // A signal sent with kill() waits in ShdPnd, one aimed at a thread in SigPnd.
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      pending |= std::stoull(line.substr(7), nullptr, 16);
    }
  }
  return (pending & bit) != 0;
}

}  // namespace mirvando::e2e
