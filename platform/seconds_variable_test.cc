/*
 * Checks how readIdleTimeout turns the text of MIRVANDO_IDLE_TIMEOUT into seconds, feeding it one
 * table row at a time through a fake environment.
 */
#include "platform/seconds_variable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvando {
namespace {

class OneVariable : public Environment {
 public:
  explicit OneVariable(const char* value) : value_(value) {}
  std::vector<std::string> strings() const override { return {}; }
  std::optional<std::string> variable(const std::string& name) const override {
    // Another name reads as unset, so asking for the wrong variable would give 300 and fail the
    // "45" row.
    if (name != "MIRVANDO_IDLE_TIMEOUT" || value_ == nullptr) {
      return std::nullopt;
    }
    return std::string(value_);
  }

 private:
  // Not copied: the text must outlive this object, as the table's string literals do.
  const char* value_;
};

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
    const SecondsVariable timeout = readIdleTimeout(OneVariable(c.Value));
    EXPECT_EQ(c.Seconds, timeout.Seconds);
    EXPECT_EQ(c.Valid, timeout.Valid);
    // The text is expected back even when rejected: "60s" gives 300, Valid false and Value "60s";
    // unset gives an empty Value.
    EXPECT_EQ(c.Value == nullptr ? "" : c.Value, timeout.Value);
  }
}

}  // namespace
}  // namespace mirvando
