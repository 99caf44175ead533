/*
 * Runs a door program on two lines that the test holds the far ends of, feeds it scripted input
 * and gathers what it sends and how it ends. The constructor makes the scratch folder and the
 * lines; the attach, step and setting calls only prepare state, so they belong before the run that
 * is to use them. run() forks the door, then repeats a short turn: take the bytes waiting, carry
 * out the steps now due, see whether the child has ended. The lines are shared by nearly all
 * methods, and a master of -1 marks a line hung up, which later reads and writes pass over.
 */
#include "test/e2e/door_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "test/e2e/door_process.h"

namespace mirvando::e2e {
namespace {

constexpr const char* kFaketime = "/usr/bin/faketime";

// How long both lines must stay quiet before the closing pause is cut short,
// and before the output of a door that has exited counts as complete.
constexpr auto kQuiet = std::chrono::milliseconds(60);

// A copy of a master in the door would keep the line alive after the test closes its own, so a
// scripted hang-up would never reach the door.
void setCloseOnExec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    fail("fcntl");
  }
}

// drain() reads until nothing is left, so on a blocking descriptor its last read would stall the
// collecting loop.
void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    fail("fcntl");
  }
}

// Reads what is waiting on `fd` into `out`. Gives false once the other side
// has gone (end of file or EIO), true otherwise.
bool drain(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // An interrupted read ends the call like an empty line does; bytes still waiting are taken on
    // the next call.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return true;
    }
    return false;
  }
}

void writeAll(int fd, std::string_view bytes) {
  // A short write goes on with the rest. Empty keys write nothing, which is how markWhenSeen gets
  // a step that only notes the time.
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      fail("write to pseudo-terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The process faketime runs the door in: its child. faketime itself is
// given when no child is found.
pid_t doorProcess(pid_t faketime) {
  const std::string wanted = std::to_string(faketime);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (command) state ppid ...; the command may hold blanks and parentheses.
    const std::size_t after_command = line.rfind(')');
    // A process that ended between the listing and the read leaves the line empty; it is skipped.
    if (after_command == std::string::npos) {
      continue;
    }
    // Starting after the last parenthesis, "4711 (a) b) S 4700" gives state S and parent 4700;
    // splitting the whole line at blanks would misread such a command name.
    std::istringstream fields(line.substr(after_command + 1));
    std::string state;
    std::string parent;
    fields >> state >> parent;
    if (parent == wanted) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return faketime;
}

// The door starts with the default dispositions a BBS gives it, even when
// the tests run as a background job (whose shell ignores SIGINT and SIGQUIT).
// Except that faketime, which leads the session of the local terminal, must
// outlive a hang-up of that terminal to pass on the door's own exit status;
// the door sets its own handling of SIGHUP whatever it inherits.
void setBbsDispositions() {
  // exec keeps ignored signals ignored, so each one must be put back here, before the program is
  // started.
  for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    signal(signal_number, SIG_DFL);
  }
  // Has to follow the loop, which sets SIGHUP to its default too.
  signal(SIGHUP, SIG_IGN);
}

// faketime names its shared memory after its own process number and refuses
// to start when a faketime killed earlier left that name behind (process
// numbers come round again): this process's number is its now. In the child
// after the fork, so no allocation.
void removeStaleFaketimeNames() {
  // Room for the longer name: 26 characters, at most 20 for the number, and the final zero byte
  // make 47.
  char stale[64];
  std::snprintf(stale, sizeof stale, "/dev/shm/sem.faketime_sem_%ld", static_cast<long>(getpid()));
  unlink(stale);
  std::snprintf(stale, sizeof stale, "/dev/shm/faketime_shm_%ld", static_cast<long>(getpid()));
  unlink(stale);
}

}  // namespace

DoorHarness::DoorHarness() {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char templ[] = "/tmp/mirvando-e2e-XXXXXX";
  if (mkdtemp(templ) == nullptr) {
    fail("mkdtemp");
  }
  dir_ = templ;
  for (Pty* pty : {&modem_, &local_}) {
    char name[256];
    if (openpty(&pty->Master, &pty->Slave, name, nullptr, nullptr) != 0) {
      fail("openpty");
    }
    pty->SlavePath = name;
    setCloseOnExec(pty->Master);
    // The parent's slave does not pass through exec by itself: the door opens the path, or gets
    // the descriptor placeModemDescriptor puts in place.
    setCloseOnExec(pty->Slave);
    // Only the test's end. The flag belongs to the open file, so setting it on the slave would
    // also change how a descriptor handed to the door behaves.
    setNonBlocking(pty->Master);
  }
  // The sysop's terminal starts out the way a login shell leaves it: lines
  // and echo on. Output processing is off so the bytes arrive as written.
  termios mode{};
  if (tcgetattr(local_.Slave, &mode) != 0) {
    fail("tcgetattr");
  }
  // These two flags are what breakPauseWhenDue looks for to be cleared, and what noteEnd looks for
  // to be set again.
  mode.c_lflag |= ICANON | ECHO;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (tcsetattr(local_.Slave, TCSANOW, &mode) != 0) {
    fail("tcsetattr");
  }
  // A new pseudo-terminal reports a size of 0 by 0 until one is set.
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(local_.Slave, TIOCSWINSZ, &size);
}

DoorHarness::~DoorHarness() {
  for (Pty* pty : {&modem_, &local_}) {
    // A scripted hang-up has already closed this master and set it to -1; closing the old number
    // again could hit a descriptor opened since.
    if (pty->Master >= 0) {
      close(pty->Master);
    }
    if (pty->Slave >= 0) {
      close(pty->Slave);
    }
  }
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string DoorHarness::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

void DoorHarness::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path(name));
  }
}

std::optional<std::string> DoorHarness::readFile(std::string_view name) const {
  std::error_code error;
  // A folder gives nullopt as well as a missing name, and with the error code neither throws.
  if (!std::filesystem::is_regular_file(path(name), error)) {
    return std::nullopt;
  }
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DoorHarness::exists(std::string_view name) const {
  struct stat info {};
  // lstat looks at the name itself, so a symbolic link that points nowhere exists here, while
  // readFile gives nullopt for it.
  return lstat(path(name).c_str(), &info) == 0;
}

void DoorHarness::makeDir(std::string_view name) const {
  std::filesystem::create_directories(path(name));
}

std::vector<std::string> DoorHarness::listDir() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order, so tests could not compare the names without this.
  std::sort(names.begin(), names.end());
  return names;
}

void DoorHarness::attachModem(int port) {
  setEnv("MIRVANDO_COM" + std::to_string(port), modem_.SlavePath);
}

void DoorHarness::attachModemAsDescriptor(int port, int fd) {
  // Only noted here; the child puts the descriptor in place at the start. Port 1 with descriptor 7
  // sets MIRVANDO_COM1 to "fd:7".
  modem_descriptor_ = fd;
  setEnv("MIRVANDO_COM" + std::to_string(port), "fd:" + std::to_string(fd));
}

namespace {

// Two ends of a TCP connection over 127.0.0.1: the client's, then the
// server's.
std::pair<int, int> loopbackConnection() {
  int port = 0;
  const int listener = listenOnLoopback(port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const socklen_t length = sizeof address;
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // One thread can do both ends: the kernel completes the connection in the listener's queue, so
  // connect returns before accept4 is called.
  if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    fail("loopback connect");
  }
  const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (server < 0) {
    fail("loopback accept");
  }
  return {client, server};
}

}  // namespace

void DoorHarness::attachModemAsSocket(SocketKind kind, int fd) {
  // The pseudo-terminal is given up first, as the socket's two ends take over its Master and Slave
  // places and with them the rest of the harness.
  close(modem_.Master);
  close(modem_.Slave);
  if (kind == SocketKind::Pair) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      fail("socketpair");
    }
    modem_.Master = ends[0];
    modem_.Slave = ends[1];
  } else {
    std::tie(modem_.Master, modem_.Slave) = loopbackConnection();
  }
  modem_.SlavePath.clear();
  setNonBlocking(modem_.Master);
  modem_descriptor_ = fd;
}

std::string DoorHarness::leftOnLine(Stream line) const {
  const int fd = (line == Stream::Modem ? modem_ : local_).Slave;
  termios mode{};
  // In line mode, input without a line end would not be readable, so the terminal is made raw
  // first; TCSANOW keeps what is already queued. This overwrites the mode, which run() has noted
  // by then. A socket fails isatty and is read as it is.
  if (isatty(fd) && tcgetattr(fd, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
  }
  std::string left;
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    char buffer[256];
    // The slave is a blocking descriptor, so it is read only when poll, without waiting, reports
    // input.
    if (poll(&entry, 1, 0) != 1 || (entry.revents & POLLIN) == 0) {
      break;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    left.append(buffer, static_cast<std::size_t>(got));
  }
  return left;
}

void DoorHarness::sendToModemSocket(std::string_view bytes) const {
  // MSG_NOSIGNAL makes a vanished peer an ignored error instead of a SIGPIPE that would end the
  // test.
  send(modem_.Master, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void DoorHarness::holdModemOutput() const {
  // The hold applies to the terminal, not the descriptor, so it also stops a door that opened the
  // slave by its path.
  if (tcflow(modem_.Slave, TCOOFF) != 0) {
    fail("tcflow");
  }
}

void DoorHarness::setEnv(std::string_view name, std::string_view value) {
  for (auto& [n, v] : env_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  env_.emplace_back(name, value);
}

void DoorHarness::whenSeen(Stream seen, std::string text, Stream to, std::string keys) {
  steps_.push_back(Step{seen, std::move(text), false, to, std::move(keys)});
}

void DoorHarness::answerAfter(Stream seen, std::string text, std::string keys,
                              std::chrono::milliseconds delay) {
  Step step{seen, std::move(text), false, seen, std::move(keys)};
  step.Delay = delay;
  steps_.push_back(std::move(step));
}

void DoorHarness::hangUpWhenSeen(Stream seen, std::string text, Stream line) {
  steps_.push_back(Step{seen, std::move(text), true, line, ""});
}

void DoorHarness::signalWhenSeen(Stream seen, std::string text, int signal_number) {
  // The stream and the empty keys are only fillers: takeDueSteps tests the signal first.
  steps_.push_back(Step{seen, std::move(text), false, Stream::Modem, "", signal_number});
}

void DoorHarness::handOver(int fd, NoLine what, std::string_view file) {
  // The path is put together here, in the parent, so the child has only to open it. For a folder
  // `file` is ignored.
  handed_over_.push_back(HandedOver{fd, what, what == NoLine::Folder ? dir_ : path(file)});
}

namespace {

// In the child: the descriptor a board would pass for `what`, or -1.
int openNoLine(DoorHarness::NoLine what, const char* path) {
  using NoLine = DoorHarness::NoLine;
  switch (what) {
    case NoLine::Closed:
      return -1;
    case NoLine::RegularFile:
      // Opened without O_CREAT: the test must have written the file before the start, or the
      // descriptor stays closed.
      return open(path, O_RDWR);
    case NoLine::ReadOnlyFile:
      return open(path, O_RDONLY);
    case NoLine::Folder:
      return open(path, O_RDONLY | O_DIRECTORY);
    case NoLine::PipeReadEnd: {
      int ends[2];
      if (pipe(ends) != 0) {
        return -1;
      }
      // With the only write end closed, a reader of the pipe gets end of file at once.
      close(ends[1]);
      return ends[0];
    }
    case NoLine::DevNull:
      return open("/dev/null", O_RDWR);
  }
  return -1;
}

}  // namespace

void DoorHarness::placeModemDescriptor() const {
  if (modem_descriptor_ == modem_.Slave) {
    // dup2 onto the same number does nothing and would leave the close-on-exec flag set, so the
    // flag is cleared directly.
    fcntl(modem_.Slave, F_SETFD, 0);  // already in place: only keep it across exec
  } else if (modem_descriptor_ >= 0) {
    dup2(modem_.Slave, modem_descriptor_);  // the copy is kept across exec
  }
  for (const HandedOver& handed : handed_over_) {
    // Closing first is all that Closed needs. It also frees the number, so the open below may
    // return that very one: with 0 to 4 in use and 5 wanted it gives 5, which then must be neither
    // copied nor closed.
    close(handed.Fd);
    const int fd = openNoLine(handed.What, handed.Path.c_str());
    if (fd >= 0 && fd != handed.Fd) {
      dup2(fd, handed.Fd);
      close(fd);
    }
  }
}

pid_t DoorHarness::startDoor() const {
  // The order decides who runs whom: the outer program, faketime with its clock, the door command,
  // then the door's arguments.
  std::vector<std::string> words = run_under_;
  words.insert(words.end(), {kFaketime, clock_});
  words.insert(words.end(), door_command_.begin(), door_command_.end());
  words.insert(words.end(), arguments_.begin(), arguments_.end());
  const Exec exec(std::move(words), doorEnvironment(env_));
  return startInSession(exec, dir_, [this] {
    const int tty = open(local_.SlavePath.c_str(), O_RDWR);
    if (tty < 0) {
      // _exit leaves the test's own exit handlers and buffered output alone in the child; the 126
      // comes back as the run's exit status.
      _exit(126);
    }
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    // A descriptor that is itself 0, 1 or 2 is one of the standard streams and must stay open.
    if (tty > 2) {
      close(tty);
    }
    // Comes after tty is closed, since tty may have been given the number wanted for the modem. It
    // also lets handOver replace a standard stream.
    placeModemDescriptor();
    setBbsDispositions();
    removeStaleFaketimeNames();
    limitAddressSpaceHere();
  });
}

void DoorHarness::limitAddressSpaceHere() const {
  if (address_space_ > 0) {
    // The hard limit is set along with the soft one, so an unprivileged door cannot raise it;
    // child processes inherit both.
    const rlimit limit{static_cast<rlim_t>(address_space_), static_cast<rlim_t>(address_space_)};
    setrlimit(RLIMIT_AS, &limit);
  }
}

pid_t DoorHarness::startBare(long file_size_limit) const {
  // No local screen, unless the test named one.
  std::vector<std::pair<std::string, std::string>> env = env_;
  if (std::none_of(env.begin(), env.end(),
                   [](const auto& var) { return var.first == "MIRVANDO_LOCAL"; })) {
    // Added to a copy, so that a later run() in the same harness still has its local screen.
    env.emplace_back("MIRVANDO_LOCAL", "none");
  }
  const Exec exec(door_command_, doorEnvironment(env));
  return startInSession(exec, dir_, [this, file_size_limit] {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    placeModemDescriptor();
    // A write beyond the limit raises SIGXFSZ, or fails with EFBIG where that signal is ignored.
    if (file_size_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    limitAddressSpaceHere();
    // The user changes last, after the descriptors are open, so files handed over are opened with
    // the test's own rights.
    if (bare_user_ != static_cast<uid_t>(-1)) {
      umask(bare_umask_);
      const gid_t group = static_cast<gid_t>(bare_user_);
      // setuid must come last: once root is given up, setgroups and setgid would be refused. A
      // failure ends the child with 125 rather than running the door as the wrong user.
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(bare_user_) != 0) {
        _exit(125);
      }
    }
  });
}

bool DoorHarness::drainBoth(RunResult& result) {
  const std::size_t before = result.Modem.size() + result.Local.size();
  if (local_.Master >= 0) {
    drain(local_.Master, result.Local);
  }
  if (modem_.Master >= 0) {
    drain(modem_.Master, result.Modem);
  }
  // Both streams only grow, so a changed total means new bytes on either line.
  return result.Modem.size() + result.Local.size() != before;
}

void DoorHarness::takeDueSteps(pid_t pid, RunResult& result, Collecting& collecting) {
  std::string* streams[2] = {&result.Modem, &result.Local};
  while (result.StepsDone < steps_.size()) {
    const Step& step = steps_[result.StepsDone];
    const int seen = step.Seen == Stream::Modem ? 0 : 1;
    // DueAt is set while a step has been seen but still waits out its delay; the text is then not
    // searched for again in later turns.
    if (!collecting.DueAt) {
      const std::size_t at = streams[seen]->find(step.Text, collecting.SearchFrom[seen]);
      if (at == std::string::npos) {
        return;
      }
      // The next search on this stream starts behind the match: in "abcabc" a first step "abc"
      // moves it to 3, and a second one matches there, not at 0 again.
      collecting.SearchFrom[seen] = at + step.Text.size();
      collecting.DueAt = std::chrono::steady_clock::now() + step.Delay;
    }
    // Steps behind a waiting one wait too. Without a delay the due time has already come, so the
    // step is carried out in this same pass.
    if (std::chrono::steady_clock::now() < *collecting.DueAt) {
      return;
    }
    collecting.DueAt.reset();
    if (step.Signal != 0) {
      kill(doorProcess(pid), step.Signal);
    } else if (step.HangUp) {
      Pty& line = step.To == Stream::Modem ? modem_ : local_;
      if (line.Master >= 0) {
        close(line.Master);
        line.Master = -1;
      }
    } else {
      const int fd = step.To == Stream::Modem ? modem_.Master : local_.Master;
      // Keys for a line already hung up are dropped, but the step still counts as done and the
      // script goes on.
      if (fd >= 0) {
        writeAll(fd, step.Keys);
      }
    }
    ++result.StepsDone;
    // A step counts as activity, so the door gets the full quiet time to react before the closing
    // pause is cut short.
    collecting.LastOutput = std::chrono::steady_clock::now();
    result.StepAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
        collecting.LastOutput - collecting.Started));
  }
}

std::chrono::steady_clock::time_point DoorHarness::collectOneTurn(pid_t pid, RunResult& result,
                                                                    Collecting& collecting) {
  pollfd fds[2];
  nfds_t count = 0;
  // After a local hang-up this is -1, which poll skips.
  fds[count++] = pollfd{local_.Master, POLLIN, 0};
  if (modem_.Master >= 0) {
    fds[count++] = pollfd{modem_.Master, POLLIN, 0};
  }
  // The 10 ms bound keeps delayed steps, the hook and the check for the door's end going while the
  // lines are silent. The result is not needed, as the masters are read without blocking.
  poll(fds, count, 10);

  const auto now = std::chrono::steady_clock::now();
  if (drainBoth(result)) {
    collecting.LastOutput = now;
  }
  // Runs after the draining, so text that arrived in this turn is answered in this turn.
  takeDueSteps(pid, result, collecting);
  if (poll_hook_) {
    poll_hook_();
  }
  return now;
}

bool DoorHarness::breakPauseWhenDue(const RunResult& result, const Collecting& collecting,
                                    std::chrono::steady_clock::time_point now) {
  // `now` was read before this turn's steps, so a step just taken makes the difference negative,
  // which counts as not quiet. An empty script is done from the start.
  if (result.StepsDone != steps_.size() || now - collecting.LastOutput < kQuiet) {
    return false;
  }
  termios mode{};
  // Both flags must be off: the door has then left line mode, and a single blank reaches it
  // without Enter.
  if (tcgetattr(local_.Slave, &mode) != 0 || (mode.c_lflag & (ICANON | ECHO)) != 0) {
    return false;
  }
  if (local_.Master >= 0) {
    writeAll(local_.Master, " ");
  }
  return true;
}

void DoorHarness::noteEnd(int status, RunResult& result) const {
  // After a timeout the status only shows the harness's own SIGKILL, so ExitStatus stays -1 and
  // EndSignal 0.
  if (!result.TimedOut && WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  }
  if (!result.TimedOut && WIFSIGNALED(status)) {
    result.EndSignal = WTERMSIG(status);
  }
  termios mode{};
  // Works after the door has gone because the parent's open slave keeps the terminal's settings.
  if (tcgetattr(local_.Slave, &mode) == 0) {
    result.LocalCookedAfter = (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
  }
}

RunResult DoorHarness::run(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const pid_t pid = startDoor();

  RunResult result;
  Collecting collecting;
  const auto started = Clock::now();
  collecting.LastOutput = started;
  collecting.Started = started;
  // With keepPause this starts as true, so the blank is never typed.
  bool pause_broken = !break_pause_;
  bool exited = false;
  int status = 0;

  for (;;) {
    const auto now = collectOneTurn(pid, result, collecting);
    // The child can be waited for only once; `exited` keeps later turns from asking again.
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      // Starts the quiet time afresh at the exit, so at least 60 ms of further reading follow even
      // when the door had long been silent.
      collecting.LastOutput = Clock::now();
      result.Elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(collecting.LastOutput - started);
    }
    if (exited) {
      // Bytes written just before the exit may still be on their way to the
      // master; take them until both lines have been quiet for a while.
      if (Clock::now() - collecting.LastOutput >= kQuiet) {
        break;
      }
      continue;
    }
    if (!pause_broken) {
      pause_broken = breakPauseWhenDue(result, collecting, now);
    }
    if (now - started > timeout) {
      // The whole process group, because the door is faketime's child and would outlive it; the
      // second call covers a child that does not lead a group yet.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.TimedOut = true;
      // Takes what was written up to the kill, so a timed-out run can still be described.
      drainBoth(result);
      break;
    }
  }
  noteEnd(status, result);
  return result;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // As a signed char, byte E9 would be negative and print as FFFFFFE9, too long for the buffer
    // below.
    auto u = static_cast<unsigned char>(c);
    // The backslash is written as \x5C, so an escape in the output always stands for a real byte
    // and not for the same text in the input.
    if (u >= 32 && u < 127 && c != '\\') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", u);
      out += code;
      if (c == '\n') {
        out += '\n';  // so that a failure message shows a diff line by line
      }
    }
  }
  return out;
}

}  // namespace mirvando::e2e
