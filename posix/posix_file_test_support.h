#ifndef MIRVANDO_POSIX_POSIX_FILE_TEST_SUPPORT_H_
#define MIRVANDO_POSIX_POSIX_FILE_TEST_SUPPORT_H_

// Helpers for the tests of the file system and the list locks on Linux:
// children forked and waited for (under an alarm, so that a hang fails its
// test), the failure an operation raises, what a folder holds, and the
// fixture of a scratch folder with the real file system in it. Header only,
// for the *_test.cc files.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/platform_test_support.h"
#include "posix/posix_file_system.h"
#include "posix/posix_list_locks.h"

namespace mirvando::testing {

// How a forked child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  int ExitStatus = -1;  // -1 when a signal ended it
  int Signal = 0;
};

inline ChildEnd waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.Signal = WTERMSIG(status);
  }
  return end;
}

// Runs `body` in a child that an alarm ends after `seconds`: an operation
// that waits for ever fails its test (SIGALRM) instead of hanging the suite.
inline ChildEnd runInChild(const std::function<int()>& body, unsigned seconds = 10) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    int code = 98;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    ::_exit(code);
  }
  return waitFor(child);
}

// The number `operation` raises, 0 when it succeeds.
inline int raisedNumber(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return static_cast<int>(error.number());
  }
  return 0;
}

// What `operation` raises, for its number and detail text.
inline DoorError raisedError(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return error;
  }
  ADD_FAILURE() << "nothing was raised";
  return DoorError(ErrorNumber::OutOfData);
}

// Every name in the folder and below it, relative to it, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline struct stat lstatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
  return info;
}

inline std::string linkOf(const std::string& path) {
  char named[4096] = {};
  const ssize_t length = ::readlink(path.c_str(), named, sizeof named - 1);
  return length < 0 ? std::string() : std::string(named, static_cast<std::size_t>(length));
}

inline void killAndReap(pid_t child) {
  ::kill(child, SIGKILL);
  waitFor(child);
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // The number raised by `operation`, or 0 when it succeeds.
  static int errorOf(const std::function<void()>& operation) { return raisedNumber(operation); }

  ScratchFolder folder_;
  PosixFileSystem files_;
};

class PosixListLocksTest : public PosixFileSystemTest {
 protected:
  RecordedLog log_;
  PosixListLocks locks_{log_};
};

}  // namespace mirvando::testing

#endif  // MIRVANDO_POSIX_POSIX_FILE_TEST_SUPPORT_H_
