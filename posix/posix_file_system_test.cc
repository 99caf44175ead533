/*
 * Checks the error numbers that reading, replacing and appending raise, and that a refused
 * operation leaves the file as it was. Each operation is wrapped in a function, run through
 * errorOf() or raisedError(), and its number compared with the one its cause calls for. The
 * failures are real ones, made with missing folders, permission bits, /dev/full and a name with a
 * zero byte in it.
 */
#include "posix/posix_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/posix_file_test_support.h"
#include "posix/posix_list_locks.h"

namespace mirvando {
namespace {

using namespace testing;

TEST_F(PosixFileSystemTest, FailuresRaiseTheNumberOfTheirCause) {
  files_.replaceFile(folder_.file("plain"), "x");
  ::mkdir(folder_.file("folder").c_str(), 0755);
  const std::string missing_folder = folder_.file("no-such-folder/file");
  // A plain file stands where a folder is needed, which counts as a missing path and not as a
  // missing file.
  const std::string under_a_file = folder_.file("plain/file");
  const std::string directory = folder_.file("folder");
  struct Case {
    const char* Name;
    std::function<void()> Operation;
    ErrorNumber Expected;
  };
  // The operations hold the paths above by reference and run in the loop below, so those strings
  // must live as long as this table. /dev/full accepts an open and fails each write with ENOSPC;
  // being a character device, it is written in place by a replacement.
  const std::vector<Case> cases = {
      {"read missing file", [&] { files_.readFile(folder_.file("absent")); },
       ErrorNumber::FileNotFound},
      {"read in missing folder", [&] { files_.readFile(missing_folder); },
       ErrorNumber::PathNotFound},
      {"replace in missing folder", [&] { files_.replaceFile(missing_folder, "x"); },
       ErrorNumber::PathNotFound},
      {"append in missing folder", [&] { files_.appendFile(missing_folder, "x"); },
       ErrorNumber::PathNotFound},
      {"read below a plain file", [&] { files_.readFile(under_a_file); },
       ErrorNumber::PathNotFound},
      {"read a folder", [&] { files_.readFile(directory); }, ErrorNumber::PathFileAccessError},
      {"replace a folder", [&] { files_.replaceFile(directory, "x"); },
       ErrorNumber::PathFileAccessError},
      {"append to a folder", [&] { files_.appendFile(directory, "x"); },
       ErrorNumber::PathFileAccessError},
      {"replace on a full disk", [&] { files_.replaceFile("/dev/full", "x"); },
       ErrorNumber::DiskFull},
      {"append on a full disk", [&] { files_.appendFile("/dev/full", "x"); },
       ErrorNumber::DiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(static_cast<int>(c.Expected), errorOf(c.Operation));
  }
}

TEST_F(PosixFileSystemTest, RelativeMissingFileInCurrentFolderIsFileNotFound) {
  // The name has no folder part. The current folder exists, so the file is what is missing, not
  // the path.
  EXPECT_EQ(static_cast<int>(ErrorNumber::FileNotFound),
            errorOf([&] { files_.readFile("mirvando-surely-absent.cfg"); }));
}

TEST_F(PosixFileSystemTest, ReadOnlyFileRefusesWritesWithAccessError) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  const std::string path = folder_.file("locked");
  files_.replaceFile(path, "old");
  ::chmod(path.c_str(), 0444);
  // The scratch folder stays writable, so a rename over the list would succeed; the refusal comes
  // from the check for write access made before any temporary file is taken.
  EXPECT_EQ(75, errorOf([&] { files_.replaceFile(path, "new"); }));
  EXPECT_EQ(75, errorOf([&] { files_.appendFile(path, "more"); }));
  ::chmod(path.c_str(), 0000);
  EXPECT_EQ(75, errorOf([&] { files_.readFile(path); }));
  ::chmod(path.c_str(), 0644);
  // The owner may always change the modes back, which lets the old content be read again after the
  // three refusals.
  EXPECT_EQ("old", files_.readFile(path));
}

// A name cut short at byte 0 would be another file: the list itself.
TEST_F(PosixFileSystemTest, NamesHoldingByteZeroAreRefused) {
  const std::string list = folder_.file("LASTCALL.ANS");
  files_.replaceFile(list, "list\r\n");
  // As a C string this name ends at the zero byte and equals the list's own path, so a call that
  // let it through would read, overwrite or lock the real list.
  const std::string cut = list + std::string(1, '\0') + "x";
  RecordedLog log;
  PosixListLocks locks(log);
  const std::vector<std::function<void()>> uses = {
      [&] { files_.readFile(cut); },
      [&] { files_.openFile(cut); },
      [&] { files_.replaceFile(cut, "other"); },
      [&] { files_.appendFile(cut, "other"); },
      [&] { locks.lockList(cut, LockKind::Exclusive, 0); },
  };
  for (std::size_t i = 0; i < uses.size(); ++i) {
    SCOPED_TRACE("use " + std::to_string(i));
    // raisedError() records a failure of its own when nothing is raised, so a use that succeeds
    // cannot pass unnoticed.
    EXPECT_EQ(ErrorNumber::BadFileName, raisedError(uses[i]).number());
  }
  EXPECT_EQ("list\r\n", files_.readFile(list));
  // The refusal has to come before anything is made: no temporary file may stand beside the list.
  EXPECT_EQ(std::vector<std::string>{"LASTCALL.ANS"}, namesIn(folder_.path()));
}

}  // namespace
}  // namespace mirvando
