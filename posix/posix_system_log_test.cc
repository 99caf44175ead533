#include "posix/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

// A log daemon's socket of `type` in a scratch folder, so that no test
// sends a line to the host's own system log.
class ScratchLogSocket {
 public:
  ScratchLogSocket(const testing::ScratchFolder& folder, int type)
      : path_(folder.file("log")), fd_(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path_.size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    if (type == SOCK_STREAM) {
      EXPECT_EQ(0, ::listen(fd_, 4));
    }
  }
  ~ScratchLogSocket() { ::close(fd_); }
  ScratchLogSocket(const ScratchLogSocket&) = delete;
  ScratchLogSocket& operator=(const ScratchLogSocket&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  /// Everything one connection to a stream socket sent, to its end.
  std::string acceptedContent() const {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(connection, 0);
    std::string content;
    char part[65536];
    ssize_t length;
    while ((length = ::read(connection, part, sizeof part)) > 0) {
      content.append(part, static_cast<std::size_t>(length));
    }
    ::close(connection);
    return content;
  }

 private:
  std::string path_;
  int fd_;
};

// The start of a line as syslog(3) sends it: facility user, the priority;
// the time; ident and pid.
std::string sentLineStart(int priority) {
  return "<" + std::to_string(priority) +
         ">[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} mirvando\\[" +
         std::to_string(::getpid()) + "\\]: ";
}

// Standard output and error may be the caller's own line, so a line for the
// system log must never show up there.
TEST(PosixSystemLog, WritesNothingToTheStandardStreamsAndNeverFails) {
  testing::Watchdog watchdog;
  int out[2];
  ASSERT_EQ(0, ::pipe(out));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    {
      // Gone before _exit, which runs no destructor.
      testing::ScratchFolder folder;
      ScratchLogSocket daemon(folder, SOCK_DGRAM);
      PosixSystemLog log(daemon.path(), folder.file("Mirvando.log"));
      log.error("error 53 (File not found) in section 200: read DOOR.SYS: No such file");
      log.error("bytes \x01\x1b[2J\xcd and a % sign %s %n");
      log.error(std::string(10000, 'x'));
    }
    ::_exit(0);
  }
  ::close(out[1]);
  const std::string printed = testing::PseudoTerminal::readWithTimeout(out[0], 1, 5000);
  ::close(out[0]);
  int status = -1;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ("", printed);
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// With no log daemon the lines still reach the sysop: one line each in the
// file beside the door, with the date and the time, every byte visible.
TEST(PosixSystemLog, LinesNoDaemonTakesGoToTheLogFileOneLineEach) {
  testing::ScratchFolder folder;
  const std::string file = folder.file("Mirvando.log");
  PosixSystemLog log(folder.file("no-daemon-here"), file);
  log.error("error 53 (File not found) in section 200: read DOOR.SYS");
  log.note("two\r\nlines");
  log.note("raw \x1b[2J\x07\xcd\x7f bytes");
  const std::regex entry(
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "error 53 \\(File not found\\) in section 200: read DOOR.SYS\n"
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} two\\^M\\^Jlines\n"
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} raw \\^\\[\\[2J\\^G"
      "\\\\xCD\\^\\? bytes\n");
  const std::string written = contentOf(file);
  EXPECT_TRUE(std::regex_match(written, entry)) << written;
}

// Where a daemon listens it gets the line, every byte visible, and no file
// is made.
TEST(PosixSystemLog, LinesGoToTheDaemonWhereOneListens) {
  testing::ScratchFolder folder;
  ScratchLogSocket daemon(folder, SOCK_DGRAM);
  PosixSystemLog(daemon.path(), folder.file("Mirvando.log")).note("for the \x1b[1mdaemon\r\n");
  char got[256] = {};
  const ssize_t length = ::recv(daemon.fd(), got, sizeof got - 1, MSG_DONTWAIT);
  ASSERT_GT(length, 0);
  const std::regex sent(sentLineStart(13) + "for the \\^\\[\\[1mdaemon\\^M\\^J");
  EXPECT_TRUE(std::regex_match(std::string(got, static_cast<std::size_t>(length)), sent)) << got;
  EXPECT_FALSE(std::ifstream(folder.file("Mirvando.log")).good());
}

// On a stream socket each message ends with a NUL, as syslog(3) frames it;
// one the socket takes only a part of is not written to the file as well.
TEST(PosixSystemLog, StreamSocketGetsEachLineEndedByANul) {
  testing::ScratchFolder folder;
  ScratchLogSocket daemon(folder, SOCK_STREAM);
  PosixSystemLog(daemon.path(), folder.file("Mirvando.log")).error("over a stream");
  const std::string got = daemon.acceptedContent();
  EXPECT_TRUE(std::regex_match(got, std::regex(sentLineStart(11) + "over a stream"
                                               "[\\x00]"))) << got;

  // Far more than the socket buffers: no reader takes it.
  PosixSystemLog(daemon.path(), folder.file("Mirvando.log")).error(std::string(16 << 20, 'x'));
  const std::string part = daemon.acceptedContent();
  EXPECT_EQ(0u, part.find("<11>"));
  EXPECT_LT(part.size(), std::size_t{16} << 20);
  EXPECT_FALSE(std::ifstream(folder.file("Mirvando.log")).good());
}

// Sockets connected to `daemon` without blocking until it takes no more: a
// stream listener's backlog, or a datagram socket's queue, full.
std::vector<int> fillUp(const ScratchLogSocket& daemon, int type) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, daemon.path().c_str(), sizeof address.sun_path - 1);
  const auto* to = reinterpret_cast<const sockaddr*>(&address);
  std::vector<int> held;
  for (int tries = 0; tries < 100000; ++tries) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (type == SOCK_STREAM && ::connect(fd, to, sizeof address) != 0) {
      EXPECT_EQ(EAGAIN, errno);
      ::close(fd);
      return held;
    }
    held.push_back(fd);
    if (type == SOCK_DGRAM) {
      EXPECT_EQ(0, ::connect(fd, to, sizeof address));
      while (::send(fd, "<13>filler", 10, MSG_DONTWAIT) == 10) {
      }
      EXPECT_EQ(EAGAIN, errno);
      return held;
    }
  }
  ADD_FAILURE() << "the daemon's socket never filled up";
  return held;
}

// A daemon that is there and takes nothing (a stream listener that accepts
// no connection, its backlog full; a datagram socket nobody reads, its queue
// full) keeps a line a moment at most, without blocking: the lines go to the
// file, every one of them, and the check finds no system log. The watchdog
// ends a wait for ever.
TEST(PosixSystemLog, DaemonThatTakesNothingCostsAMomentAndTheLinesGoToTheFile) {
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    SCOPED_TRACE(type == SOCK_STREAM ? "stream, backlog full" : "datagram, queue full");
    testing::Watchdog watchdog(20);
    testing::ScratchFolder folder;
    ScratchLogSocket daemon(folder, type);
    if (type == SOCK_STREAM) {
      ASSERT_EQ(0, ::listen(daemon.fd(), 0));
    }
    const std::vector<int> held = fillUp(daemon, type);
    PosixSystemLog log(daemon.path(), folder.file("Mirvando.log"));
    log.error("error 70 (Permission denied) in section 500");
    log.note("a second line");
    const std::regex lines(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
        "error 70 \\(Permission denied\\) in section 500\n"
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} a second line\n");
    const std::string written = contentOf(folder.file("Mirvando.log"));
    EXPECT_TRUE(std::regex_match(written, lines)) << written;
    if (type == SOCK_STREAM) {
      EXPECT_FALSE(systemLogListening(daemon.path()));
    }
    for (int fd : held) {
      ::close(fd);
    }
  }
}

// A stream daemon that accepts and never reads: the line it has a part of
// is not written to the file as well, and the lines after it go to the
// file at once.
TEST(PosixSystemLog, StreamDaemonThatNeverReadsGetsNoMoreLines) {
  testing::Watchdog watchdog(20);
  testing::ScratchFolder folder;
  ScratchLogSocket daemon(folder, SOCK_STREAM);
  EXPECT_TRUE(systemLogListening(daemon.path()));
  PosixSystemLog log(daemon.path(), folder.file("Mirvando.log"));
  log.error(std::string(16 << 20, 'x'));
  log.note("after the stuck one");
  const std::string written = contentOf(folder.file("Mirvando.log"));
  EXPECT_TRUE(std::regex_match(written, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} "
                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2} after the stuck "
                                                   "one\n")))
      << written.substr(0, 200);
}

}  // namespace
}  // namespace mirvando
