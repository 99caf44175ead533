#include "posix/posix_environment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors/door_error.h"
#include "posix/posix_stop_request.h"
#include "posix/posix_time.h"

extern char** environ;

namespace mirvando {
namespace {

ErrorNumber spawnErrorNumber(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOEXEC:
    case EACCES:
      return ErrorNumber::FileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return ErrorNumber::OutOfMemory;
    default:
      return errorNumberForErrno(error);
  }
}

// Owns the spawn attributes so every way out of runAndWait frees them.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or the error number of the step that failed.
  int prepare() {
    int error = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) {
      error = ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    }
    if (error == 0) {
      error = ::posix_spawn_file_actions_adddup2(&actions_, 1, 2);
    }
    // The signals the door ignores would stay ignored across exec; the child
    // gets their defaults, and an empty signal mask.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGPIPE, SIGHUP, SIGTTOU, SIGTTIN, SIGXFSZ}) {
      sigaddset(&defaults, signal_number);
    }
    sigset_t empty;
    sigemptyset(&empty);
    if (error == 0) {
      error = ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    }
    if (error == 0) {
      error = ::posix_spawnattr_setsigmask(&attributes_, &empty);
    }
    if (error == 0) {
      error = ::posix_spawnattr_setflags(&attributes_,
                                         POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    return error;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// How long a child asked to end may take before it is killed.
constexpr long long kChildGraceMs = 200;
// Where the kernel cannot give a descriptor for the child, how often it is
// looked at.
constexpr int kChildPollMs = 10;

// A descriptor that turns readable when the child ends, or -1.
int processDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

// Waits until the child has ended. A stop request ends the child as well:
// the door is on its way out and must not wait on a program that may run
// for long. It gets SIGTERM, and SIGKILL if it is still there after a short
// grace.
void awaitChild(pid_t child) {
  const int child_fd = processDescriptor(child);
  long long kill_at = -1;  // set once the child has been asked to end
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) {
      break;
    }
    if (kill_at < 0 && stopRequested()) {
      ::kill(child, SIGTERM);
      kill_at = monotonicMs() + kChildGraceMs;
    }
    if (kill_at >= 0 && monotonicMs() >= kill_at) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    // The stop descriptor stays readable once a stop came, so after it the
    // wait is for the child (or the end of its grace) alone.
    pollfd entries[2] = {{child_fd, POLLIN, 0}, {kill_at < 0 ? stopDescriptor() : -1, POLLIN, 0}};
    int timeout = kill_at < 0 ? -1 : static_cast<int>(kChildGraceMs);
    if (child_fd < 0) {
      timeout = kChildPollMs;
    }
    ::poll(entries, 2, timeout);
  }
  if (child_fd >= 0) {
    ::close(child_fd);
  }
}

}  // namespace

std::vector<std::string> PosixEnvironment::strings() const {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  return result;
}

std::optional<std::string> PosixEnvironment::variable(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

void PosixSpawner::runAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& text : owned) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);

  // A door asked to stop before it came this far does not start a program
  // it would end at once.
  if (stopRequested()) {
    return;
  }
  SpawnSetup setup;
  if (const int error = setup.prepare(); error != 0) {
    throw DoorError(spawnErrorNumber(error), std::string("spawn setup: ") + std::strerror(error));
  }
  pid_t child = 0;
  const int error =
      ::posix_spawn(&child, program.c_str(), setup.actions(), setup.attributes(), argv.data(),
                    environ);
  if (error != 0) {
    throw DoorError(spawnErrorNumber(error), "spawn " + program + ": " + std::strerror(error));
  }
  awaitChild(child);
}

}  // namespace mirvando
