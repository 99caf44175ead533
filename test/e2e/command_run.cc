#include "test/e2e/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirvando::e2e {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string> commandEnvironment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> vars = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"TZ", "UTC"},
      {"LANG", "C"},
      {"LC_ALL", "C"},
      {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
  };
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) {
    vars["UBSAN_OPTIONS"] = ubsan;
  }
  for (const auto& [name, value] : extra) {
    vars[name] = value;
  }
  std::vector<std::string> strings;
  for (const auto& [name, value] : vars) {
    strings.push_back(name + "=" + value);
  }
  return strings;
}

}  // namespace

CommandResult runDoorCommand(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment,
                             std::chrono::milliseconds timeout) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    fail("pipe");
  }
  std::vector<std::string> env_strings = commandEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& s : env_strings) {
    envp.push_back(s.data());
  }
  envp.push_back(nullptr);
  std::string binary = MIRVANDO_BINARY;
  std::vector<std::string> argv_strings = arguments;
  std::vector<char*> argv = {binary.data()};
  for (std::string& s : argv_strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    // A session of its own: no controlling terminal.
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);

  CommandResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& entry : fds) {
    if (entry.fd >= 0) {
      close(entry.fd);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.TimedOut && WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  }
  return result;
}

std::string folderSnapshot(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0) {
      fail("lstat " + entry.path().string());
    }
    std::ostringstream line;
    line << std::filesystem::relative(entry.path(), folder).string() << " mode "
         << std::oct << info.st_mode << std::dec << " size " << info.st_size << " mtime "
         << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      line << " content " << std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries.push_back(line.str());
  }
  std::sort(entries.begin(), entries.end());
  std::string snapshot;
  for (const std::string& entry : entries) {
    snapshot += entry + "\n";
  }
  return snapshot;
}

}  // namespace mirvando::e2e
