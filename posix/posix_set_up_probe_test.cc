/*
 * These tests run PosixSetUpProbe against the real file system, user and terminals of the machine.
 * The path tests first lay out files, folders and links in a ScratchFolder, then ask a fresh probe
 * about them and compare its answer with a written expectation or with std::filesystem. Setting up
 * is checked with ASSERT, so that a failed mkdir or symlink ends the test before a probe is judged
 * on a wrong layout. The terminal test also forks, because a process has to give up its
 * controlling terminal to see how /dev/tty then behaves.
 */
#include "posix/posix_set_up_probe.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

using testing::ScratchFolder;

// The stream is a temporary, so the file is closed and its bytes written out before the caller
// looks at it.
void writeFile(const std::string& path) { std::ofstream(path) << "x\r\n"; }

TEST(PosixSetUpProbe, TellsWhatEachKindOfPathIs) {
  ScratchFolder folder;
  writeFile(folder.file("list"));
  ASSERT_EQ(0, ::mkdir(folder.file("sub").c_str(), 0755));
  ASSERT_EQ(0, ::mkfifo(folder.file("fifo").c_str(), 0600));
  ASSERT_EQ(0, ::symlink("list", folder.file("link").c_str()));
  // The target is never made: stat() fails with ENOENT while lstat() still finds the link, the one
  // combination that fills DanglingLinkTarget.
  ASSERT_EQ(0, ::symlink("gone/list", folder.file("dangling").c_str()));
  struct Case {
    std::string Path;
    PathKind Kind;
    bool Readable;
    bool Writable;
    std::string Problem;
  };
  // A path through a regular file (list/inside) fails with ENOTDIR: it counts as missing like
  // ENOENT, but keeps its error text, where plain ENOENT leaves Problem empty.
  const Case cases[] = {
      {folder.file("list"), PathKind::File, true, true, ""},
      {folder.file("link"), PathKind::File, true, true, ""},
      {folder.file("sub"), PathKind::Folder, true, true, ""},
      {folder.file("fifo"), PathKind::Other, true, true, ""},
      {"/dev/null", PathKind::Device, true, true, ""},
      {folder.file("missing"), PathKind::Missing, false, false, ""},
      {folder.file("nowhere/list"), PathKind::Missing, false, false, ""},
      {folder.file("list/inside"), PathKind::Missing, false, false, "Not a directory"},
      {folder.file("dangling"), PathKind::Missing, false, false, ""},
  };
  PosixSetUpProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    const PathState state = probe.pathState(c.Path);
    EXPECT_EQ(c.Kind, state.Kind);
    EXPECT_EQ(c.Readable, state.Readable);
    EXPECT_EQ(c.Writable, state.Writable);
    EXPECT_EQ(c.Problem, state.Problem);
    // Only a link to nowhere names where it leads.
    EXPECT_EQ(c.Path == folder.file("dangling") ? "gone/list" : "", state.DanglingLinkTarget);
  }
  // Looking changed nothing: the FIFO was not opened (that would block), and
  // no file was made.
  EXPECT_FALSE(probe.pathState(folder.file("missing")).Writable);
  EXPECT_NE(0, ::access(folder.file("missing").c_str(), F_OK));
}

// The user is the effective one. A terminal is opened for real: a
// pseudo-terminal opens; /dev/tty, there and open to all, does not open in
// a process without a controlling terminal (a board started as a daemon).
TEST(PosixSetUpProbe, NamesItsUserAndOpensTerminalsForReal) {
  PosixSetUpProbe probe;
  const CheckingUser user = probe.checkingUser();
  EXPECT_EQ(static_cast<long>(::geteuid()), user.Id);
  EXPECT_EQ(::geteuid() == 0, user.Root);
  EXPECT_FALSE(user.Name.empty());

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // Both grantpt and unlockpt must come before the probe opens the other end, since a locked
  // pseudo-terminal refuses to open.
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  EXPECT_EQ("", probe.terminalOpenProblem(::ptsname(master)));
  ::close(master);
  EXPECT_NE("", probe.terminalOpenProblem("/dev/no-such-terminal"));

  // The child has memory of its own, so a failed EXPECT there would not reach this process; it
  // sends the problem text back through a pipe instead.
  int answer[2];
  ASSERT_EQ(0, ::pipe(answer));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();  // a session of its own, with no controlling terminal
    const std::string problem = probe.terminalOpenProblem("/dev/tty");
    // The exit status tells whether the whole text was sent. Leaving by _exit keeps the child from
    // running on into the other tests or flushing the parent's copied output buffers.
    const ssize_t written = ::write(answer[1], problem.data(), problem.size());
    ::_exit(written == static_cast<ssize_t>(problem.size()) ? 0 : 1);
  }
  ::close(answer[1]);
  std::string problem;
  char buffer[128];
  // Reading ends at 0, once no write end is open; that is why the parent closes its own copy
  // first.
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) {
    problem.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::strerror(ENXIO), problem);
}

TEST(PosixSetUpProbe, FullPathFollowsLinksAndLeavesNoDots) {
  ScratchFolder scratch;
  // The expectations are built on the resolved folder, as the probe would also resolve a link in
  // the scratch folder's own path.
  const std::string folder = std::filesystem::canonical(scratch.file("")).string();
  ASSERT_EQ(0, ::mkdir((folder + "/real").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("real", (folder + "/link").c_str()));
  PosixSetUpProbe probe;
  EXPECT_EQ(folder + "/real", probe.fullPath(folder + "/link"));
  EXPECT_EQ(folder + "/real/LIST.ANS", probe.fullPath(folder + "/link/LIST.ANS"));
  // The part up to real/.. exists and resolves to the folder; "new" does not, so new/./x is added
  // and loses its dot by text alone.
  EXPECT_EQ(folder + "/new/x", probe.fullPath(folder + "/real/../new/./x"));
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(here, probe.fullPath("."));
  EXPECT_EQ(std::filesystem::path(here).parent_path().string(), probe.fullPath(".."));
  EXPECT_EQ(here + "/Mirvando.log", probe.fullPath("Mirvando.log"));
}

// The full path as the C++ library works it out: weakly_canonical of the
// absolute path, its text made normal where that fails, no slash at the end.
std::string libraryFullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    return path;
  }
  // This fails for the link that leads to itself, and the text is then used, as fullPath does when
  // its existing part cannot be resolved.
  const std::filesystem::path full = std::filesystem::weakly_canonical(absolute, error);
  std::string text = (error ? absolute.lexically_normal() : full).string();
  // The size check keeps the root as "/".
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

TEST(PosixSetUpProbe, FullPathIsWhatTheLibraryGivesForLinksDotsSlashesAndMissingParts) {
  ScratchFolder scratch;
  const std::string folder = std::filesystem::canonical(scratch.file("")).string();
  ASSERT_EQ(0, ::mkdir((folder + "/real").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((folder + "/real/deep").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("real", (folder + "/link").c_str()));
  ASSERT_EQ(0, ::symlink("real/deep", (folder + "/deeplink").c_str()));
  // A relative link starts from the folder that holds it, so real/deep/up leads back to the
  // scratch folder.
  ASSERT_EQ(0, ::symlink("../..", (folder + "/real/deep/up").c_str()));
  ASSERT_EQ(0, ::symlink("gone/list", (folder + "/dangling").c_str()));
  ASSERT_EQ(0, ::symlink("loop", (folder + "/loop").c_str()));
  std::ofstream(folder + "/real/LIST.ANS") << "x";
  // Links make the order of steps matter: deeplink/.. is real, the parent of real/deep, whereas
  // dropping names by text first would give the scratch folder.
  const std::string paths[] = {
      "/", "//", "/.", "/..", "/../..", "/tmp/", folder, folder + "/", folder + "//real",
      folder + "/link", folder + "/link/", folder + "/link/LIST.ANS", folder + "/link/LIST.ANS/",
      folder + "/link/LIST.ANS/x", folder + "/link/../new/./x", folder + "/real/../new/./x",
      folder + "/deeplink/..", folder + "/deeplink/up", folder + "/deeplink/up/real/deep/..",
      folder + "/missing", folder + "/missing/../real", folder + "/missing/a/b/../../c/",
      folder + "/dangling", folder + "/dangling/x", folder + "/loop", folder + "/loop/x",
      folder + "/./real/./deep/.", folder + "/real/deep/../../..", "", ".", "..", "./",
      "Mirvando.log", "missing/../x", "a//b/./c/..",
  };
  PosixSetUpProbe probe;
  for (const std::string& path : paths) {
    SCOPED_TRACE("path \"" + path + "\"");
    EXPECT_EQ(libraryFullPath(path), probe.fullPath(path));
  }
}

TEST(PosixSetUpProbe, PermissionsAreThoseOfTheUser) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write where the mode bits say no";
  }
  ScratchFolder folder;
  writeFile(folder.file("read-only"));
  ASSERT_EQ(0, ::chmod(folder.file("read-only").c_str(), 0444));
  // Mode 0555 grants reading and searching but not writing, so the R_OK | X_OK check passes and
  // W_OK | X_OK fails.
  ASSERT_EQ(0, ::mkdir(folder.file("closed").c_str(), 0555));
  PosixSetUpProbe probe;
  const PathState file = probe.pathState(folder.file("read-only"));
  EXPECT_TRUE(file.Readable);
  EXPECT_FALSE(file.Writable);
  const PathState closed = probe.pathState(folder.file("closed"));
  EXPECT_EQ(PathKind::Folder, closed.Kind);
  EXPECT_TRUE(closed.Readable);
  EXPECT_FALSE(closed.Writable);
}

TEST(PosixSetUpProbe, NamesTheFolderAndTheSerialFallbacks) {
  PosixSetUpProbe probe;
  char here[4096];
  ASSERT_NE(nullptr, ::getcwd(here, sizeof here));
  EXPECT_EQ(here, probe.currentFolder());
  // Ports count from 1 and the device names from 0, so port 1 is expected at ttyS0.
  EXPECT_EQ("/dev/ttyS0", probe.defaultModemDevice(1, 0x3FC));
  EXPECT_EQ("/dev/ttyS1", probe.defaultModemDevice(2, 0x2FC));
  // No UART sits at address 4 on any machine, so the port's own name is left.
  EXPECT_EQ("/dev/ttyS2", probe.defaultModemDevice(3, 8));
}

}  // namespace
}  // namespace mirvando
