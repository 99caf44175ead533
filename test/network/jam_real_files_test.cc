// The JAM area over the real files: many processes posting at once, each
// taking the lock the tossers take.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "platform/platform_test_support.h"
#include "platform/posix_message_base_files.h"

namespace mirvando {
namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int n = 3; n >= 0; --n) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(n)));
  }
  return value;
}

TEST(JamRealFiles, TwentyNodesPostingAtOnceLoseNothing) {
  testing::ScratchFolder folder;
  const std::string area = folder.file("fsx_dat");
  constexpr int kNodes = 20;
  constexpr int kPostsEach = 10;
  int start[2];
  ASSERT_EQ(0, ::pipe(start));
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char byte;
      (void)!::read(start[0], &byte, 1);  // all start together, at the parent's close
      PosixMessageBaseFiles files;
      JamBase base(files, area);
      try {
        for (int n = 0; n < kPostsEach; ++n) {
          NetworkCall call{"Caller " + std::to_string(node) + "-" + std::to_string(n), "Board",
                           "09/30/26", "07:04a", "Here", "Linux", "bbs.example"};
          postLastCall(base, {call, {21, 1, 100, 0}, "Board", "MIRVANDO 3.2",
                              {2026, 9, 30, 7, 4, 0, 0}},
                       60000);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    nodes.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t child : nodes) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string jhr = fileBytes(area + ".jhr");
  const std::string jdx = fileBytes(area + ".jdx");
  constexpr std::uint32_t kAll = kNodes * kPostsEach;
  EXPECT_EQ(kAll * 8, jdx.size());
  EXPECT_EQ(kAll, le32(jhr, 12));      // active messages
  EXPECT_EQ(kAll + 1, le32(jhr, 8));   // one change each, and the making
  PosixMessageBaseFiles files;
  JamBase base(files, area);
  JamReadLimits limits;
  limits.MaxExamined = kAll + 10;
  const auto calls = newestLastCalls(base, kAll + 10, limits);
  std::set<std::string> aliases;
  std::set<std::string> msgids;
  for (const ReceivedCall& call : calls) {
    aliases.insert(call.Call.Alias);
    msgids.insert(call.MsgId);
  }
  EXPECT_EQ(kAll, aliases.size());
  EXPECT_EQ(kAll, msgids.size()) << "two posts got one MSGID";
  // Every header sits where its index entry says, numbered by its place.
  for (std::uint32_t n = 0; n < kAll; ++n) {
    const std::uint32_t offset = le32(jdx, n * 8 + 4);
    ASSERT_LT(offset + 76, jhr.size());
    EXPECT_EQ(std::string("JAM\0", 4), jhr.substr(offset, 4));
    EXPECT_EQ(n + 1, le32(jhr, offset + 48));
  }
}

}  // namespace
}  // namespace mirvando
