// The JAM area over the real files: many processes posting at once, each
// taking the lock the tossers take.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "posix/platform_test_support.h"
#include "posix/posix_message_base_files.h"
#include "test/network/jam_area_checks.h"

namespace mirvando {
namespace {

using testing::fileBytes;
using testing::le32;

TEST(JamRealFiles, TwentyNodesPostingAtOnceLoseNothing) {
  testing::ScratchFolder folder;
  const std::string area = folder.file("fsx_dat");
  constexpr int kNodes = 20;
  constexpr int kPostsEach = 10;
  testing::postAtOnce(area, kNodes, kPostsEach);

  constexpr std::uint32_t kAll = kNodes * kPostsEach;
  testing::expectEveryEntryLeadsToItsHeader(area, kAll);
  const std::string jhr = fileBytes(area + ".jhr");
  EXPECT_EQ(kAll, le32(jhr, 12));     // active messages
  EXPECT_EQ(kAll + 1, le32(jhr, 8));  // one change each, and the making
  PosixMessageBaseFiles files;
  JamBase base(files, area);
  JamReadLimits limits;
  limits.MaxExamined = kAll + 10;
  std::set<std::string> aliases;
  std::set<std::string> msgids;
  for (const ReceivedCall& call : newestLastCalls(base, kAll + 10, limits)) {
    aliases.insert(call.Call.Alias);
    msgids.insert(call.MsgId);
  }
  EXPECT_EQ(kAll, aliases.size());
  EXPECT_EQ(kAll, msgids.size()) << "two posts got one MSGID";
}

}  // namespace
}  // namespace mirvando
