// Runs one program the way a BBS node runs the door, and measures it.
//
// How this works: the tool makes up to two pseudo-terminals, one as the
// caller's modem line and one as the sysop's screen, and hands their slave
// paths to the program through the environment or the arguments (the texts
// @MODEM@ and @LOCAL@ are replaced by them). Both slaves are put in raw mode
// and kept open here for the whole run, so no byte written just before the
// program exits is lost. The program is started in a session of its own,
// with a clean environment and /dev/null as standard input and output.
//
// While it runs, every byte it sends is drained from both masters. Each
// MORE prompt and each end-of-list prompt seen on the modem is answered at
// once with one key. With --local-key one key is already waiting on the
// sysop's keyboard when the program starts, which ends the door's closing
// pause the moment it begins, as a sysop pressing a key would.
//
// The run is timed from just before the fork to the moment the program's
// exit is seen (a pidfd in the same poll as the masters); user and system
// time and the peak resident size come from wait4. The tool links
// statically and keeps its own memory small, because the kernel counts the
// forked copy's pages into the child's peak until the exec.
//
// With --modem-socket N the caller's line is a socket pair instead: the
// program gets its end as descriptor N (the BBS's hand-over of a telnet
// socket), and the line is named socket:[inode] in the printout, as strace
// names it.
//
// Prints one line of name=value pairs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMorePrompt[] = "MORE;(S)top,  or Continue.. ";
constexpr char kEndPrompt[] = "End of list,  Press Any Key to Continue.. ";
constexpr std::size_t kMoreLength = sizeof kMorePrompt - 1;
constexpr std::size_t kEndLength = sizeof kEndPrompt - 1;
// A prompt can straddle two reads; this much of the previous read is kept.
constexpr std::size_t kTailLength = kEndLength - 1;
constexpr std::size_t kChunk = 1 << 16;
constexpr int kMostArgs = 64;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "call: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: call [--dir DIR] [--env NAME=VALUE]... [--modem | --modem-socket N] [--local]\n"
               "            [--local-key]\n"
               "            [--modem-out FILE] [--local-out FILE] [--timeout SECONDS] -- PROGRAM "
               "[ARG]...\n");
  std::exit(2);
}

long long nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Pty {
  int Master = -1;
  int Slave = -1;
  char SlavePath[64] = {};
};

void makePty(Pty& pty) {
  pty.Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.Master < 0 || grantpt(pty.Master) != 0 || unlockpt(pty.Master) != 0 ||
      ptsname_r(pty.Master, pty.SlavePath, sizeof pty.SlavePath) != 0) {
    fail("pseudo-terminal");
  }
  pty.Slave = open(pty.SlavePath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.Slave < 0) {
    fail(pty.SlavePath);
  }
  termios settings{};
  if (tcgetattr(pty.Slave, &settings) != 0) {
    fail("tcgetattr");
  }
  cfmakeraw(&settings);
  if (tcsetattr(pty.Slave, TCSANOW, &settings) != 0) {
    fail("tcsetattr");
  }
  fcntl(pty.Master, F_SETFL, fcntl(pty.Master, F_GETFL) | O_NONBLOCK);
}

// A connected socket pair as the modem line: Master is this end, Slave the
// program's.
void makeSocketLine(Pty& line) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail("socketpair");
  }
  line.Master = ends[0];
  line.Slave = ends[1];
  struct stat info {};
  if (fstat(line.Slave, &info) != 0) {
    fail("fstat");
  }
  std::snprintf(line.SlavePath, sizeof line.SlavePath, "socket:[%lu]",
                static_cast<unsigned long>(info.st_ino));
  fcntl(line.Master, F_SETFL, fcntl(line.Master, F_GETFL) | O_NONBLOCK);
}

// One stream drained from a master: counted, optionally saved, and for the
// modem watched for prompts.
struct Drain {
  int Fd = -1;
  FILE* Save = nullptr;
  bool WatchPrompts = false;
  long long Bytes = 0;
  long long MorePrompts = 0;
  long long EndPrompts = 0;
  char Buffer[kTailLength + kChunk];
  std::size_t Tail = 0;
};

void answer(int fd) {
  const char key = ' ';
  while (write(fd, &key, 1) < 0 && errno == EINTR) {
  }
}

// Counts the prompts that end inside the new bytes (those wholly inside the
// kept tail were counted with the previous read) and answers each at once.
void watchPrompts(Drain& drain, std::size_t fresh) {
  const std::size_t total = drain.Tail + fresh;
  const char* start = drain.Buffer;
  const char* end = drain.Buffer + total;
  const struct {
    const char* Text;
    std::size_t Length;
    long long* Count;
  } prompts[] = {{kMorePrompt, kMoreLength, &drain.MorePrompts},
                 {kEndPrompt, kEndLength, &drain.EndPrompts}};
  for (const auto& prompt : prompts) {
    const char* from = start;
    while (from < end) {
      const void* hit = memmem(from, static_cast<std::size_t>(end - from), prompt.Text,
                               prompt.Length);
      if (hit == nullptr) {
        break;
      }
      const char* found = static_cast<const char*>(hit);
      if (static_cast<std::size_t>(found - start) + prompt.Length > drain.Tail) {
        ++*prompt.Count;
        answer(drain.Fd);
      }
      from = found + 1;
    }
  }
  const std::size_t keep = total < kTailLength ? total : kTailLength;
  std::memmove(drain.Buffer, end - keep, keep);
  drain.Tail = keep;
}

void drainAvailable(Drain& drain) {
  for (;;) {
    const ssize_t got = read(drain.Fd, drain.Buffer + drain.Tail, kChunk);
    if (got <= 0) {
      return;  // EAGAIN: nothing more for now; EIO: no slave open any more
    }
    drain.Bytes += got;
    if (drain.Save != nullptr) {
      std::fwrite(drain.Buffer + drain.Tail, 1, static_cast<std::size_t>(got), drain.Save);
    }
    if (drain.WatchPrompts) {
      watchPrompts(drain, static_cast<std::size_t>(got));
    }
  }
}

// Copies `text` with @MODEM@ and @LOCAL@ replaced into storage that lives to the exec.
char* substitute(const char* text, const Pty& modem, const Pty& local) {
  std::size_t room = std::strlen(text) + 1;
  for (const char* at = std::strchr(text, '@'); at != nullptr; at = std::strchr(at + 1, '@')) {
    room += sizeof Pty::SlavePath;
  }
  char* out = static_cast<char*>(std::malloc(room));
  if (out == nullptr) {
    fail("malloc");
  }
  char* put = out;
  while (*text != '\0') {
    if (std::strncmp(text, "@MODEM@", 7) == 0 || std::strncmp(text, "@LOCAL@", 7) == 0) {
      const char* path = text[1] == 'M' ? modem.SlavePath : local.SlavePath;
      const std::size_t length = std::strlen(path);
      std::memcpy(put, path, length);
      put += length;
      text += 7;
    } else {
      *put++ = *text++;
    }
  }
  *put = '\0';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* env_in[kMostArgs];
  int env_count = 0;
  bool want_modem = false;
  bool want_local = false;
  bool local_key = false;
  const char* modem_out = nullptr;
  const char* local_out = nullptr;
  int timeout_s = 60;
  int socket_fd = -1;
  int arg = 1;
  for (; arg < argc; ++arg) {
    const char* option = argv[arg];
    const bool has_value = arg + 1 < argc;
    if (std::strcmp(option, "--") == 0) {
      ++arg;
      break;
    } else if (std::strcmp(option, "--dir") == 0 && has_value) {
      dir = argv[++arg];
    } else if (std::strcmp(option, "--env") == 0 && has_value && env_count < kMostArgs - 1) {
      env_in[env_count++] = argv[++arg];
    } else if (std::strcmp(option, "--modem") == 0) {
      want_modem = true;
    } else if (std::strcmp(option, "--modem-socket") == 0 && has_value) {
      want_modem = true;
      socket_fd = std::atoi(argv[++arg]);
      if (socket_fd < 3) {
        usage();
      }
    } else if (std::strcmp(option, "--local") == 0) {
      want_local = true;
    } else if (std::strcmp(option, "--local-key") == 0) {
      local_key = true;
    } else if (std::strcmp(option, "--modem-out") == 0 && has_value) {
      modem_out = argv[++arg];
    } else if (std::strcmp(option, "--local-out") == 0 && has_value) {
      local_out = argv[++arg];
    } else if (std::strcmp(option, "--timeout") == 0 && has_value) {
      timeout_s = std::atoi(argv[++arg]);
    } else {
      usage();
    }
  }
  if (arg >= argc || argc - arg >= kMostArgs) {
    usage();
  }

  Pty modem;
  Pty local;
  if (socket_fd >= 0) {
    makeSocketLine(modem);
  } else if (want_modem) {
    makePty(modem);
  }
  if (want_local) {
    makePty(local);
  }
  if (local_key) {
    if (!want_local) {
      usage();
    }
    answer(local.Master);
  }

  char* child_argv[kMostArgs];
  int child_argc = 0;
  for (int i = arg; i < argc; ++i) {
    child_argv[child_argc++] = substitute(argv[i], modem, local);
  }
  child_argv[child_argc] = nullptr;
  char* child_env[kMostArgs];
  for (int i = 0; i < env_count; ++i) {
    child_env[i] = substitute(env_in[i], modem, local);
  }
  child_env[env_count] = nullptr;

  static Drain modem_drain;
  static Drain local_drain;
  modem_drain.Fd = modem.Master;
  modem_drain.WatchPrompts = true;
  local_drain.Fd = local.Master;
  if (modem_out != nullptr && (modem_drain.Save = std::fopen(modem_out, "wb")) == nullptr) {
    fail(modem_out);
  }
  if (local_out != nullptr && (local_drain.Save = std::fopen(local_out, "wb")) == nullptr) {
    fail(local_out);
  }

  const long long started = nowNs();
  const pid_t pid = fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    setsid();
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    // Timed sleeps end when they are due, not up to 50 us later, so a
    // pause of known length can be taken off the wall time exactly.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (socket_fd >= 0 && dup2(modem.Slave, socket_fd) < 0) {  // kept across the exec
      _exit(126);
    }
    if (dir != nullptr && chdir(dir) != 0) {
      _exit(126);
    }
    execve(child_argv[0], child_argv, child_env);
    _exit(127);
  }
  const int pid_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pid_fd < 0) {
    fail("pidfd_open");
  }

  pollfd watched[3];
  int count = 0;
  watched[count++] = {pid_fd, POLLIN, 0};
  if (want_modem) {
    watched[count++] = {modem.Master, POLLIN, 0};
  }
  if (want_local) {
    watched[count++] = {local.Master, POLLIN, 0};
  }
  const long long deadline = started + static_cast<long long>(timeout_s) * 1000000000LL;
  bool timed_out = false;
  for (;;) {
    const long long left_ms = (deadline - nowNs()) / 1000000;
    if (left_ms <= 0) {
      timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    const int ready = poll(watched, static_cast<nfds_t>(count), static_cast<int>(left_ms));
    if (ready < 0 && errno != EINTR) {
      fail("poll");
    }
    if (ready <= 0) {
      continue;
    }
    if (watched[0].revents != 0) {
      break;
    }
    if (want_modem) {
      drainAvailable(modem_drain);
    }
    if (want_local) {
      drainAvailable(local_drain);
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      fail("wait4");
    }
  }
  const long long ended = nowNs();
  if (want_modem) {
    drainAvailable(modem_drain);
  }
  if (want_local) {
    drainAvailable(local_drain);
  }
  if (modem_drain.Save != nullptr) {
    std::fclose(modem_drain.Save);
  }
  if (local_drain.Save != nullptr) {
    std::fclose(local_drain.Save);
  }

  const auto us = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_usec;
  };
  int exit_status = -1;
  if (WIFEXITED(status)) {
    exit_status = WEXITSTATUS(status);
  }
  std::printf(
      "wall_us=%lld user_us=%lld sys_us=%lld maxrss_kib=%ld minflt=%ld status=%d timed_out=%d "
      "modem_bytes=%lld more=%lld end=%lld local_bytes=%lld modem=%s local=%s\n",
      (ended - started) / 1000, us(usage.ru_utime), us(usage.ru_stime), usage.ru_maxrss,
      usage.ru_minflt, exit_status, timed_out ? 1 : 0, modem_drain.Bytes, modem_drain.MorePrompts,
      modem_drain.EndPrompts, local_drain.Bytes, want_modem ? modem.SlavePath : "-",
      want_local ? local.SlavePath : "-");
  return 0;
}
