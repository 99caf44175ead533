/*
 * Runs startCommandInterpreter against a fake environment and a fake spawner, then looks at the
 * recorded runs. Each run is recorded as the program followed by its arguments.
 */
#include "app/command_interpreter.h"

#include <gtest/gtest.h>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;
using testing::FakeSpawner;

TEST(CommandInterpreter, StartsComspecOnceWithItsOwnValueAfterSlashC) {
  FakeEnvironment environment;
  // The second COMSPEC must not cause a second run, because the search ends at the first match.
  environment.entries = {"PATH=/bin", "COMSPEC=/bin/sh", "COMSPEC=/other"};
  FakeSpawner spawner;
  startCommandInterpreter(environment, spawner);
  ASSERT_EQ(1u, spawner.runs.size());
  EXPECT_EQ((std::vector<std::string>{"/bin/sh", "/C", "/bin/sh", "/c"}), spawner.runs[0]);
}

TEST(CommandInterpreter, OnlyTheFirstFiftyStringsAreSearched) {
  FakeEnvironment environment;
  for (int i = 0; i < 50; ++i) {
    environment.entries.push_back("VAR" + std::to_string(i) + "=x");
  }
  environment.entries.push_back("COMSPEC=/bin/sh");
  FakeSpawner spawner;
  startCommandInterpreter(environment, spawner);
  EXPECT_TRUE(spawner.runs.empty());

  // Dropping one string moves COMSPEC from the 51st place to the 50th, the last one searched. The
  // spawner is shared, so one run in total also confirms that the first call started none.
  environment.entries.erase(environment.entries.begin());
  startCommandInterpreter(environment, spawner);
  EXPECT_EQ(1u, spawner.runs.size());
}

TEST(CommandInterpreter, NameThatMerelyBeginsWithComspecMatches) {
  FakeEnvironment environment;
  environment.entries = {"COMSPECX=/x/y"};
  FakeSpawner spawner;
  startCommandInterpreter(environment, spawner);
  ASSERT_EQ(1u, spawner.runs.size());
  // No COMSPEC variable proper, so the built-in interpreter name; the value
  // is still taken from the ninth character on, the "=" included.
  EXPECT_EQ((std::vector<std::string>{"\\COMMAND.COM", "/C", "=/x/y", "/c"}), spawner.runs[0]);
}

TEST(CommandInterpreter, FailuresAreRaised) {
  FakeEnvironment environment;
  environment.entries = {"COMSPEC=/missing"};
  FakeSpawner spawner;
  // The spawner's failure has to reach the caller, since nothing on the way catches it.
  spawner.fail_with = ErrorNumber::FileNotFound;
  EXPECT_THROW(startCommandInterpreter(environment, spawner), DoorError);

  // 122 characters and " /c" make 125, one above the limit.
  environment.entries = {"COMSPEC=" + std::string(122, 'x')};
  FakeSpawner long_spawner;
  EXPECT_THROW(startCommandInterpreter(environment, long_spawner), DoorError);
  EXPECT_TRUE(long_spawner.runs.empty());
}

}  // namespace
}  // namespace mirvando
