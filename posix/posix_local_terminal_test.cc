/*
 * Checks the sysop's terminal from the other end of a pseudo-terminal: output is read on the
 * master, keys are typed there, and the settings are inspected through the slave. The device and
 * the locale are read once, in the PosixLocalTerminal constructor, so a test sets its variables
 * before it builds the terminal. One fixture builds it lazily on a named device, one covers the
 * ways to end up without a screen, and one forks a child to give /dev/tty a meaning. Tests that
 * block the main thread use a helper thread to hang up or request a stop once the wait has begun.
 */
#include "posix/posix_local_terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"
#include "posix/posix_environment.h"
#include "posix/posix_stop_request.h"

namespace mirvando {
namespace {

using testing::PseudoTerminal;
using testing::RecordedLog;
using testing::ScopedEnvironment;
using testing::StandardStreamsSwap;
using testing::Watchdog;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The sysop's screen is a pseudo-terminal; the test reads the screen and
// types the keys on its master.
class LocalTerminalTest : public ::testing::Test {
 protected:
  // The C locale makes the terminal pass bytes through unconverted. A test that wants UTF-8
  // overrides LC_ALL before its first call of terminal().
  LocalTerminalTest() {
    scoped_.clearDoorVariables();
    scoped_.set("LC_ALL", "C");
    scoped_.set("MIRVANDO_LOCAL", pty_.slavePath());
  }

  // Builds the terminal on first use, so the environment at that moment decides its device and
  // encoding; later changes count only after terminal_.reset(). There is no lock, so tests with a
  // helper thread call it once before starting that thread.
  PosixLocalTerminal& terminal() {
    if (!terminal_) {
      terminal_ = std::make_unique<PosixLocalTerminal>(environment_, log_);
    }
    return *terminal_;
  }

  // Polls until a key comes or two seconds have passed.
  std::string pollUntilKey() {
    // pollKey never waits, and a typed byte may take a moment to reach the slave, so one empty
    // answer proves nothing yet.
    const auto start = Clock::now();
    while (msSince(start) < 2000) {
      if (std::string key = terminal().pollKey(); !key.empty()) {
        return key;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
  }

  Watchdog watchdog_;
  ScopedEnvironment scoped_;
  PseudoTerminal pty_;
  PosixEnvironment environment_;
  RecordedLog log_;
  // Declared last so that it is destroyed first: its destructor still writes to the
  // pseudo-terminal and restores its settings, and it holds a reference to log_.
  std::unique_ptr<PosixLocalTerminal> terminal_;
};

TEST_F(LocalTerminalTest, Utf8LocaleShowsCodePage437Glyphs) {
  scoped_.set("LC_ALL", "C.UTF-8");
  // Stays in the buffer until message() flushes, so both pieces arrive as one text. The escape
  // sequence is below 128 and passes unchanged, while 0xC9 becomes U+2554 and 0xFF a no-break
  // space.
  terminal().write("\x1b[1;36m\xC9\xCD\xBB");
  terminal().message("\xBA Hi \xB3\xFF");
  EXPECT_EQ("\x1b[1;36m\u2554\u2550\u2557\u2551 Hi \u2502\u00A0\r\n", pty_.received(100, 300));
}

TEST_F(LocalTerminalTest, OtherLocalesGetTheBytesAsBuilt) {
  terminal().message("\xBA Hi \xB3\xFF");
  EXPECT_EQ("\xBA Hi \xB3\xFF\r\n", pty_.received(100, 300));
}

TEST_F(LocalTerminalTest, OutputWaitsUntilAFlushingCall) {
  terminal().write("buffered\nLF alone");
  // The 17 bytes are far below the 4096 that would force a write, so nothing may arrive until
  // pollKey flushes before looking for a key.
  EXPECT_FALSE(pty_.anythingWithin(100));
  terminal().pollKey();
  // No output processing: LF stays LF, as the console driver would get it.
  EXPECT_EQ("buffered\nLF alone", pty_.received(17));
  terminal().clear();
  EXPECT_EQ("\x1b[2J\x1b[H", pty_.received(7));
  terminal().bell();
  EXPECT_EQ("\x07", pty_.received(1));
}

TEST_F(LocalTerminalTest, DestroyingFlushesWhatIsLeft) {
  terminal().write("last words");
  terminal_.reset();
  EXPECT_EQ("last words", pty_.received(10));
}

TEST_F(LocalTerminalTest, PollKeyGivesNothingOrOneKeyWithoutEcho) {
  // Also puts the terminal in keyboard mode before "x" is typed; typed earlier, the key would
  // still be echoed to the master.
  EXPECT_EQ("", terminal().pollKey());
  pty_.type("x");
  EXPECT_EQ("x", pollUntilKey());
  EXPECT_EQ("", terminal().pollKey());
  EXPECT_FALSE(pty_.anythingWithin(50));
}

TEST_F(LocalTerminalTest, WaitKeyGivesBytesAndWholeExtendedKeys) {
  struct Case {
    const char* Name;
    std::string Typed;
    std::vector<std::string> Keys;
  };
  // A lone ESC is handed out after the 25 ms grace brings no second byte. In ESC [ 1 5 ~ the
  // digits are below 0x40 and extend the sequence, and ~ (0x7E) ends it at five bytes; in ESC [ B
  // q the B ends it at three, leaving q as the next key.
  const Case cases[] = {
      {"letters one at a time", "ab", {"a", "b"}},
      {"Enter stays CR", "\r", {"\r"}},
      {"Ctrl-C is a key", "\x03", {"\x03"}},
      {"Ctrl-S is a key", "\x13", {"\x13"}},
      {"cursor up", "\x1b[A", {"\x1b[A"}},
      {"cursor key then letter", "\x1b[Bq", {"\x1b[B", "q"}},
      {"F1 application mode", "\x1bOP", {"\x1bOP"}},
      {"F1 Linux console", "\x1b[[A", {"\x1b[[A"}},
      {"F5 with parameter", "\x1b[15~", {"\x1b[15~"}},
      {"Escape alone", "\x1b", {"\x1b"}},
      {"Escape twice", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Escape then letter", "\x1bx", {"\x1b", "x"}},
      {"upper byte", "\xE9", {"\xE9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // In the first case this comes before the terminal exists. The bytes survive the change to
    // keyboard mode because TCSANOW, unlike TCSAFLUSH, does not discard pending input.
    pty_.type(c.Typed);
    for (const std::string& key : c.Keys) {
      EXPECT_EQ(key, terminal().waitKey());
    }
    // Nothing may be left over, or it would be taken for the first key of the next case.
    EXPECT_EQ("", terminal().pollKey());
  }
}

TEST_F(LocalTerminalTest, WaitKeyReturnsWhenTheTerminalGoesAway) {
  terminal();
  // The capture is evaluated here, on the main thread, so waiter is the thread about to block in
  // waitKey, not the helper. The hang-up thus meets a wait already in progress.
  std::thread hang_up([this, waiter = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(waiter));
    pty_.closeMaster();
  });
  const std::string key = terminal().waitKey();
  hang_up.join();
  EXPECT_EQ("", key);
  EXPECT_FALSE(terminal().hasScreen());
  // Once the terminal is marked gone, keyboardAlive is false and the wait loop is not entered at
  // all.
  EXPECT_EQ("", terminal().waitKey());
  EXPECT_EQ("", terminal().pollKey());
  EXPECT_NO_THROW(terminal().message("to the system log now"));
}

TEST_F(LocalTerminalTest, PauseEndsEarlyOnAKeyAndConsumesIt) {
  terminal();
  pty_.type("k");
  const auto start = Clock::now();
  terminal().pause(15000);
  // Far below the 15 seconds asked for, yet loose enough for a slow machine.
  EXPECT_LT(msSince(start), 5000);
  EXPECT_EQ("", terminal().pollKey());
}

TEST_F(LocalTerminalTest, PauseWithoutAKeyLastsItsTime) {
  terminal();
  const auto start = Clock::now();
  terminal().pause(60);
  // Slightly under 60 because msSince cuts fractions off: 59.9 ms counts as 59.
  EXPECT_GE(msSince(start), 55);
}

TEST_F(LocalTerminalTest, StopRequestEndsKeyWaitsAndPausesAtOnce) {
  // The stop request belongs to the whole process. Clearing it in a destructor covers every way
  // out of the test; left set, it would make key waits and pauses in later tests return at once.
  struct Cleared {
    ~Cleared() { clearStopRequest(); }
  } cleared;
  terminal();
  std::thread stopper([waiter = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(waiter));
    requestStop();
  });
  auto start = Clock::now();
  const std::string key = terminal().waitKey();
  stopper.join();
  EXPECT_EQ("", key);
  EXPECT_LT(msSince(start), 5000);

  pty_.type("k");  // a key does not bring the waits back
  start = Clock::now();
  terminal().pause(15000);
  EXPECT_EQ("", terminal().waitKey());
  EXPECT_LT(msSince(start), 5000);
  // The screen is still written: the sysop sees the run end.
  terminal().message("bye");
  // A stop is consulted only when the terminal takes no more output, so these five bytes still go
  // out.
  EXPECT_EQ("bye\r\n", pty_.received(5));
}

// Nobody can see a pause without a terminal, or end it with a key.
TEST_F(LocalTerminalTest, PauseWithoutAKeyboardTakesNoTime) {
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
  };
  const Case cases[] = {
      {"no local screen", [this] { scoped_.set("MIRVANDO_LOCAL", "none"); }},
      {"terminal gone", [this] {
         // Undoes the "none" of the case before. This case has to come last, since it closes the
         // master.
         scoped_.set("MIRVANDO_LOCAL", pty_.slavePath());
         terminal();
         pty_.closeMaster();
         // Closing the master alone changes nothing in the object; this wait notices the hang-up
         // and marks the terminal gone.
         terminal().waitKey();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Forces a new terminal, since the old one would keep the device chosen for the previous case.
    terminal_.reset();
    c.Prepare();
    const auto start = Clock::now();
    terminal().pause(15000);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_FALSE(terminal().hasScreen());
  }
}

TEST_F(LocalTerminalTest, KeyboardModeWhileOpenAndSettingsBackAfterwards) {
  termios before{};
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &before));
  // Guards the checks below: if the terminal started out without ICANON, they could not show that
  // keyboard mode switched it off.
  ASSERT_NE(0u, before.c_lflag & ICANON);
  terminal();
  termios during{};
  // Settings belong to the terminal device, not to a descriptor, so the test's own slave
  // descriptor sees what the object changed through its own.
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &during));
  EXPECT_EQ(0u, during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(0u, during.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(0u, during.c_oflag & OPOST);
  EXPECT_EQ(0, during.c_cc[VMIN]);
  EXPECT_EQ(0, during.c_cc[VTIME]);

  // restoreAll (as an exit path would call it) puts the settings back while
  // the terminal is still open ...
  PosixLocalTerminal::restoreAll();
  termios restored{};
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &restored));
  EXPECT_EQ(before.c_lflag, restored.c_lflag);

  // ... and so does the destructor.
  terminal_.reset();
  termios after{};
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &after));
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
  EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
}

TEST_F(LocalTerminalTest, StandardStreamsAreConsoleOnlyWhenBothAreTheScreen) {
  PseudoTerminal other;
  // Results are kept until the streams are back, because GoogleTest reports failures on standard
  // output, which is swapped inside the blocks.
  bool both_screen = false;
  bool input_only = false;
  bool other_device = false;
  terminal();
  {
    StandardStreamsSwap swap(pty_.slave(), pty_.slave());
    both_screen = terminal().standardStreamsAreConsole();
  }
  {
    StandardStreamsSwap swap(pty_.slave(), other.slave());
    // Both streams are terminals here, so isatty passes and only the comparison of devices can
    // refuse.
    input_only = terminal().standardStreamsAreConsole();
  }
  {
    StandardStreamsSwap swap(other.slave(), other.slave());
    other_device = terminal().standardStreamsAreConsole();
  }
  EXPECT_TRUE(both_screen);
  EXPECT_FALSE(input_only);
  EXPECT_FALSE(other_device);
}

class NoScreenTest : public ::testing::Test {
 protected:
  NoScreenTest() { scoped_.clearDoorVariables(); }

  Watchdog watchdog_;
  ScopedEnvironment scoped_;
  PosixEnvironment environment_;
  RecordedLog log_;
};

TEST_F(NoScreenTest, NoneMeansNoScreenAndKeyWaitsReturnAtOnce) {
  scoped_.set("MIRVANDO_LOCAL", "none");
  PosixLocalTerminal terminal(environment_, log_);
  EXPECT_FALSE(terminal.hasScreen());
  terminal.write("dropped");
  terminal.clear();
  terminal.bell();
  EXPECT_NO_THROW(terminal.message("goes to the system log"));
  // Exactly one line: write, clear and bell are dropped without a screen, and only message falls
  // back to the log.
  EXPECT_EQ(std::vector<std::string>{"goes to the system log"}, log_.lines);
  EXPECT_EQ("", terminal.pollKey());
  EXPECT_EQ("", terminal.waitKey());
  EXPECT_FALSE(terminal.standardStreamsAreConsole());
}

TEST_F(NoScreenTest, CallerOnStandardStreamsOrInheritedDescriptorMeansNoScreen) {
  struct Case {
    const char* Variable;
    const char* Value;
  };
  const Case cases[] = {{"MIRVANDO_COM1", "stdio"},
                        {"MIRVANDO_COM2", "fd:0"},
                        {"MIRVANDO_COM4", "fd:5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    ScopedEnvironment one;
    one.set(c.Variable, c.Value);
    EXPECT_FALSE(PosixLocalTerminal(environment_, log_).hasScreen());
  }
}

TEST_F(NoScreenTest, DeviceThatCannotBeOpenedMeansNoScreen) {
  scoped_.set("MIRVANDO_LOCAL", "/dev/mirvando-no-such-terminal");
  PosixLocalTerminal terminal(environment_, log_);
  EXPECT_FALSE(terminal.hasScreen());
  EXPECT_EQ("", terminal.waitKey());
}

// /dev/tty needs a controlling terminal: a child process gets the
// pseudo-terminal as its own, and reports by its exit status.
class ControllingTerminalTest : public ::testing::Test {
 protected:
  ControllingTerminalTest() { scoped_.clearDoorVariables(); }

  // Runs `check` in a child whose controlling terminal is the pty; its
  // result is the child's exit status.
  int inChild(const std::function<int()>& check) {
    // setsid leaves the child without a controlling terminal, and the open after it, without
    // O_NOCTTY, makes the pseudo-terminal the new one; the order matters. _exit keeps the child
    // from running the exit handlers and static destructors copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int fd = ::open(pty_.slavePath().c_str(), O_RDWR);
      if (fd < 0) {
        ::_exit(90);
      }
      ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 99 stands for a child that did not exit normally, such as one killed by a signal; 90 means
    // the slave could not be opened. Checks should return other values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }

  Watchdog watchdog_;
  ScopedEnvironment scoped_;
  PseudoTerminal pty_;
  PosixEnvironment environment_;
  RecordedLog log_;
};

TEST_F(ControllingTerminalTest, DefaultScreenIsTheControllingTerminal) {
  const int result = inChild([this] {
    PosixLocalTerminal terminal(environment_, log_);
    if (!terminal.hasScreen()) {
      return 1;
    }
    const int fd = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    // The screen was opened as /dev/tty and the streams by the slave's path. They match because
    // TIOCGDEV reports the terminal behind /dev/tty, where fstat would give /dev/tty's own number.
    const bool console = terminal.standardStreamsAreConsole();
    terminal.message("on the sysop's screen");
    return console ? 0 : 2;
  });
  EXPECT_EQ(0, result);
  EXPECT_EQ("on the sysop's screen\r\n", pty_.received(23));
}

TEST_F(ControllingTerminalTest, NoDefaultScreenWhenAModemVariableNamesTheSameDevice) {
  // The constructor opens /dev/tty, finds that port 2 names the same device by path, and closes it
  // again. Setting MIRVANDO_LOCAL would skip that comparison.
  scoped_.set("MIRVANDO_COM2", pty_.slavePath());
  const int result = inChild([this] {
    PosixLocalTerminal terminal(environment_, log_);
    return terminal.hasScreen() ? 1 : 0;
  });
  EXPECT_EQ(0, result);
}

}  // namespace
}  // namespace mirvando
