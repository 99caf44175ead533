/*
 * Checks which errors ErrorTrap::guard passes to the armed handler, which it lets through, and
 * which section it reports.
 */
#include "errors/error_trap.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirvando {
namespace {

struct Taken {
  Handler Armed;
  ErrorNumber Number;
  int Section;
};

// The dispatcher records each error and returns, playing a handler that lets the run go on, so
// guard returns normally. Every test gets a fresh trap: nothing armed, trapping off, section 0.
class ErrorTrapTest : public ::testing::Test {
 protected:
  std::vector<Taken> taken;
  ErrorTrap trap{[this](Handler handler, const TrappedError& error) {
    taken.push_back({handler, error.Number, error.Section});
  }};
};

TEST_F(ErrorTrapTest, ErrorBeforeAnyArmingIsUntrapped) {
  EXPECT_THROW(trap.guard([] { throw DoorError(ErrorNumber::FileNotFound); }), DoorError);
  EXPECT_TRUE(taken.empty());
}

TEST_F(ErrorTrapTest, ArmedHandlerTakesTheErrorAndTrappingTurnsOff) {
  trap.armHandler(Handler::LevelListHandler);
  bool went_on = false;
  trap.guard([&] {
    throw DoorError(ErrorNumber::Overflow);
    // Never reached; it would show up if guarded work resumed after the throw.
    went_on = true;
  });
  EXPECT_FALSE(went_on);
  ASSERT_EQ(1u, taken.size());
  EXPECT_EQ(Handler::LevelListHandler, taken[0].Armed);
  EXPECT_FALSE(trap.trapping());
  // A second error before the next arming is not given to the handler again.
  EXPECT_THROW(trap.guard([] { throw DoorError(ErrorNumber::Overflow); }), DoorError);
  EXPECT_EQ(1u, taken.size());
}

TEST_F(ErrorTrapTest, ErrorCarriesTheSectionOfTheOperationNotOfItsCaller) {
  trap.armHandler(Handler::ErrorLogHandler);
  trap.setSectionNumber(section::kListWrite);
  trap.guard([&] {
    {
      // Left without an error, so its destructor puts 500 back.
      SectionScope link_set_up(trap, section::kLinkSetUp);
    }
    EXPECT_EQ(section::kListWrite, trap.sectionNumber());
    // Both scopes are unwound by the throw, and neither restores its previous section. Had they
    // done so, the handler would be told 500 instead of 800.
    SectionScope display(trap, section::kDisplay);
    SectionScope carrier(trap, section::kCarrier);
    throw DoorError(ErrorNumber::DeviceIoError);
  });
  ASSERT_EQ(1u, taken.size());
  EXPECT_EQ(section::kCarrier, taken[0].Section);
}

TEST_F(ErrorTrapTest, RunningOutOfMemoryIsErrorSeven) {
  trap.armHandler(Handler::ErrorLogHandler);
  // Not a DoorError: guard turns it into one, so it reaches the handler by the same path.
  trap.guard([] { throw std::bad_alloc(); });
  ASSERT_EQ(1u, taken.size());
  EXPECT_EQ(ErrorNumber::OutOfMemory, taken[0].Number);
}

}  // namespace
}  // namespace mirvando
