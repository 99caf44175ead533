#include "posix/posix_serial_ports.h"
#include "inputs/seconds_variable.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "inputs/com_variable.h"
#include "posix/platform_test_support.h"
#include "posix/posix_environment.h"
#include "posix/posix_local_terminal.h"
#include "posix/posix_stop_request.h"

namespace mirvando {
namespace {

using testing::PseudoTerminal;
using testing::RecordedLog;
using testing::ScopedEnvironment;
using testing::StandardStreamsSwap;
using testing::Watchdog;

constexpr unsigned kConnected = 0xB0;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Forgets a stop request when the test ends, so the next test in the same
// process starts clean.
struct StopRequestCleared {
  ~StopRequestCleared() { clearStopRequest(); }
};

// A descriptor closed on scope exit.
struct OwnedFd {
  explicit OwnedFd(int fd) : Fd(fd) {}
  ~OwnedFd() {
    if (Fd >= 0) {
      ::close(Fd);
    }
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Fd;
};

PortSettings rawEightBits() {
  PortSettings settings;
  settings.Speed = 9600;
  settings.Parity = 'N';
  settings.DataBits = 8;
  settings.StopBits = 1;
  settings.CtsTimeoutMs = 0;
  settings.DsrTimeoutMs = 0;
  settings.CdTimeoutMs = 0;
  settings.OpenTimeoutMs = 0;
  return settings;
}

// Ports built after the test has set its variables; no local screen unless
// the test names one.
class SerialPortsTest : public ::testing::Test {
 protected:
  SerialPortsTest() {
    scoped_.clearDoorVariables();
    scoped_.set("MIRVANDO_LOCAL", "none");
  }

  PosixSerialPorts& ports() {
    if (!ports_) {
      terminal_ = std::make_unique<PosixLocalTerminal>(environment_, log_);
      ports_ = std::make_unique<PosixSerialPorts>(environment_, *terminal_, log_,
                                                  readIdleTimeout(environment_).Seconds,
                                                  InheritedDescriptors::noteOpenNow());
    }
    return *ports_;
  }

  std::unique_ptr<ModemLine> openCom1(const PortSettings& settings = rawEightBits(),
                                      const std::string& handed_over_line = "") {
    return ports().open(1, settings, 0x3FC, handedOverLineFrom(handed_over_line));
  }

  int openError(int port, const PortSettings& settings = rawEightBits()) {
    try {
      ports().open(port, settings, 0, {});
    } catch (const DoorError& error) {
      return static_cast<int>(error.number());
    }
    return 0;
  }

  Watchdog watchdog_;
  ScopedEnvironment scoped_;
  PosixEnvironment environment_;
  RecordedLog log_;
  std::unique_ptr<PosixLocalTerminal> terminal_;
  std::unique_ptr<PosixSerialPorts> ports_;
};

class PtyLineTest : public SerialPortsTest {
 protected:
  PtyLineTest() { scoped_.set("MIRVANDO_COM1", pty_.slavePath()); }
  PseudoTerminal pty_;
};

TEST_F(PtyLineTest, BytesReachTheCallerUnchangedOnlyWhenFlushed) {
  const std::string bytes("\r\n\x1b[0;36m\xC9\xCD\xFF\0A\n\r\x7f\x03", 18);
  auto line = openCom1();
  line->write(bytes);
  EXPECT_FALSE(pty_.anythingWithin(100));
  line->flush();
  EXPECT_EQ(bytes, pty_.received(bytes.size()));
}

TEST_F(PtyLineTest, PortDefaultsOpenALineWithoutModemLinesAtOnce) {
  PortSettings defaults;  // 300 baud, E,7,1, CTS and DSR awaited 1000 ms
  auto line = openCom1(defaults);
  EXPECT_EQ(kConnected, line->modemStatus());
  line->write("\xFF\xB3");
  line->flush();
  EXPECT_EQ("\xFF\xB3", pty_.received(2));
}

TEST_F(PtyLineTest, LineIsRawWithCarrierIgnoredAndHangUpOnClose) {
  PortSettings settings = rawEightBits();
  settings.StopBits = 2;
  auto line = openCom1(settings);
  termios applied{};
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &applied));
  EXPECT_EQ(0u, applied.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(0u, applied.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
  EXPECT_EQ(0u, applied.c_oflag & OPOST);
  EXPECT_EQ(CLOCAL | CREAD | HUPCL | CSTOPB, applied.c_cflag & (CLOCAL | CREAD | HUPCL | CSTOPB));
  EXPECT_EQ(0u, applied.c_cflag & CRTSCTS);
  EXPECT_EQ(1, applied.c_cc[VMIN]);
  EXPECT_EQ(0, applied.c_cc[VTIME]);
  EXPECT_EQ(static_cast<speed_t>(B9600), ::cfgetospeed(&applied));
}

// 0 is the speed a DOOR32.SYS rate above 65535 opens at: it must never become
// B0, which hangs the line up.
TEST_F(PtyLineTest, NonStandardSpeedKeepsTheSpeedTheLineHad) {
  for (unsigned speed : {14400u, 0u}) {
    SCOPED_TRACE(speed);
    termios before{};
    ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &before));
    ::cfsetispeed(&before, B2400);
    ::cfsetospeed(&before, B2400);
    ASSERT_EQ(0, ::tcsetattr(pty_.slave(), TCSANOW, &before));
    PortSettings settings = rawEightBits();
    settings.Speed = speed;
    auto line = openCom1(settings);
    termios applied{};
    ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &applied));
    EXPECT_EQ(static_cast<speed_t>(B2400), ::cfgetospeed(&applied));
    EXPECT_EQ(static_cast<speed_t>(B2400), ::cfgetispeed(&applied));
  }
}

TEST_F(PtyLineTest, ReadByteGivesEachKeyByteAsSent) {
  auto line = openCom1();
  pty_.type(std::string("y\r\x03\xFF\0", 5));
  EXPECT_EQ('y', line->readByte());
  EXPECT_EQ(0x0D, line->readByte());
  EXPECT_EQ(0x03, line->readByte());
  EXPECT_EQ(0xFF, line->readByte());
  EXPECT_EQ(0x00, line->readByte());
}

TEST_F(PtyLineTest, ReadByteSendsWhatWasWrittenFirst) {
  auto line = openCom1();
  line->write("MORE (Y/n)? ");
  pty_.type("n");
  EXPECT_EQ('n', line->readByte());
  EXPECT_EQ("MORE (Y/n)? ", pty_.received(12));
}

TEST_F(PtyLineTest, CallerHangingUpIsSeenByStatusAndRead) {
  auto line = openCom1();
  EXPECT_EQ(kConnected, line->modemStatus());
  pty_.closeMaster();
  EXPECT_EQ(0x00u, line->modemStatus());
  EXPECT_EQ(-1, line->readByte());
  line->write("lost");
  EXPECT_NO_THROW(line->flush());
  EXPECT_NO_THROW(line->close());
}

TEST_F(PtyLineTest, WaitingReadEndsWhenTheCallerHangsUp) {
  auto line = openCom1();
  std::thread hang_up([this, reader = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(reader));
    pty_.closeMaster();
  });
  const int got = line->readByte();
  hang_up.join();
  EXPECT_EQ(-1, got);
  EXPECT_EQ(0x00u, line->modemStatus());
  EXPECT_EQ(-1, line->readByte());
}

// A BBS that hangs up may send SIGHUP and keep its end of the line open:
// the wait for the caller's key ends all the same, and the line counts as
// gone, so nothing more reaches it.
TEST_F(PtyLineTest, StopRequestEndsAWaitingReadAndTheLineCountsAsGone) {
  StopRequestCleared cleared;
  auto line = openCom1();
  line->write("MORE? ");
  std::thread stopper([reader = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(reader));
    requestStop();
  });
  const auto start = Clock::now();
  const int got = line->readByte();
  stopper.join();
  EXPECT_EQ(-1, got);
  EXPECT_LT(msSince(start), 5000);
  EXPECT_EQ("MORE? ", pty_.received(6));  // sent before the wait began
  EXPECT_EQ(0x00u, line->modemStatus());
  pty_.type("s");
  EXPECT_EQ(-1, line->readByte());
  line->write("\r \r\n\r\r");
  line->flush();
  EXPECT_NO_THROW(line->close());
  EXPECT_FALSE(pty_.anythingWithin(100));
}

TEST_F(PtyLineTest, StopRequestDropsWhatWasNotYetSent) {
  StopRequestCleared cleared;
  auto line = openCom1();
  line->write("held back");
  requestStop();
  EXPECT_EQ(0x00u, line->modemStatus());
  line->close();
  EXPECT_FALSE(pty_.anythingWithin(100));
}

// Each wait has the whole idle time: keys that come less than a second
// apart keep a caller on line however long the call lasts.
TEST_F(PtyLineTest, IdleCallerCountsAsGoneAfterTheIdleTimeout) {
  scoped_.set("MIRVANDO_IDLE_TIMEOUT", "1");
  auto line = openCom1();
  // The first key comes 600 ms after the read began to wait, the second
  // 600 ms after the first: 1.2 s in all.
  std::thread typist([this, reader = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(reader));
    for (const char* key : {"a", "b"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      pty_.type(key);
    }
  });
  EXPECT_EQ('a', line->readByte());
  EXPECT_EQ('b', line->readByte());
  typist.join();
  const auto start = Clock::now();
  EXPECT_EQ(-1, line->readByte());
  const long long waited = msSince(start);
  EXPECT_GE(waited, 950);
  EXPECT_LT(waited, 5000);
  EXPECT_EQ(0x00u, line->modemStatus());
  pty_.type("x");  // too late: the caller counts as gone
  EXPECT_EQ(-1, line->readByte());
}

// 0 means no idle timeout at all: a caller who takes his time is still on.
TEST_F(PtyLineTest, NoIdleTimeoutWaitsForTheKey) {
  scoped_.set("MIRVANDO_IDLE_TIMEOUT", "0");
  auto line = openCom1();
  std::thread typist([this, reader = ::gettid()] {
    if (testing::waitUntilWaiting(reader)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    pty_.type("k");
  });
  const int got = line->readByte();
  typist.join();
  EXPECT_EQ('k', got);
  EXPECT_EQ(kConnected, line->modemStatus());
}

TEST_F(PtyLineTest, CloseSendsPendingBytesAndThePortOpensAgain) {
  // Both list passes open the line; a pseudo-terminal, which cannot take
  // seven bits with parity, must open the second time as well.
  PortSettings seven_even = rawEightBits();
  seven_even.Parity = 'E';
  seven_even.DataBits = 7;
  for (const PortSettings& settings : {rawEightBits(), seven_even, PortSettings{}}) {
    SCOPED_TRACE(settings.DataBits);
    auto first = openCom1(settings);
    first->write("pass one\r");
    first->close();
    EXPECT_EQ("pass one\r", pty_.received(9));
    auto second = openCom1(settings);
    second->write("pass two\r");
    second->close();
    EXPECT_EQ("pass two\r", pty_.received(9));
  }
}

TEST_F(PtyLineTest, ModemDeviceThatIsTheLocalScreenTakesItOver) {
  scoped_.set("MIRVANDO_LOCAL", pty_.slavePath());
  ports();
  ASSERT_TRUE(terminal_->hasScreen());
  terminal_->write("for the sysop");
  auto line = openCom1();
  EXPECT_FALSE(terminal_->hasScreen());
  terminal_->message("now in the system log");
  line->write("for the caller");
  line->flush();
  EXPECT_EQ("for the caller", pty_.received(100, 200));
}

TEST_F(PtyLineTest, LocalScreenOnAnotherDeviceStays) {
  PseudoTerminal sysop;
  scoped_.set("MIRVANDO_LOCAL", sysop.slavePath());
  ports();
  auto line = openCom1();
  EXPECT_TRUE(terminal_->hasScreen());
}

TEST_F(PtyLineTest, RaiseDtrOnALineWithoutModemLinesIsQuietAndKeepsTheLineUp) {
  auto line = openCom1();
  line->close();
  EXPECT_NO_THROW(ports().raiseDtr(1, 0x3FC, {}));
  termios after{};
  ASSERT_EQ(0, ::tcgetattr(pty_.slave(), &after));
  EXPECT_EQ(0u, after.c_cflag & HUPCL);
}

class SocketLineTest : public SerialPortsTest {
 protected:
  SocketLineTest() {
    EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_));
  }
  ~SocketLineTest() override {
    for (int& fd : ends_) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  int door() const { return ends_[0]; }
  int caller() const { return ends_[1]; }
  void callerHangsUp() {
    ::close(ends_[1]);
    ends_[1] = -1;
  }
  void callerTypes(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(caller(), bytes.data(), bytes.size()));
  }

  int ends_[2] = {-1, -1};
};

TEST_F(SocketLineTest, StdioLineUsesStandardInputAndOutputAndLeavesThemOpen) {
  scoped_.set("MIRVANDO_COM1", "stdio");
  callerTypes("z");
  int key = 0;
  unsigned status = 0;
  bool input_open = false;
  bool output_open = false;
  {
    StandardStreamsSwap swap(door(), door());
    auto line = openCom1();
    line->write("hello\r");
    key = line->readByte();
    status = line->modemStatus();
    line->close();
    input_open = ::fcntl(0, F_GETFD) >= 0;
    output_open = ::fcntl(1, F_GETFD) >= 0;
  }
  EXPECT_EQ('z', key);
  EXPECT_EQ(kConnected, status);
  EXPECT_TRUE(input_open);
  EXPECT_TRUE(output_open);
  EXPECT_EQ("hello\r", PseudoTerminal::readWithTimeout(caller(), 6, 2000));
}

TEST_F(SocketLineTest, StdioLineSeesTheCallerHangUp) {
  scoped_.set("MIRVANDO_COM1", "stdio");
  unsigned connected = 0;
  unsigned lost = 0;
  int key = 0;
  {
    StandardStreamsSwap swap(door(), door());
    auto line = openCom1();
    connected = line->modemStatus();
    callerHangsUp();
    lost = line->modemStatus();
    key = line->readByte();
    line->write("nobody there");
    line->flush();  // no SIGPIPE, no error: the carrier test finds the loss
    line->close();
  }
  EXPECT_EQ(kConnected, connected);
  EXPECT_EQ(0x00u, lost);
  EXPECT_EQ(-1, key);
}

TEST_F(SocketLineTest, InheritedDescriptorCarriesBothWaysAndSurvivesClose) {
  scoped_.set("MIRVANDO_COM2", "fd:" + std::to_string(door()));
  auto line = ports().open(2, rawEightBits(), 0x2FC, {});
  line->write("list\n\r");
  line->flush();
  EXPECT_EQ("list\n\r", PseudoTerminal::readWithTimeout(caller(), 6, 2000));
  callerTypes("Y");
  EXPECT_EQ('Y', line->readByte());
  line->close();
  EXPECT_GE(::fcntl(door(), F_GETFD), 0);

  auto again = ports().open(2, rawEightBits(), 0x2FC, {});
  EXPECT_EQ(kConnected, again->modemStatus());
  callerHangsUp();
  EXPECT_EQ(0x00u, again->modemStatus());
  EXPECT_EQ(-1, again->readByte());
  EXPECT_NO_THROW(ports().raiseDtr(2, 0x2FC, {}));
}

// The door must not die of SIGPIPE when the caller's connection is gone
// before the door notices; the loss is left to the carrier test.
TEST_F(SocketLineTest, WritingToAGoneCallerNeitherRaisesNorSignals) {
  scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(door()));
  auto line = openCom1();
  callerHangsUp();
  line->write("anyone there?");
  EXPECT_NO_THROW(line->flush());
  line->write("still?");
  EXPECT_NO_THROW(line->flush());
  EXPECT_EQ(0x00u, line->modemStatus());
  EXPECT_NO_THROW(line->close());
}

// Two ends of a TCP connection over 127.0.0.1: the door's, then the caller's.
std::pair<int, int> loopbackConnection() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), length));
  EXPECT_EQ(0, ::listen(listener, 1));
  EXPECT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(0, ::connect(caller, reinterpret_cast<sockaddr*>(&address), length));
  const int door = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  return {door, caller};
}

// However a line ends (the caller gone before the first byte, end of file,
// EPIPE, ECONNRESET, a hang-up), the system log gets one line saying how,
// whatever the door tries on the line afterwards; a stop is no lost line.
TEST_F(SerialPortsTest, EachWayALineEndsIsOneLineInTheSystemLog) {
  StopRequestCleared cleared;
  struct Case {
    const char* Name;
    const char* Line;  // what the log says, before ": the line counts as lost"; nullptr: nothing
    std::function<int(std::function<void()>&)> Make;  // the door's end; sets how the caller ends
  };
  std::vector<int> to_close;
  const auto pair = [&](std::function<void()>& end, std::function<void(int)> how) {
    int ends[2];
    EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
    to_close.insert(to_close.end(), {ends[0], ends[1]});
    end = [how, caller = ends[1]] { how(caller); };
    return ends[0];
  };
  PseudoTerminal pty;
  const Case cases[] = {
      {"caller gone before the first byte", "end of file on the caller's line",
       [&](std::function<void()>& end) { return pair(end, [](int c) { ::shutdown(c, SHUT_RDWR); }); }},
      {"caller takes no more bytes (EPIPE)", "the caller's line failed (Broken pipe)",
       [&](std::function<void()>& end) { return pair(end, [](int c) { ::shutdown(c, SHUT_RD); }); }},
      {"connection reset", "the caller's line failed (Connection reset by peer)",
       [&](std::function<void()>& end) {
         const auto [door, caller] = loopbackConnection();
         to_close.push_back(door);
         end = [caller = caller] {
           const linger reset{1, 0};
           ::setsockopt(caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
           ::close(caller);
         };
         return door;
       }},
      {"terminal hung up", "the caller's line hung up",
       [&](std::function<void()>& end) {
         end = [&pty] { pty.closeMaster(); };
         return pty.slave();
       }},
      {"stop request", nullptr,
       [&](std::function<void()>& end) { return pair(end, [](int) { requestStop(); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::function<void()> end;
    const int door_fd = c.Make(end);
    scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(door_fd));
    ports_.reset();
    log_.lines.clear();
    auto line = openCom1();
    end();
    // As a call goes on: the carrier test (a CR, then the status), a wait
    // for a key, more bytes.
    line->write("\r");
    line->modemStatus();
    EXPECT_EQ(-1, line->readByte());
    line->write("anyone there?");
    line->flush();
    EXPECT_EQ(0x00u, line->modemStatus());
    line->close();
    const std::vector<std::string> expected =
        c.Line == nullptr ? std::vector<std::string>{}
                          : std::vector<std::string>{std::string(c.Line) +
                                                     ": the line counts as lost"};
    EXPECT_EQ(expected, log_.lines);
    clearStopRequest();
  }
  for (int fd : to_close) {
    ::close(fd);
  }
}

// A caller whose end stays open but takes no byte holds the node no longer
// than an idle caller would, and a stop request ends the wait at once.
TEST_F(SocketLineTest, CallerWhoTakesNoByteCountsAsGoneAfterTheIdleTimeout) {
  scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(door()));
  scoped_.set("MIRVANDO_IDLE_TIMEOUT", "1");
  auto line = openCom1();
  line->write(std::string(8 << 20, 'x'));  // far more than the socket holds
  const auto started = std::chrono::steady_clock::now();
  line->flush();
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(0x00u, line->modemStatus());
  EXPECT_NO_THROW(line->close());
}

// The line a DOOR32.SYS names serves when MIRVANDO_COM1 is not set, through
// the telnet layer for a telnet socket; a set variable wins.
TEST_F(SocketLineTest, DropFilesLineServesWhenTheVariableIsUnset) {
  const std::string door_fd = std::to_string(door());
  auto line = openCom1(rawEightBits(), "telnet:" + door_fd);
  using namespace std::string_literals;
  callerTypes("\xff\xfb\x1f\xff\xfa\x1f\x00\x53\x00\x18\xff\xf0k\r\n"s);
  EXPECT_EQ('k', line->readByte());
  EXPECT_EQ('\r', line->readByte());
  line->write("Ada\xff");
  line->flush();
  EXPECT_EQ("Ada\xff\xff", PseudoTerminal::readWithTimeout(caller(), 5, 2000));
  line->close();
  // An inherited line: no device to open.
  EXPECT_NO_THROW(ports().raiseDtr(1, 0x3FC, handedOverLineFrom("telnet:" + door_fd)));

  scoped_.set("MIRVANDO_COM1", "fd:" + door_fd);
  auto raw = openCom1(rawEightBits(), "telnet:" + door_fd);
  raw->write("Ada\xff");
  raw->flush();
  EXPECT_EQ("Ada\xff", PseudoTerminal::readWithTimeout(caller(), 4, 2000));
  raw->close();
}

// A telnet client's keepalive (PuTTY sends IAC NOP) makes no key: the wait
// for one ends at the idle timeout however many commands arrive meanwhile.
TEST_F(SocketLineTest, TelnetCommandsAloneDoNotHoldTheLinePastTheIdleTimeout) {
  scoped_.set("MIRVANDO_COM1", "telnet:" + std::to_string(door()));
  scoped_.set("MIRVANDO_IDLE_TIMEOUT", "1");
  auto line = openCom1();
  int stop[2];
  ASSERT_EQ(0, ::pipe(stop));
  constexpr int kMostNops = 40;  // 12 s of keepalives, well inside the watchdog
  int nops_sent = 0;
  std::thread keepalive([&] {
    pollfd stopped = {stop[0], POLLIN, 0};
    while (nops_sent < kMostNops && ::poll(&stopped, 1, nops_sent == 0 ? 0 : 300) == 0) {
      ASSERT_EQ(2, ::write(caller(), "\xff\xf1", 2));
      ++nops_sent;
    }
  });
  const int key = line->readByte();
  ASSERT_EQ(1, ::write(stop[1], "x", 1));
  keepalive.join();
  ::close(stop[0]);
  ::close(stop[1]);
  EXPECT_EQ(-1, key);
  EXPECT_GE(nops_sent, 2);
  EXPECT_LT(nops_sent, kMostNops) << "the keepalives held the line for as long as they came";
  EXPECT_NE(log_.lines.end(), std::find(log_.lines.begin(), log_.lines.end(),
                                        "no key from the caller for 1 s: the line counts as lost"));
  line->close();
}

// The same on a pseudo-terminal handed over as the BBS opened it, blocking:
// the door never waits inside a write, and the descriptor's flags, which
// the BBS shares, are as they were found.
TEST_F(SerialPortsTest, CallerWhoReadsNothingOnABlockingTerminalCountsAsGone) {
  struct Case {
    const char* Name;
    bool Stdio;
  };
  for (const Case& c : {Case{"fd:N", false}, Case{"stdio", true}}) {
    SCOPED_TRACE(c.Name);
    PseudoTerminal pty;
    const int flags = ::fcntl(pty.slave(), F_GETFL);
    ASSERT_EQ(0, flags & O_NONBLOCK);
    scoped_.set("MIRVANDO_IDLE_TIMEOUT", "1");
    std::optional<StandardStreamsSwap> swap;
    if (c.Stdio) {
      scoped_.set("MIRVANDO_COM1", "stdio");
      swap.emplace(pty.slave(), pty.slave());
    } else {
      scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(pty.slave()));
    }
    ports_.reset();
    auto line = openCom1();
    line->write(std::string(8 << 20, 'x'));  // far more than the terminal holds
    const auto started = std::chrono::steady_clock::now();
    line->flush();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(0x00u, line->modemStatus());
    EXPECT_EQ(flags, ::fcntl(pty.slave(), F_GETFL));
    EXPECT_NO_THROW(line->close());
  }
}

// A blocking line the board shares holds a write back while its caller
// reads: every byte still arrives, in order, whatever the line took at a
// time, and its flags are those it had.
TEST_F(SerialPortsTest, BlockingLineTheCallerDrainsGetsEveryByteInOrder) {
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  }
  struct Case {
    const char* Name;
    bool Stdio;
  };
  for (const Case& c : {Case{"terminal as fd:N", false}, Case{"pipe as standard output", true}}) {
    SCOPED_TRACE(c.Name);
    PseudoTerminal pty;
    int output[2];
    ASSERT_EQ(0, ::pipe(output));
    OwnedFd output_read(output[0]);
    OwnedFd output_write(output[1]);
    const int door_end = c.Stdio ? output[1] : pty.slave();
    const int caller_end = c.Stdio ? output[0] : pty.master();
    const int flags = ::fcntl(door_end, F_GETFL);
    ASSERT_EQ(0, flags & O_NONBLOCK);
    std::optional<StandardStreamsSwap> swap;
    if (c.Stdio) {
      scoped_.set("MIRVANDO_COM1", "stdio");
      swap.emplace(pty.slave(), output[1]);
    } else {
      scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(pty.slave()));
    }
    ports_.reset();
    auto line = openCom1();
    std::string received;
    std::thread caller([&] {
      received = PseudoTerminal::readWithTimeout(caller_end, bytes.size(), 5000);
    });
    line->write(bytes);
    line->flush();
    caller.join();
    swap.reset();
    EXPECT_EQ(flags, ::fcntl(door_end, F_GETFL));
    ASSERT_EQ(bytes.size(), received.size());
    EXPECT_TRUE(bytes == received) << "the bytes came out of order";
    EXPECT_NE(0x00u, line->modemStatus());
    line->close();
  }
}

TEST_F(SerialPortsTest, InheritedTerminalGetsItsSettingsBackOnClose) {
  PseudoTerminal pty;
  termios before{};
  ASSERT_EQ(0, ::tcgetattr(pty.slave(), &before));
  ASSERT_NE(0u, before.c_lflag & ICANON);
  scoped_.set("MIRVANDO_COM1", "fd:" + std::to_string(pty.slave()));
  auto line = openCom1();
  termios during{};
  ASSERT_EQ(0, ::tcgetattr(pty.slave(), &during));
  EXPECT_EQ(0u, during.c_lflag & (ICANON | ECHO));
  line->close();
  termios after{};
  ASSERT_EQ(0, ::tcgetattr(pty.slave(), &after));
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
}

TEST_F(SerialPortsTest, PortsThatCannotBeOpenedRaiseTheirNumbers) {
  const int closed_fd = ::open("/dev/null", O_RDONLY);
  ::close(closed_fd);
  struct Case {
    const char* Name;
    std::string Value;
    ErrorNumber Expected;
  };
  const Case cases[] = {
      {"letters after fd:", "fd:x", ErrorNumber::BadFileName},
      {"no number after fd:", "fd:", ErrorNumber::BadFileName},
      {"negative descriptor", "fd:-1", ErrorNumber::BadFileName},
      {"trailing junk", "fd:12x", ErrorNumber::BadFileName},
      {"number too long", "fd:99999999999", ErrorNumber::BadFileName},
      {"descriptor not open", "fd:" + std::to_string(closed_fd), ErrorNumber::DeviceUnavailable},
      {"missing device", "/dev/mirvando-no-such-tty", ErrorNumber::DeviceUnavailable},
      {"missing folder", "/no/such/folder/ttyS0", ErrorNumber::DeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    scoped_.set("MIRVANDO_COM1", c.Value);
    EXPECT_EQ(static_cast<int>(c.Expected), openError(1));
  }
}

// Only what the door was started with serves as a line handed over: a
// socket or a terminal, open both ways, for telnet a socket. Anything else
// is the port's failure with the reason, before a byte is written to it; a
// descriptor opened after the start (as the door's own are) was not handed
// over at all.
TEST_F(SerialPortsTest, HandedOverDescriptorThatIsNoLineIsRefusedWithTheReason) {
  testing::ScratchFolder folder;
  const std::string board_log = folder.file("board.log");
  { std::ofstream(board_log) << "BOARD DATA"; }
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  OwnedFd pipe_read(pipe_ends[0]);
  OwnedFd pipe_write(pipe_ends[1]);
  int socket_ends[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends));
  OwnedFd socket_door(socket_ends[0]);
  OwnedFd socket_caller(socket_ends[1]);
  PseudoTerminal pty;
  OwnedFd regular(::open(board_log.c_str(), O_RDWR));
  OwnedFd read_only(::open(board_log.c_str(), O_RDONLY));
  OwnedFd as_path(::open(board_log.c_str(), O_PATH));
  OwnedFd a_folder(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
  OwnedFd null(::open("/dev/null", O_RDWR));
  OwnedFd terminal_read_only(::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY));
  ports();  // the descriptors the door starts with are those open now
  OwnedFd opened_later(::open("/dev/null", O_RDWR));

  struct Case {
    const char* Name;
    int Fd;
    const char* Refusal;        // for "fd:N"; nullptr: the line opens
    const char* TelnetRefusal;  // for "telnet:N"
  };
  const Case cases[] = {
      {"socket", socket_door.Fd, nullptr, nullptr},
      {"terminal", pty.slave(), nullptr, "is a terminal, not the socket a telnet line needs"},
      {"regular file", regular.Fd, "is a regular file, not a socket or a terminal",
       "is a regular file, not the socket"},
      {"read-only file", read_only.Fd, "is a regular file, not", "is a regular file, not"},
      {"file opened as a path", as_path.Fd, "is a regular file, not", "is a regular file, not"},
      {"folder", a_folder.Fd, "is a folder, not a socket or a terminal", "is a folder, not"},
      {"pipe's read end", pipe_read.Fd, "is a FIFO, not a socket or a terminal", "is a FIFO, not"},
      {"pipe's write end", pipe_write.Fd, "is a FIFO, not", "is a FIFO, not"},
      {"/dev/null", null.Fd, "is a character device, not a socket or a terminal",
       "is a character device, not"},
      {"terminal open for reading", terminal_read_only.Fd,
       "is a terminal open for reading only, not for reading and writing", "is a terminal, not"},
      {"opened after the start", opened_later.Fd, "was not open when the door started",
       "was not open when the door started"},
  };
  for (const Case& c : cases) {
    for (const char* form : {"fd:", "telnet:"}) {
      const char* refusal = std::string(form) == "fd:" ? c.Refusal : c.TelnetRefusal;
      SCOPED_TRACE(std::string(c.Name) + " as " + form);
      scoped_.set("MIRVANDO_COM1", form + std::to_string(c.Fd));
      try {
        openCom1()->close();
        EXPECT_EQ(nullptr, refusal) << "the line opened";
      } catch (const DoorError& error) {
        ASSERT_NE(nullptr, refusal) << error.detail();
        EXPECT_EQ(ErrorNumber::DeviceUnavailable, error.number());
        EXPECT_NE(std::string::npos,
                  error.detail().find("descriptor " + std::to_string(c.Fd) + " " + refusal))
            << error.detail();
      }
    }
  }
  std::ifstream written(board_log);
  EXPECT_EQ("BOARD DATA", std::string(std::istreambuf_iterator<char>(written), {}));
}

// Standard input and output serve as the line only when they were open as
// the door started: otherwise the door's own pipe may be sitting there.
TEST(InheritedDescriptors, StandardStreamsClosedAtTheStartAreRefused) {
  InheritedDescriptors started;
  started.add(1, InheritedDescriptor{DescriptorKind::Other, "a FIFO", ""});
  EXPECT_EQ("descriptor 0 was not open when the door started", started.refusal(0, LineNeed::Open));
  EXPECT_EQ("", started.refusal(1, LineNeed::Open));
  EXPECT_EQ("descriptor 1 is a FIFO, not a socket or a terminal",
            started.refusal(1, LineNeed::SocketOrTerminal));
}

TEST_F(SerialPortsTest, SettingsAndPortNumbersThePortCannotTakeAreBadFileName) {
  PseudoTerminal pty;
  scoped_.set("MIRVANDO_COM1", pty.slavePath());
  struct Case {
    const char* Name;
    int Port;
    std::function<void(PortSettings&)> Change;
  };
  const Case cases[] = {
      {"port 0", 0, [](PortSettings&) {}},
      {"port 5", 5, [](PortSettings&) {}},
      {"nine data bits", 1, [](PortSettings& s) { s.DataBits = 9; }},
      {"four data bits", 1, [](PortSettings& s) { s.DataBits = 4; }},
      {"three stop bits", 1, [](PortSettings& s) { s.StopBits = 3; }},
      {"parity X", 1, [](PortSettings& s) { s.Parity = 'X'; }},
      {"parity lower case", 1, [](PortSettings& s) { s.Parity = 'n'; }},
      {"parity NUL", 1, [](PortSettings& s) { s.Parity = '\0'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PortSettings settings = rawEightBits();
    c.Change(settings);
    EXPECT_EQ(static_cast<int>(ErrorNumber::BadFileName), openError(c.Port, settings));
  }
}

TEST_F(SerialPortsTest, RaiseDtrNeedsTheDeviceOnlyWhenOneIsNamed) {
  scoped_.set("MIRVANDO_COM1", "stdio");
  EXPECT_NO_THROW(ports().raiseDtr(1, 0x3FC, {}));
  scoped_.set("MIRVANDO_COM1", "fd:x");
  EXPECT_NO_THROW(ports().raiseDtr(1, 0x3FC, {}));
  scoped_.set("MIRVANDO_COM1", "/dev/mirvando-no-such-tty");
  try {
    ports().raiseDtr(1, 0x3FC, {});
    ADD_FAILURE() << "raiseDtr on a missing device succeeded";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::DeviceUnavailable, error.number());
  }
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

TEST(DefaultModemDevice, FirstPortsAreFixedAndTheOthersFollowTheirUart) {
  EXPECT_EQ("/dev/ttyS0", defaultModemDevice(1, 0x3FC));
  EXPECT_EQ("/dev/ttyS1", defaultModemDevice(2, 0x2FC));
  // No UART at this address: the port's own default.
  EXPECT_EQ("/dev/ttyS2", defaultModemDevice(3, 0x1234));
  EXPECT_EQ("/dev/ttyS3", defaultModemDevice(4, 0));

  // Where this machine lists a UART of its own, COM3 at that UART's
  // registers is that device, found without opening any port.
  std::ifstream port("/sys/class/tty/ttyS0/port");
  std::ifstream type("/sys/class/tty/ttyS0/type");
  std::string address_text;
  std::string type_text;
  if (!(port >> address_text) || !(type >> type_text) || type_text == "0") {
    GTEST_SKIP() << "no UART listed for ttyS0 here";
  }
  const unsigned long base = std::stoul(address_text, nullptr, 16);
  EXPECT_EQ("/dev/ttyS0", defaultModemDevice(3, static_cast<std::uint16_t>(base + 4)));
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// Every framing a device string can ask for reaches the terminal settings as
// asked, on top of raw mode; only a line the door opened itself hangs up on
// close.
TEST(LineSettings, EveryParityDataBitsAndStopBitsChoice) {
  struct ParityCase {
    char parity;
    tcflag_t bits;  // of PARENB | PARODD | CMSPAR
  };
  const ParityCase parities[] = {{'N', 0},
                                 {'E', PARENB},
                                 {'O', PARENB | PARODD},
                                 {'M', PARENB | PARODD | CMSPAR},
                                 {'S', PARENB | CMSPAR}};
  const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  termios original{};
  // Settings a line may arrive with, all of which must go.
  original.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS;
  original.c_lflag = ICANON | ECHO | ISIG;
  original.c_iflag = ICRNL | IXON | IXOFF | INPCK;
  original.c_oflag = OPOST | ONLCR;
  for (const ParityCase& p : parities) {
    for (int data_bits = 5; data_bits <= 8; ++data_bits) {
      for (int stop_bits = 1; stop_bits <= 2; ++stop_bits) {
        for (LineOwnership ownership : {LineOwnership::OpenedHere, LineOwnership::Inherited}) {
          SCOPED_TRACE(std::string(1, p.parity) + "," + std::to_string(data_bits) + "," +
                       std::to_string(stop_bits) +
                       (ownership == LineOwnership::OpenedHere ? " opened here" : " inherited"));
          PortSettings settings;
          settings.Speed = 2400;
          settings.Parity = p.parity;
          settings.DataBits = data_bits;
          settings.StopBits = stop_bits;
          const termios line = lineSettings(original, settings, ownership);
          EXPECT_EQ(sizes[data_bits - 5], line.c_cflag & CSIZE);
          EXPECT_EQ(p.bits, line.c_cflag & (PARENB | PARODD | CMSPAR));
          EXPECT_EQ(stop_bits == 2 ? CSTOPB : 0u, line.c_cflag & CSTOPB);
          EXPECT_EQ(ownership == LineOwnership::OpenedHere ? HUPCL : 0u, line.c_cflag & HUPCL);
          EXPECT_EQ(CLOCAL | CREAD, line.c_cflag & (CLOCAL | CREAD));
          EXPECT_EQ(0u, line.c_cflag & CRTSCTS);
          EXPECT_EQ(0u, line.c_lflag & (ICANON | ECHO | ISIG));
          EXPECT_EQ(0u, line.c_iflag & (ICRNL | IXON | IXOFF | INPCK));
          EXPECT_EQ(0u, line.c_oflag & OPOST);
          EXPECT_EQ(B2400, ::cfgetospeed(&line));
          EXPECT_EQ(1, line.c_cc[VMIN]);
          EXPECT_EQ(0, line.c_cc[VTIME]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mirvando
