#include "inputs/seconds_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;

TEST(SecondsVariable, WholeNumbersAreSecondsAndAnythingElseIsTheDefault) {
  struct Case {
    const char* Value;  // nullptr: unset
    int Seconds;
    bool Valid;
  };
  const Case cases[] = {
      {nullptr, 300, true},
      {"", 300, true},
      {"0", 0, true},  // no limit
      {"1", 1, true},
      {"45", 45, true},
      {"007", 7, true},
      {"999999999", 999999999, true},
      {"12345678901234567890", 999999999, true},  // longer than any call: the longest kept
      {"-1", 300, false},
      {"+60", 300, false},
      {"1.5", 300, false},
      {" 60", 300, false},
      {"60 ", 300, false},
      {"60s", 300, false},
      {"five", 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value == nullptr ? "unset" : c.Value);
    FakeEnvironment environment;
    if (c.Value != nullptr) {
      environment.entries.push_back(std::string("MIRVANDO_IDLE_TIMEOUT=") + c.Value);
    }
    const SecondsVariable timeout = readIdleTimeout(environment);
    EXPECT_EQ(c.Seconds, timeout.Seconds);
    EXPECT_EQ(c.Valid, timeout.Valid);
    EXPECT_EQ(c.Value == nullptr ? "" : c.Value, timeout.Value);
  }
}

}  // namespace
}  // namespace mirvando
