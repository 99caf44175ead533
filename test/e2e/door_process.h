#ifndef MIRVANDO_TEST_E2E_DOOR_PROCESS_H_
#define MIRVANDO_TEST_E2E_DOOR_PROCESS_H_

// How the end-to-end tests start a program (the door, or a tool that runs
// the door): the environment every run gets, and a fork into a session of
// its own in a given folder. Whatever the child needs is made before the
// fork: another thread of the test may hold the allocator's lock then, so
// the child allocates nothing between fork and exec.

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvando::e2e {

// A failed system call of the test itself: the test stops with its errno.
[[noreturn]] void fail(const std::string& what);

// PATH, TZ=UTC, LANG=C, LC_ALL=C and the sanitizer options, then `extra` in
// order; a name given again takes the new value in place.
std::vector<std::string> doorEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra = {});

// A program's words and environment, ready for execve.
class Exec {
 public:
  Exec(std::vector<std::string> words, std::vector<std::string> environment);
  Exec(const Exec&) = delete;
  Exec& operator=(const Exec&) = delete;

  // In the child: runs the program, or ends the child with 127.
  [[noreturn]] void run() const;

 private:
  std::vector<std::string> words_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Forks a child that becomes a session leader, calls `prepare` (its
// standard streams, a controlling terminal, limits), goes to `folder` and
// runs `exec`; a failing chdir ends it with 126. Gives the child's process
// number.
pid_t startInSession(const Exec& exec, const std::string& folder,
                     const std::function<void()>& prepare);

// A TCP socket listening on a free port of 127.0.0.1 (one connection
// waiting at most); `port` gets the port.
int listenOnLoopback(int& port);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_DOOR_PROCESS_H_
