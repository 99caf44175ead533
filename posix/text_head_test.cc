/*
 * Checks readTextHead() on real files in a scratch folder. Splitting the head has to give the same
 * lines as splitting the whole text, and the head stops at the last line asked for. A head that
 * outgrows its limit raises a DoorError, and a file of gigabytes is read in a child process with
 * little address space.
 */
#include "inputs/text_head.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/door_error.h"
#include "posix/platform_test_support.h"
#include "posix/posix_file_system.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; __has_feature is tested on a line of its own, as a
// preprocessor without it could not parse the call.
#define MIRVANDO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVANDO_UNDER_ASAN 1
#endif
#endif

namespace mirvando {
namespace {

using testing::ScratchFolder;

class TextHeadTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = folder_.file(name);
    files_.replaceFile(path, content);
    return path;
  }

  ScratchFolder folder_;
  PosixFileSystem files_;
};

// However far the file goes on, the head gives the lines the whole file
// gives, byte 26 included: it ends the text only where nothing but line
// ends follow it, also beyond the head.
TEST_F(TextHeadTest, HeadGivesTheLinesOfTheWholeFile) {
  struct Case {
    const char* Name;
    std::string Text;
  };
  // The last case puts 200000 line ends between byte 26 and an "x", so what byte 26 means there is
  // decided far beyond the three lines asked for.
  const Case cases[] = {
      {"shorter than the head", "one\r\ntwo"},
      {"longer", "one\r\ntwo\r\nthree\r\nfour\r\n"},
      {"LF alone", "one\ntwo\nthree\nfour\n"},
      {"bare CR", "on\re\r\ntwo\r\nthree\r\n"},
      {"byte 26 then only line ends", "one\r\ntwo\r\n\x1a\r\n\r\n\r\n"},
      {"byte 26 in the last line, text after", "one\r\ntwo\r\nth\x1a\r\nfour\r\n"},
      {"byte 26 in the last line, line ends after", "one\r\ntwo\r\nth\x1a\r\n\n\n"},
      {"byte 26 beyond the head", "one\r\ntwo\r\nthree\r\n\x1a"},
      {"line ends, then text far after", "one\r\ntwo\r\n\x1a\r\n" + std::string(200000, '\n') + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = write("DOOR.SYS", c.Text);
    const std::string head =
        readTextHead(files_, path, 3, LineEnds::CrLfOrLf, EndOfFileMark::AtTheEnd);
    EXPECT_LE(head.size(), c.Text.size());
    EXPECT_EQ(splitTextLines(c.Text, 3, LineEnds::CrLfOrLf, EndOfFileMark::AtTheEnd),
              splitTextLines(head, 3, LineEnds::CrLfOrLf, EndOfFileMark::AtTheEnd));
    // Here a bare CR ends a line too: "on\re" is one line above and two in this reading.
    const std::string settings_head =
        readTextHead(files_, path, 3, LineEnds::CrLfLfOrCr, EndOfFileMark::EndsText);
    EXPECT_EQ(splitTextLines(c.Text, 3), splitTextLines(settings_head, 3));
  }
}

TEST_F(TextHeadTest, HeadStopsAtItsLastLine) {
  const std::string path = write("Mirvando.cfg", "a\r\nb\rc\nd\r\ne\r\n");
  // Three lines are "a", "b" and "c" where the bare CR counts; where it does not, "b\rc" is one
  // line and the head runs on through "d".
  EXPECT_EQ("a\r\nb\rc\n",
            readTextHead(files_, path, 3, LineEnds::CrLfLfOrCr, EndOfFileMark::EndsText));
  EXPECT_EQ("a\r\nb\rc\nd\r\n",
            readTextHead(files_, path, 3, LineEnds::CrLfOrLf, EndOfFileMark::EndsText));
}

TEST_F(TextHeadTest, HeadLongerThanItsLimitIsRefused) {
  // No line end at all, so the search for 29 lines runs one byte past the limit.
  const std::string path = write("DOOR.SYS", std::string(kLongestTextHead + 1, 'x'));
  try {
    readTextHead(files_, path, 29, LineEnds::CrLfOrLf, EndOfFileMark::AtTheEnd);
    ADD_FAILURE() << "no error raised";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::OutOfMemory, error.number());
  }
}

// A file that goes on for gigabytes past its lines costs what its lines
// cost: read under an address space far smaller than the file.
TEST_F(TextHeadTest, GigabytesBeyondTheHeadCostNothing) {
#ifdef MIRVANDO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#else
  std::string lines;
  for (int n = 1; n <= 29; ++n) {
    lines += "line " + std::to_string(n) + "\r\n";
  }
  const std::string path = write("DOOR.SYS", lines);
  // Extends the file to 4 GiB with bytes that read as zero.
  ASSERT_EQ(0, ::truncate(path.c_str(), 4LL << 30));
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The 64 MiB limit would bind the whole test process, so a child takes it. Its exit status tells
  // the result: 0 the expected head, 1 another, 2 an exception; the alarm ends a hang by a signal.
  if (child == 0) {
    ::alarm(20);
    const rlimit limit{64u << 20, 64u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      PosixFileSystem files;
      const std::string head =
          readTextHead(files, path, 29, LineEnds::CrLfOrLf, EndOfFileMark::AtTheEnd);
      ::_exit(head == lines + std::string(1, '\0') ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = -1;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
#endif
}

}  // namespace
}  // namespace mirvando
