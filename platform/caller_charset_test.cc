/*
 * Runs readCallerCharset over a table of values, each served by a stub environment that knows a
 * single variable, and checks both the charset chosen and whether the value counted as valid.
 */
#include "platform/caller_charset.h"

#include <gtest/gtest.h>

#include <map>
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
    // An unset variable (null) must be told from one set to empty text, and a std::string cannot
    // be built from a null pointer.
    if (value_ == nullptr || name != kCallerCharsetVariable) {
      return std::nullopt;
    }
    return value_;
  }

 private:
  // Not a copy: the text must outlive this object, as the literals in the table do.
  const char* value_;
};

TEST(CallerCharset, EachNameAndAnythingElse) {
  struct Case {
    const char* Value;  // nullptr: unset
    CallerCharset Charset;
    bool Valid;
  };
  // Case does not matter, but blanks are not trimmed: "utf-8 " falls back to code page 437 and is
  // reported invalid.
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
    const CallerCharsetSetting setting = readCallerCharset(OneVariable(c.Value));
    EXPECT_EQ(c.Charset, setting.Charset);
    EXPECT_EQ(c.Valid, setting.Valid);
  }
}

}  // namespace
}  // namespace mirvando
