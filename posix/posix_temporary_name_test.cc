#include "posix/posix_temporary_name.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/posix_file_system.h"
#include "posix/posix_file_test_support.h"

namespace mirvando {
namespace {

using namespace testing;

// A temporary file another user left, as user 1002 meets it: one it may
// neither open nor remove is left as it is, and the list is written under
// 1002's own name beside it; one it may remove is replaced; a stale one of
// 1002's own under its own name is taken over, so that it goes. Where no name
// serves, the write fails and the check names why, by the same rules.
TEST_F(PosixFileSystemTest, StaleTemporaryFileOfAnotherUserIsReplacedOrGoneAround) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "files of other users need root";
  }
  constexpr uid_t kOther = 1001;
  constexpr uid_t kSelf = 1002;
  const std::string own = ".tmp." + std::to_string(kSelf);
  struct Case {
    const char* Name;
    mode_t FolderMode;
    uid_t StaleOwner;
    mode_t StaleMode;
    const char* StaleName;   // after "list"
    const char* PlantedOwn;  // another user's file under 1002's own name too, or nullptr
    std::vector<std::string> NamesAfter;
    int Raised;
  };
  const std::vector<Case> cases = {
      {"private to another user", 0777, kOther, 0600, ".tmp", nullptr, {"list", "list.tmp"}, 0},
      {"another user's in a sticky folder", 01777, kOther, 0666, ".tmp", nullptr,
       {"list", "list.tmp"}, 0},
      {"another user's, removable", 0777, kOther, 0666, ".tmp", nullptr, {"list"}, 0},
      {"1002's own under its own name", 0777, kSelf, 0600, own.c_str(), nullptr, {"list"}, 0},
      {"both names another user's", 0777, kOther, 0600, ".tmp", "", {"list.tmp", "list" + own}, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder;
    ASSERT_EQ(0, ::chmod(folder.path().c_str(), c.FolderMode));
    const std::string list = folder.file("list");
    std::vector<std::string> stale = {list + c.StaleName};
    if (c.PlantedOwn != nullptr) {
      stale.push_back(list + own);
    }
    for (const std::string& name : stale) {
      files_.replaceFile(name, "half of a list");
      ASSERT_EQ(0, ::chown(name.c_str(), c.StaleOwner, c.StaleOwner));
      ASSERT_EQ(0, ::chmod(name.c_str(), c.StaleMode));
    }
    const auto as_self = [&](const std::function<int()>& body) {
      return runInChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kSelf) != 0 || ::setuid(kSelf) != 0) {
          return 97;
        }
        return body();
      });
    };
    const ChildEnd check = as_self([&] {
      const std::string problem = PosixFileSystem().temporaryFileProblem(list);
      return problem.empty() ? 0 : problem.find("is user 1001's") != std::string::npos ? 1 : 2;
    });
    EXPECT_EQ(c.Raised == 0 ? 0 : 1, check.ExitStatus);
    const ChildEnd write = as_self(
        [&] { return raisedNumber([&] { PosixFileSystem().replaceFile(list, "new\r\n"); }); });
    EXPECT_EQ(c.Raised, write.ExitStatus);
    EXPECT_EQ(c.NamesAfter, namesIn(folder.path()));
    if (c.Raised == 0) {
      EXPECT_EQ("new\r\n", files_.readFile(list));
    }
    if (c.StaleOwner == kOther && (c.Raised != 0 || c.NamesAfter.size() == 2)) {
      EXPECT_EQ("half of a list", files_.readFile(list + ".tmp"));  // another user's, untouched
    }
  }
}

}  // namespace
}  // namespace mirvando
