#include "posix/posix_line_writer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

using Clock = std::chrono::steady_clock;

// However the line holds a write back, the write comes back soon with what
// the line took (or nothing for now), so that the wait for room stays the
// caller's, under the idle timeout; and the description keeps its flags.
TEST(PosixLineWriter, AWriteTheLineHoldsBackComesBackSoonWithWhatItTook) {
  testing::Watchdog watchdog;
  struct Case {
    const char* Name;
    bool Socket;
  };
  for (const Case& c : {Case{"blocking pipe", false}, Case{"socket", true}}) {
    SCOPED_TRACE(c.Name);
    int ends[2];
    ASSERT_EQ(0, c.Socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends));
    const int door = c.Socket ? ends[0] : ends[1];
    const int flags = ::fcntl(door, F_GETFL);
    ASSERT_EQ(0, flags & O_NONBLOCK);
    const std::string bytes(8 << 20, 'x');  // far more than either holds
    PosixLineWriter writer(door, c.Socket);
    const auto started = Clock::now();
    const ssize_t first = writer.write(bytes);
    const ssize_t second = writer.write(bytes);
    const int error = errno;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(-1, second);
    EXPECT_TRUE(error == EINTR || error == EAGAIN) << error;
    EXPECT_EQ(flags, ::fcntl(door, F_GETFL));
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

}  // namespace
}  // namespace mirvando
