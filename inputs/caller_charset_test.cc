/*
 * Runs a table of variable values through readCallerCharset with a fake environment and compares
 * the charset and the validity that come back.
 */
#include "inputs/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;

TEST(CallerCharset, EachNameAndAnythingElse) {
  struct Case {
    const char* Value;  // nullptr: unset
    CallerCharset Charset;
    bool Valid;
  };
  // The last row ends in a blank: names are matched whole and untrimmed, so "utf-8 " reads as
  // cp437 and not valid.
  const Case cases[] = {
      {nullptr, CallerCharset::CodePage437, true}, {"", CallerCharset::CodePage437, true},
      {"cp437", CallerCharset::CodePage437, true}, {"CP437", CallerCharset::CodePage437, true},
      {"utf-8", CallerCharset::Utf8, true},        {"UTF8", CallerCharset::Utf8, true},
      {"Utf-8", CallerCharset::Utf8, true},        {"us-ascii", CallerCharset::UsAscii, true},
      {"ASCII", CallerCharset::UsAscii, true},     {"latin1", CallerCharset::CodePage437, false},
      {"utf-8 ", CallerCharset::CodePage437, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value == nullptr ? "unset" : c.Value);
    FakeEnvironment environment;
    // A null value adds no entry, which keeps unset and set-but-empty apart as two cases with the
    // same expected result.
    if (c.Value != nullptr) {
      environment.entries.push_back(std::string(kCallerCharsetVariable) + "=" + c.Value);
    }
    const CallerCharsetSetting setting = readCallerCharset(environment);
    EXPECT_EQ(c.Charset, setting.Charset);
    EXPECT_EQ(c.Valid, setting.Valid);
  }
}

}  // namespace
}  // namespace mirvando
