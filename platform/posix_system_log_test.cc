#include "platform/posix_system_log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/platform_test_support.h"

namespace mirvando {
namespace {

// Standard output and error may be the caller's own line, so a line for the
// system log must never show up there, whether or not a log daemon listens
// (on this test machine there may be none: then the line is simply lost).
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
    PosixSystemLog log;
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

}  // namespace
}  // namespace mirvando
