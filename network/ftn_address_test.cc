/*
 * Checks that addresses survive parsing and writing, and that near misses are refused whole.
 */
#include "network/ftn_address.h"

#include <gtest/gtest.h>

namespace mirvando {
namespace {

TEST(FtnAddress, ReadsNodesAndPointsAndWritesThemBack) {
  struct Case {
    const char* text;
    FtnAddress address;
    const char* written;
  };
  // Read and written text differ in one case: a point of 0 is dropped.
  const Case cases[] = {
      {"21:1/100", {21, 1, 100, 0}, "21:1/100"},
      {"21:1/100.2", {21, 1, 100, 2}, "21:1/100.2"},
      {"1:0/0", {1, 0, 0, 0}, "1:0/0"},
      {"21:1/100.0", {21, 1, 100, 0}, "21:1/100"},
      {"32767:32767/32767.32767", {32767, 32767, 32767, 32767}, "32767:32767/32767.32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = parseFtnAddress(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(c.address, *address);
    EXPECT_EQ(c.written, ftnAddressText(*address));
  }
}

TEST(FtnAddress, RefusesEveryOtherForm) {
  // 32768 is one past the largest part, and 000001 has six digits although its value would fit;
  // both fail in the number, not in the form.
  for (const char* text : {"", "21", "21:1", "21:1/", "0:1/100", "21:1/100.", "21:1/100@fsxnet",
                           " 21:1/100", "21:1/100 ", "21:-1/100", "21:1/32768", "21:1/000001",
                           "21:1/100.2.3", "21/1:100", "+21:1/100", "2a:1/100"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseFtnAddress(text).has_value());
  }
}

}  // namespace
}  // namespace mirvando
