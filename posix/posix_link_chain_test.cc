/*
 * Checks, on real links in a scratch folder, that a replacement goes through symbolic links to the
 * file at their end and leaves the links alone. The tests work through the fixture's file system
 * object: replaceFile is judged by what lstat, readlink and the folder listing show afterwards,
 * replacedFileFor by the path it returns. Links are laid before the call under test, and a target
 * may be missing, since a link can name a file that does not exist yet.
 */
#include "posix/posix_link_chain.h"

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

// The sysop's links stay links; the file they name gets the new content,
// and the temporary file is made beside that file, not beside the link.
TEST_F(PosixFileSystemTest, ReplaceFollowsSymbolicLinksToTheFileTheyName) {
  ASSERT_EQ(0, ::mkdir(folder_.file("data").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(folder_.file("door").c_str(), 0755));
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link, what it names
    std::string Target;                                       // the file at the end
    bool TargetExists;
  };
  // Relative targets count from the link's folder: door/d.ans leads to door/d-next, and from there
  // ../data/d.ans leads to data/d.ans.
  const std::vector<Case> cases = {
      {"relative, same folder", {{"door/a.ans", "a-real.ans"}}, "door/a-real.ans", true},
      {"absolute", {{"door/b.ans", folder_.file("data/b.ans")}}, "data/b.ans", true},
      {"relative, other folder", {{"door/c.ans", "../data/c.ans"}}, "data/c.ans", true},
      {"chain of two", {{"door/d.ans", "d-next"}, {"door/d-next", "../data/d.ans"}},
       "data/d.ans", true},
      {"dangling", {{"door/e.ans", "../data/e-new.ans"}}, "data/e-new.ans", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [link, named] : c.Links) {
      ASSERT_EQ(0, ::symlink(named.c_str(), folder_.file(link).c_str()));
    }
    if (c.TargetExists) {
      files_.replaceFile(folder_.file(c.Target), "old\r\n");
      ASSERT_EQ(0, ::chmod(folder_.file(c.Target).c_str(), 0640));
    }
    // Listed once links and target are in place, so a further name could only come from the
    // replacement; the dangling case is not compared, as its target is created by it.
    const std::vector<std::string> names_before = namesIn(folder_.path());
    files_.replaceFile(folder_.file(c.Links.front().first), "new\r\n");
    for (const auto& [link, named] : c.Links) {
      EXPECT_TRUE(S_ISLNK(lstatOf(folder_.file(link)).st_mode)) << link;
      EXPECT_EQ(named, linkOf(folder_.file(link)));
    }
    EXPECT_TRUE(S_ISREG(lstatOf(folder_.file(c.Target)).st_mode));
    EXPECT_EQ("new\r\n", files_.readFile(folder_.file(c.Target)));
    if (c.TargetExists) {
      EXPECT_EQ(0640u, lstatOf(folder_.file(c.Target)).st_mode & 07777);
      EXPECT_EQ(names_before, namesIn(folder_.path()));
    }
  }
  for (const std::string& name : namesIn(folder_.path())) {
    EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
  }
}

// Each link names the other, so following them never reaches a file; the walk gives up with ELOOP
// after 40 links.
TEST_F(PosixFileSystemTest, ReplaceThroughALinkLoopFailsAndMakesNothing) {
  ASSERT_EQ(0, ::symlink("loop-b", folder_.file("loop-a").c_str()));
  ASSERT_EQ(0, ::symlink("loop-a", folder_.file("loop-b").c_str()));
  EXPECT_NE(0, errorOf([&] { files_.replaceFile(folder_.file("loop-a"), "x"); }));
  EXPECT_EQ((std::vector<std::string>{"loop-a", "loop-b"}), namesIn(folder_.path()));
}

TEST_F(PosixFileSystemTest, ReplacedFileIsWhereTheLinksLead) {
  ASSERT_EQ(0, ::mkdir(folder_.file("lists").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("lists/list.ans", folder_.file("first").c_str()));
  ASSERT_EQ(0, ::symlink("first", folder_.file("second").c_str()));
  // The list does not exist yet: the walk goes from second to first to lists/list.ans and ends
  // there on ENOENT, which still gives a path.
  EXPECT_EQ(folder_.file("lists/list.ans"), files_.replacedFileFor(folder_.file("second")));
  EXPECT_EQ(folder_.file("plain.ans"), files_.replacedFileFor(folder_.file("plain.ans")));
  // A link longer than the first buffer it is read into is read whole.
  std::string long_named;
  // 200 times two bytes plus the 14 of the name make 414: more than the 256 first tried, less than
  // the doubled 512.
  for (int i = 0; i < 200; ++i) {
    long_named += "./";
  }
  long_named += "lists/list.ans";
  ASSERT_EQ(0, ::symlink(long_named.c_str(), folder_.file("long").c_str()));
  // The "./" parts stay, because targets are joined as text and not normalised.
  EXPECT_EQ(folder_.file(long_named), files_.replacedFileFor(folder_.file("long")));
  // A replacement through the link writes that very file.
  files_.replaceFile(folder_.file("second"), "x\r\n");
  EXPECT_EQ("x\r\n", files_.readFile(folder_.file("lists/list.ans")));
}

}  // namespace
}  // namespace mirvando
