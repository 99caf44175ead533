/*
 * Runs the environment reader and the spawner against the real system: shell scripts leave what
 * they saw in files of a scratch folder, which a test reads back once runAndWait has returned.
 * Environment, standard streams, signal actions and the stop request belong to the whole process,
 * so a test that changes one puts it back. A stop request left set would make later runAndWait
 * calls return without starting anything.
 */
#include "posix/posix_environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/platform_test_support.h"
#include "posix/posix_file_system.h"
#include "posix/posix_stop_request.h"

extern char** environ;

namespace mirvando {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

TEST(PosixEnvironment, StringsAreTheProcessEnvironmentInOrder) {
  ScopedEnvironment scoped;
  scoped.set("MIRVANDO_TEST_EMPTY", "");
  scoped.set("COMSPECX", "C:\\COMMAND.COM");
  std::vector<std::string> expected;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    expected.emplace_back(*entry);
  }
  const std::vector<std::string> strings = PosixEnvironment().strings();
  EXPECT_EQ(expected, strings);
  // The expected list comes from the same walk over environ, so these two tie it to known entries:
  // whole NAME=value strings, with the '=' kept when the value is empty.
  EXPECT_NE(strings.end(), std::find(strings.begin(), strings.end(), "COMSPECX=C:\\COMMAND.COM"));
  EXPECT_NE(strings.end(), std::find(strings.begin(), strings.end(), "MIRVANDO_TEST_EMPTY="));
}

TEST(PosixEnvironment, VariableTellsUnsetFromEmpty) {
  ScopedEnvironment scoped;
  scoped.set("MIRVANDO_TEST_EMPTY", "");
  scoped.set("MIRVANDO_TEST_UNSET", std::nullopt);
  scoped.set("MIRVANDO_TEST_VALUE", "a=b c");
  const PosixEnvironment environment;
  EXPECT_EQ(std::optional<std::string>(""), environment.variable("MIRVANDO_TEST_EMPTY"));
  EXPECT_EQ(std::nullopt, environment.variable("MIRVANDO_TEST_UNSET"));
  EXPECT_EQ(std::optional<std::string>("a=b c"), environment.variable("MIRVANDO_TEST_VALUE"));
}

class PosixSpawnerTest : public ::testing::Test {
 protected:
  // Gives 0 when the program was started, whatever its exit status; an exception other than
  // DoorError passes through and fails the test.
  static int errorOf(const std::string& program) {
    try {
      PosixSpawner().runAndWait(program, {});
    } catch (const DoorError& error) {
      return static_cast<int>(error.number());
    }
    return 0;
  }

  ScratchFolder folder_;
};

TEST_F(PosixSpawnerTest, RunsTheProgramWithItsArgumentsAndWaitsForItsEnd) {
  const std::string out = folder_.file("out");
  // The sleep shows that runAndWait returns only after the child has ended.
  PosixSpawner().runAndWait(
      "/bin/sh", {"-c", "sleep 0.2; printf '%s|%s|%s' \"$0\" \"$1\" \"$2\" > \"$3\"", "/C",
                  "C:\\COMMAND.COM", "/c", out});
  // The words after the script of sh -c count from $0, so /C is $0 and the output path is $3.
  EXPECT_EQ("/C|C:\\COMMAND.COM|/c", PosixFileSystem().readFile(out));
}

TEST_F(PosixSpawnerTest, ExitStatusIsNotReported) {
  EXPECT_NO_THROW(PosixSpawner().runAndWait("/bin/true", {}));
  EXPECT_NO_THROW(PosixSpawner().runAndWait("/bin/false", {}));
}

// Nothing the child prints may reach the door's own streams (in stdio mode
// they are the caller's line).
TEST_F(PosixSpawnerTest, ChildStandardStreamsAreNull) {
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  const std::string marker = folder_.file("read");
  {
    testing::StandardStreamsSwap swap(pipe_ends[0], pipe_ends[1]);
    const int saved_error = ::dup(2);
    ::dup2(pipe_ends[1], 2);
    PosixSpawner().runAndWait(
        "/bin/sh", {"-c", "echo out; echo err >&2; read x; echo \"[$x]\" > " + marker});
    ::dup2(saved_error, 2);
    ::close(saved_error);
  }
  ::close(pipe_ends[1]);
  EXPECT_EQ("", testing::PseudoTerminal::readWithTimeout(pipe_ends[0], 1, 100));
  ::close(pipe_ends[0]);
  // An inherited pipe would have handed read the child's own "out" and left [out]; /dev/null ends
  // at once and leaves x empty.
  EXPECT_EQ("[]\n", PosixFileSystem().readFile(marker));
}

// The door ignores these signals for itself; the interpreter it starts must
// not inherit that.
TEST_F(PosixSpawnerTest, SignalsTheDoorIgnoresAreDefaultInTheChild) {
  const int signals[] = {SIGPIPE, SIGHUP, SIGTTOU, SIGTTIN, SIGXFSZ};
  constexpr int kCount = static_cast<int>(std::size(signals));
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved[kCount] {};
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(signals[i], &ignore, &saved[i]);
  }
  const std::string out = folder_.file("ignored");
  // $$ is the shell's own pid, so sed reports the shell's ignored signals, not its own.
  PosixSpawner().runAndWait("/bin/sh",
                            {"-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > " + out});
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(signals[i], &saved[i], nullptr);
  }
  // SigIgn is a hexadecimal mask in which signal n is bit n - 1: SIGHUP (1) is 0x1, SIGPIPE (13)
  // is 0x1000.
  const unsigned long long ignored = std::stoull(PosixFileSystem().readFile(out), nullptr, 16);
  for (int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    EXPECT_EQ(0u, ignored & (1ull << (signal_number - 1)));
  }
}

TEST_F(PosixSpawnerTest, ProgramThatCannotBeRunIsFileNotFound) {
  const std::string not_executable = folder_.file("plain.txt");
  PosixFileSystem().replaceFile(not_executable, "not a program\n");
  const std::string no_format = folder_.file("junk");
  // The execute bit set below gets this file past the permission check, so exec fails on its
  // content (ENOEXEC) and not with EACCES like plain.txt; spawnErrorNumber maps both to
  // FileNotFound.
  PosixFileSystem().replaceFile(no_format, std::string("\x01\x02\x03\x04junk", 8));
  ::chmod(no_format.c_str(), 0755);
  struct Case {
    const char* Name;
    std::string Program;
  };
  const Case cases[] = {
      {"missing", folder_.file("COMMAND.COM")},
      {"missing folder", "/no/such/dir/sh"},
      {"DOS name", "\\COMMAND.COM"},
      {"not executable", not_executable},
      {"not a program", no_format},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound), errorOf(c.Program));
  }
}

// The door asked to stop must not wait for a command interpreter that runs
// on: the child is ended, by SIGTERM or, when it ignores that, by SIGKILL.
TEST_F(PosixSpawnerTest, StopRequestEndsTheChildItWaitsFor) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* Name;
    std::string Script;
  };
  // With exec, sleep becomes the very process that is signalled, and an ignored SIGTERM stays
  // ignored across it, which leaves the second case to the SIGKILL after the 200 ms grace.
  const Case cases[] = {
      {"ends on SIGTERM", "exec sleep 30"},
      {"ignores SIGTERM", "trap '' TERM; exec sleep 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing::Watchdog watchdog;
    // The stop is held back until this thread waits: one that came sooner would make runAndWait
    // return before the spawn, with no child to end.
    std::thread stopper([waiter = ::gettid()] {
      EXPECT_TRUE(testing::waitUntilWaiting(waiter));
      requestStop();
    });
    const auto start = Clock::now();
    PosixSpawner().runAndWait("/bin/sh", {"-c", c.Script});
    const auto waited = Clock::now() - start;
    // Joining first keeps a late requestStop from landing after the clear.
    stopper.join();
    clearStopRequest();
    EXPECT_LT(waited, std::chrono::seconds(10));
  }
}

TEST_F(PosixSpawnerTest, NothingIsStartedOnceAStopIsRequested) {
  const std::string out = folder_.file("started");
  requestStop();
  PosixSpawner().runAndWait("/bin/sh", {"-c", "echo yes > " + out});
  clearStopRequest();
  // readFile has to throw because the file was never made; IllegalFunctionCall only stands for a
  // read that succeeded.
  EXPECT_EQ(ErrorNumber::FileNotFound, [&] {
    try {
      PosixFileSystem().readFile(out);
    } catch (const DoorError& error) {
      return error.number();
    }
    return ErrorNumber::IllegalFunctionCall;
  }());
}

TEST_F(PosixSpawnerTest, ProgramIsNotLookedForOnThePath) {
  // A name without a slash is taken from the current folder by posix_spawn, where posix_spawnp
  // would search PATH.
  EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound), errorOf("true"));
}

}  // namespace
}  // namespace mirvando
