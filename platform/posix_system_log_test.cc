#include "platform/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform_test_support.h"

namespace mirvando {
namespace {

// Standard output and error may be the caller's own line, so a line for the
// system log must never show up there, whether or not a log daemon listens
// (on this test machine there may be none: then it goes to the log file).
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
    testing::ScratchFolder folder;
    PosixSystemLog log("/dev/log", folder.file("Mirvando.log"));
    log.error("error 53 (File not found) in section 200: read DOOR.SYS: No such file");
    log.error("bytes \x01\x1b[2J\xcd and a % sign %s %n");
    log.error(std::string(10000, 'x'));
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
// file beside the door, with the date and the time.
TEST(PosixSystemLog, LinesNoDaemonTakesGoToTheLogFileOneLineEach) {
  testing::ScratchFolder folder;
  const std::string file = folder.file("Mirvando.log");
  PosixSystemLog log(folder.file("no-daemon-here"), file);
  log.error("error 53 (File not found) in section 200: read DOOR.SYS");
  log.note("two\r\nlines");
  const std::regex entry(
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "error 53 \\(File not found\\) in section 200: read DOOR.SYS\n"
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} two  lines\n");
  const std::string written = contentOf(file);
  EXPECT_TRUE(std::regex_match(written, entry)) << written;
}

// Where a daemon listens it gets the line, and no file is made.
TEST(PosixSystemLog, LinesGoToTheDaemonWhereOneListens) {
  testing::ScratchFolder folder;
  const std::string socket_path = folder.file("log");
  const int daemon = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(daemon, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(0, ::bind(daemon, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  PosixSystemLog(socket_path, folder.file("Mirvando.log")).note("for the daemon");
  char got[256] = {};
  const ssize_t length = ::recv(daemon, got, sizeof got - 1, MSG_DONTWAIT);
  ::close(daemon);
  ASSERT_GT(length, 0);
  // The form syslog(3) sends: facility user, notice; the time; ident and pid.
  const std::regex sent("<13>[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} mirvando\\[" +
                        std::to_string(::getpid()) + "\\]: for the daemon");
  EXPECT_TRUE(std::regex_match(std::string(got, static_cast<std::size_t>(length)), sent)) << got;
  EXPECT_FALSE(std::ifstream(folder.file("Mirvando.log")).good());
}

}  // namespace
}  // namespace mirvando
