#include "test/e2e/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "test/e2e/door_process.h"

namespace mirvando::e2e {
namespace {

// The door's environment with `extra`, in the order of the names, as it
// always was for commands.
std::vector<std::string> commandEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> environment =
      doorEnvironment(std::vector<std::pair<std::string, std::string>>(extra.begin(), extra.end()));
  const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  // Sorting whole entries would give another order, because '=' comes after the digits: "A1=x"
  // would precede "A=y", while by name A precedes A1.
  std::sort(environment.begin(), environment.end(),
            [&](const std::string& a, const std::string& b) { return name(a) < name(b); });
  return environment;
}

// Everything the child writes to `out` and `err` until it closes both or the
// deadline passes (then it is killed); then its exit status.
CommandResult collectOutput(pid_t pid, int out, int err, std::chrono::milliseconds timeout) {
  CommandResult result;
  // Fixed once, so a child that keeps writing cannot extend its time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so less than a millisecond counts as none. Stopping here also
    // keeps a negative timeout, which means no limit, away from poll.
    if (left.count() <= 0) {
      result.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read has
      // to run to find the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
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
  // After a timeout or a death by signal, ExitStatus keeps its initial value.
  if (!result.TimedOut && WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

CommandResult runCommand(const std::string& folder, const std::vector<std::string>& words,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds timeout) {
  // Close-on-exec keeps the pipes' own descriptors out of the new program; the copies made by dup2
  // do not inherit the flag and stay open.
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    fail("pipe");
  }
  const Exec exec(words, commandEnvironment(environment));
  // No controlling terminal: the session of its own has none.
  const pid_t pid = startInSession(exec, folder, [&] {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      // _exit leaves without running exit handlers or flushing buffers copied from the test
      // process.
      _exit(127);
    }
  });
  // The parent's write ends must go, or the reads would never see the end and the run would last
  // until its timeout.
  close(out[1]);
  close(err[1]);
  return collectOutput(pid, out[0], err[0], timeout);
}

CommandResult runDoorCommand(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment,
                             std::chrono::milliseconds timeout) {
  std::vector<std::string> words = {MIRVANDO_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return runCommand(folder, words, environment, timeout);
}

namespace {

constexpr std::size_t kReportWidth = 100;

std::size_t columnsOf(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Where the text of a report line starts: after its blanks and a label
// ("why: ", "FAILS A RUN: "), else two columns in; a line the check breaks
// goes on there.
std::size_t goesOnAt(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) {
    return 0;
  }
  for (const char* label : {"why: ", "fix: ", "FAILS A RUN: ", "SURPRISE: "}) {
    if (line.compare(start, std::strlen(label), label) == 0) {
      return start + std::strlen(label);
    }
  }
  return start + 2;
}

}  // namespace

// The report's lines joined again where the check broke them: a line that
// starts at the place the line before goes on at, whose first word would
// not have fitted on that line (after one blank, or the two that stand
// before "<- this call's port").
std::string joinedCheckReport(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::size_t goes_on = 0;
  std::size_t last_columns = 0;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(columnsOf(line) <= kReportWidth ||
                line.find(' ', line.find_first_not_of(' ')) == std::string::npos)
        << "a line of " << columnsOf(line) << " columns: " << line;
    const std::size_t start = line.find_first_not_of(' ');
    const std::string word =
        start == std::string::npos ? "" : line.substr(start, line.find(' ', start) - start);
    if (!lines.empty() && start != std::string::npos && start == goes_on && goes_on > 0 &&
        last_columns + 2 + columnsOf(word) > kReportWidth) {
      lines.back() += " " + line.substr(start);
      last_columns = columnsOf(line);
      continue;
    }
    lines.push_back(line);
    goes_on = goesOnAt(line);
    last_columns = columnsOf(line);
  }
  std::string joined;
  for (const std::string& line : lines) {
    joined += line + "\n";
  }
  return joined;
}

CommandResult runCheckCommand(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment) {
  std::vector<std::string> words = {"--check"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  CommandResult result = runDoorCommand(folder, words, environment);
  result.Out = joinedCheckReport(result.Out);
  return result;
}

std::string folderSnapshot(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    // lstat describes a link itself, so one with no target can still be listed.
    if (lstat(entry.path().c_str(), &info) != 0) {
      fail("lstat " + entry.path().string());
    }
    std::ostringstream line;
    // The mode includes the file type: a regular file with permissions 644 prints 100644. Access
    // time is left out, so merely reading a file does not change the snapshot.
    line << std::filesystem::relative(entry.path(), folder).string() << " mode "
         << std::oct << info.st_mode << std::dec << " size " << info.st_size << " mtime "
         << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      line << " content " << std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries.push_back(line.str());
  }
  // Directory iteration has no fixed order, so sorting is what makes two snapshots comparable.
  std::sort(entries.begin(), entries.end());
  std::string snapshot;
  for (const std::string& entry : entries) {
    snapshot += entry + "\n";
  }
  return snapshot;
}

}  // namespace mirvando::e2e
