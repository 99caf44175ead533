#include "posix/posix_stop_request.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

using testing::Watchdog;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool stopDescriptorReadable() {
  pollfd entry{stopDescriptor(), POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

// Puts back the dispositions of the stop signals and forgets any stop, so
// the next test in the same process starts clean.
class StopRequestTest : public ::testing::Test {
 protected:
  // Each test starts from the default dispositions, whatever the test
  // program was started with (a background job has SIGINT and SIGQUIT ignored).
  StopRequestTest() {
    for (int i = 0; i < 4; ++i) {
      sigaction(kStopSignals[i], nullptr, &saved_[i]);
      setDisposition(kStopSignals[i], SIG_DFL);
    }
    clearStopRequest();
  }
  ~StopRequestTest() override {
    for (int i = 0; i < 4; ++i) {
      sigaction(kStopSignals[i], &saved_[i], nullptr);
    }
    clearStopRequest();
  }

  static void setDisposition(int signal_number, void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigaction(signal_number, &action, nullptr);
  }

  static bool ignored(int signal_number) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
  }

  Watchdog watchdog_;
  struct sigaction saved_[4] {};
};

TEST_F(StopRequestTest, EachStopSignalBecomesARequestThatStaysUntilCleared) {
  installStopHandlers();
  for (int signal_number : kStopSignals) {
    SCOPED_TRACE(signal_number);
    EXPECT_FALSE(stopRequested());
    EXPECT_FALSE(stopDescriptorReadable());
    ASSERT_EQ(0, std::raise(signal_number));  // the process goes on
    EXPECT_TRUE(stopRequested());
    EXPECT_TRUE(stopDescriptorReadable());
    EXPECT_TRUE(stopDescriptorReadable());  // polling does not use it up
    clearStopRequest();
  }
  EXPECT_FALSE(stopRequested());
  EXPECT_FALSE(stopDescriptorReadable());
}

// A shell starts a background job with SIGINT and SIGQUIT ignored, so that the
// terminal's keys leave it alone; a hang-up or SIGTERM still ends the run.
TEST_F(StopRequestTest, InterruptAndQuitIgnoredAtStartStayIgnored) {
  for (int signal_number : kStopSignals) {
    setDisposition(signal_number, SIG_IGN);
  }
  installStopHandlers();
  EXPECT_TRUE(ignored(SIGINT));
  EXPECT_TRUE(ignored(SIGQUIT));
  EXPECT_FALSE(ignored(SIGHUP));
  EXPECT_FALSE(ignored(SIGTERM));
  ASSERT_EQ(0, std::raise(SIGINT));
  EXPECT_FALSE(stopRequested());
  ASSERT_EQ(0, std::raise(SIGHUP));
  EXPECT_TRUE(stopRequested());
}

TEST_F(StopRequestTest, WaitEndsAtAStopFromAnotherThreadOrLastsItsTime) {
  auto start = Clock::now();
  EXPECT_FALSE(waitUnlessStopped(40));
  EXPECT_GE(msSince(start), 35);

  installStopHandlers();
  std::thread signaller([waiter = ::gettid()] {
    EXPECT_TRUE(testing::waitUntilWaiting(waiter));
    ::kill(::getpid(), SIGTERM);
  });
  start = Clock::now();
  const bool stopped = waitUnlessStopped(15000);
  signaller.join();
  EXPECT_TRUE(stopped);
  EXPECT_LT(msSince(start), 5000);

  // A wait that begins after the stop does not wait at all.
  start = Clock::now();
  EXPECT_TRUE(waitUnlessStopped(15000));
  EXPECT_LT(msSince(start), 5000);
}

}  // namespace
}  // namespace mirvando
