/*
 * Builds the real platform without a usable local terminal and checks that the parts reached
 * through it still answer.
 */
#include "posix/posix_platform.h"

#include <string>

#include <gtest/gtest.h>

#include "posix/platform_test_support.h"

namespace mirvando {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

TEST(PosixPlatform, BuildsWithoutALocalTerminalAndEveryPartWorks) {
  ScopedEnvironment scoped;
  scoped.clearDoorVariables();
  // A path with no device behind it keeps the result the same when run from a terminal.
  scoped.set("MIRVANDO_LOCAL", "/dev/mirvando-no-such-terminal");
  scoped.set("MIRVANDO_TEST_MARK", "here");
  ScratchFolder folder;
  PosixPlatform real(InheritedDescriptors::noteOpenNow());
  Platform& platform = real.platform();
  EXPECT_FALSE(platform.terminal.hasScreen());
  EXPECT_EQ("", platform.terminal.waitKey());
  EXPECT_EQ(std::optional<std::string>("here"),
            platform.environment.variable("MIRVANDO_TEST_MARK"));
  // The CR LF must come back byte for byte.
  platform.files.replaceFile(folder.file("f"), "x\r\n");
  EXPECT_EQ("x\r\n", platform.files.readFile(folder.file("f")));
  const LocalTime now = platform.clock.now();
  EXPECT_GE(now.Month, 1);
  EXPECT_LE(now.Month, 12);
  // Compares addresses: the platform must refer to the terminal owned by real, not a copy.
  EXPECT_EQ(&real.localTerminal(), &platform.terminal);
}

}  // namespace
}  // namespace mirvando
