#include "posix/posix_fifo_and_device_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/posix_file_system.h"
#include "posix/posix_file_test_support.h"

namespace mirvando {
namespace {

using namespace testing;

// A sysop switches the plain list off with /dev/null: the device is written
// as it stands and never renamed over, directly or through a link.
TEST_F(PosixFileSystemTest, ReplaceWritesACharacterDeviceInPlace) {
  if (::access("/dev/null", W_OK) != 0) {
    GTEST_SKIP() << "/dev/null is not writable here";
  }
  const std::string link = folder_.file("LASTCALL.TXT");
  ASSERT_EQ(0, ::symlink("/dev/null", link.c_str()));
  files_.replaceFile("/dev/null", "list\r\n");
  files_.replaceFile(link, "list\r\n");
  EXPECT_TRUE(S_ISCHR(lstatOf("/dev/null").st_mode));
  EXPECT_EQ("/dev/null", linkOf(link));
  struct stat ignored {};
  EXPECT_NE(0, ::lstat("/dev/null.tmp", &ignored));
  EXPECT_EQ(std::vector<std::string>{"LASTCALL.TXT"}, namesIn(folder_.path()));
}

TEST_F(PosixFileSystemTest, ReplaceNeverWaitsOnAFifo) {
  const std::string fifo = folder_.file("LASTCALL.TXT");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const std::string link = folder_.file("link.txt");
  ASSERT_EQ(0, ::symlink("LASTCALL.TXT", link.c_str()));

  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    const ChildEnd end = runInChild(
        [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(path, "list\r\n"); }); }, 5);
    ASSERT_EQ(0, end.Signal) << "the write waited for a reader";
    EXPECT_EQ(57, end.ExitStatus);
  }
  EXPECT_EQ("replace " + fifo + ": a FIFO with no reader",
            raisedError([&] { files_.replaceFile(fifo, "list\r\n"); }).detail());

  // A reader that is there gets the list; one that takes nothing while the
  // pipe is full fails the write after a while.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ChildEnd end = runInChild(
      [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(fifo, "list\r\n"); }); }, 5);
  EXPECT_EQ(0, end.ExitStatus);
  EXPECT_EQ("list\r\n", testing::PseudoTerminal::readWithTimeout(reader, 6, 1000));
  end = runInChild(
      [&] {
        return raisedNumber(
            [&] { PosixFileSystem(kDefaultLockTimeoutSeconds * 1000, 50).replaceFile(fifo, std::string(1 << 20, 'x')); });
      },
      10);
  ASSERT_EQ(0, end.Signal) << "the write waited on a full pipe";
  EXPECT_EQ(57, end.ExitStatus);
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
  EXPECT_EQ((std::vector<std::string>{"LASTCALL.TXT", "link.txt"}), namesIn(folder_.path()));
}

}  // namespace
}  // namespace mirvando
