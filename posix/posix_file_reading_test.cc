/*
 * Exercises the reading side on real files: readFile() for a whole file, openFile() for one read
 * in parts, and stamp() and modifiedAt() for what stat() tells. Reads that could hang run first in
 * a child process, so a wait ends as a signal in the child instead of stopping the tests. The
 * error tests tie the refusal to the kind of file found, and the replacement tests tie an open
 * reader to the file it opened, not to the path.
 */
#include "posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/posix_file_test_support.h"

namespace mirvando {
namespace {

using namespace testing;

// A FIFO, a device, a folder or a socket in place of an input file: the
// read is refused at once, never left waiting for a writer.
TEST_F(PosixFileSystemTest, ReadRefusesWhatIsNotARegularFileAtOnce) {
  const std::string fifo = folder_.file("HistoryFile.ans");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  // stat() follows the link, so the message names the link's path but the kind of its target, "a
  // FIFO".
  ASSERT_EQ(0, ::symlink(fifo.c_str(), folder_.file("link-to-fifo").c_str()));
  ASSERT_EQ(0, ::mkdir(folder_.file("folder").c_str(), 0755));
  const std::string socket_path = folder_.file("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy leaves out the last byte, so sun_path stays terminated
  // even if the path had to be cut.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // bind() alone creates the socket's file; nothing has to listen on it.
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  struct Case {
    const char* Name;
    std::string Path;
    const char* Kind;
  };
  const Case cases[] = {
      {"FIFO with no writer", fifo, "a FIFO"},
      {"link to a FIFO", folder_.file("link-to-fifo"), "a FIFO"},
      {"character device", "/dev/null", "a character device"},
      {"folder", folder_.file("folder"), "a folder"},
      {"socket", socket_path, "a socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ChildEnd end =
        runInChild([&] { return raisedNumber([&] { PosixFileSystem().readFile(c.Path); }); }, 5);
    ASSERT_EQ(0, end.Signal) << "the read waited";
    EXPECT_EQ(75, end.ExitStatus);
    // Read again in this process, because the child's exit status carries only the number and not
    // the text.
    const DoorError error = raisedError([&] { files_.readFile(c.Path); });
    EXPECT_EQ("read " + c.Path + ": not a regular file (" + c.Kind + ")", error.detail());
  }
  ::close(listener);
}

TEST_F(PosixFileSystemTest, ReadTakesLargeFilesAndFilesThatTellNoSize) {
  std::string large;
  // Rows differ in number and filler, so a block lost, repeated or misplaced while the buffer is
  // filled would break the comparison.
  for (int row = 0; large.size() < 1500000; ++row) {
    large += "row " + std::to_string(row) + std::string(80, static_cast<char>(' ' + row % 90)) +
             "\r\n";
  }
  files_.replaceFile(folder_.file("large.ans"), large);
  const std::string read_back = files_.readFile(folder_.file("large.ans"));
  EXPECT_EQ(large.size(), read_back.size());
  EXPECT_TRUE(large == read_back);

  // The files of /proc give their size as 0 and have a content all the same,
  // here more than a first guess of a page may hold.
  const std::string status = files_.readFile("/proc/self/status");
  EXPECT_EQ(0u, status.find("Name:"));
  EXPECT_NE(std::string::npos, status.find("\nPid:"));
  // Other tests may mount a scratch file system meanwhile, so the list is
  // compared by its first line and its whole lines, not byte for byte.
  const std::string mounts = files_.readFile("/proc/self/mountinfo");
  std::ifstream stream("/proc/self/mountinfo", std::ios::binary);
  std::string first_line;
  std::getline(stream, first_line);
  EXPECT_EQ(0u, mounts.find(first_line + "\n"));
  ASSERT_FALSE(mounts.empty());
  // A closing newline shows that the last line was not cut where the growing buffer ended.
  EXPECT_EQ('\n', mounts.back());
}

std::string readInParts(FileReader& reader, std::size_t& parts) {
  std::string content;
  std::string_view part;
  parts = 0;
  while (reader.nextPart(part)) {
    // The part points into the reader's own buffer, which the next nextPart() overwrites, so it
    // has to be copied here.
    content += part;
    ++parts;
  }
  return content;
}

TEST_F(PosixFileSystemTest, OpenFileReadsInPartsWhatItOpenedEvenWhenReplaced) {
  const std::string path = folder_.file("list.ans");
  std::string old_list;
  // The rows come to 208,890 bytes. At 64 KiB at most a read, that takes at least four parts, so
  // the replacement below happens with the whole list still unread.
  for (int i = 0; i < 20000; ++i) {
    old_list += "row " + std::to_string(i) + "\r\n";
  }
  files_.replaceFile(path, old_list);
  std::unique_ptr<FileReader> reader = files_.openFile(path);
  // Another node writes a new list while this one is shown.
  files_.replaceFile(path, "new list\r\n");
  std::size_t parts = 0;
  EXPECT_EQ(old_list, readInParts(*reader, parts));
  EXPECT_GT(parts, 1u);
  // The temporary reader lives until the end of the full expression, long enough for readInParts()
  // to finish with it.
  EXPECT_EQ("new list\r\n", readInParts(*files_.openFile(path), parts));
}

TEST_F(PosixFileSystemTest, OpenFileRefusesWhatReadRefuses) {
  const std::string fifo = folder_.file("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  EXPECT_EQ(static_cast<int>(ErrorNumber::PathFileAccessError),
            errorOf([&] { files_.openFile(fifo); }));
  EXPECT_EQ(static_cast<int>(ErrorNumber::PathFileAccessError),
            errorOf([&] { files_.openFile(folder_.path()); }));
  // The folder exists, so ENOENT becomes FileNotFound and not the number for a missing folder.
  EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound),
            errorOf([&] { files_.openFile(folder_.file("missing")); }));
}

TEST_F(PosixFileSystemTest, StampTellsTheSameFileUnderAnotherNameAndSeesAReplacement) {
  const std::string path = folder_.file("list.ans");
  files_.replaceFile(path, "old\r\n");
  ASSERT_EQ(0, ::symlink("list.ans", folder_.file("link.ans").c_str()));
  const std::optional<FileStamp> first = files_.stamp(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, files_.stamp(folder_.path() + "/./list.ans"));
  EXPECT_EQ(first, files_.stamp(folder_.file("link.ans")));
  files_.replaceFile(path, "new\r\n");
  // Both contents are five bytes long, so the size cannot tell them apart; the inode or the
  // modification time has to.
  EXPECT_NE(first, files_.stamp(path));
  EXPECT_EQ(std::nullopt, files_.stamp(folder_.file("missing")));
}

// The time a file was written, on the local clock of the time zone TZ names,
// through a link as well.
TEST_F(PosixFileSystemTest, ModifiedAtIsTheLocalTimeWithItsOffset) {
  const std::string path = folder_.file("list.ans");
  files_.replaceFile(path, "x\r\n");
  ASSERT_EQ(0, ::symlink("list.ans", folder_.file("link.ans").c_str()));
  // 2026-12-24 20:05:00 UTC.
  const timespec times[2] = {{1798142700, 0}, {1798142700, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  const char* saved = std::getenv("TZ");
  // Copied because the setenv() calls below may invalidate the string getenv() returned;
  // afterwards the pointer serves only to tell whether TZ was set.
  const std::string saved_tz = saved != nullptr ? saved : "";
  struct Case {
    const char* Zone;
    LocalMoment Expected;
  };
  // In TZ the sign counts hours west of UTC, the reverse of the offset expected here: CET-1 is 60
  // minutes ahead, and NST3:30 is 210 behind, so 20:05 becomes 16:35.
  const Case cases[] = {
      {"UTC0", {2026, 12, 24, 20, 5, 0, 0}},
      {"CET-1", {2026, 12, 24, 21, 5, 0, 60}},
      {"NST3:30", {2026, 12, 24, 16, 35, 0, -210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Zone);
    ::setenv("TZ", c.Zone, 1);
    // No tzset() is needed after the change of TZ, since modifiedAt() calls it before converting.
    EXPECT_EQ(c.Expected, files_.modifiedAt(path));
    EXPECT_EQ(c.Expected, files_.modifiedAt(folder_.file("link.ans")));
  }
  // An unset TZ means the system's zone but an empty one means UTC, so the two are restored
  // differently.
  if (saved != nullptr) {
    ::setenv("TZ", saved_tz.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(std::nullopt, files_.modifiedAt(folder_.file("missing")));
}

}  // namespace
}  // namespace mirvando
