#include "line/charset_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeModemLine;

// The keys the caller's line gives for `bytes` in `charset`, read until the
// fake line counts as gone.
std::string keysOf(const std::string& bytes, CallerCharset charset) {
  FakeModemLine::State state;
  for (char c : bytes) {
    state.incoming.push_back(static_cast<unsigned char>(c));
  }
  std::unique_ptr<ModemLine> line =
      inCallerCharset(std::make_unique<FakeModemLine>(state), charset);
  std::string keys;
  for (int key = line->readByte(); key >= 0; key = line->readByte()) {
    keys.push_back(static_cast<char>(key));
  }
  return keys;
}

// A character a UTF-8 terminal sends as several bytes is one key, its first
// byte; the bytes that continue it are no keys, and a character cut short
// takes no later key with it.
TEST(CharsetLine, Utf8CharacterOfSeveralBytesIsOneKey) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Keys;
  };
  const Case cases[] = {
      {"two bytes", "\xc3\xa9x", "\xc3x"},
      {"three bytes", "\xe2\x95\x94y", "\xe2y"},
      {"four bytes", "\xf0\x9f\x98\x80z", "\xf0z"},
      {"two characters", "\xc3\xa9\xc3\xbc", "\xc3\xc3"},
      {"cut short by a key", "\xc3x", "\xc3x"},
      {"cut short by another character", "\xe2\xc3\xa9k", "\xe2\xc3k"},
      {"a byte more than the character has", "\xc3\xa9\xa9", "\xc3\xa9"},
      {"a continuation byte alone", "\xa9q", "\xa9q"},
      {"plain keys", "y\r\x1b", "y\r\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Keys, keysOf(c.Bytes, CallerCharset::Utf8));
  }
}

// Only a UTF-8 terminal sends characters of several bytes: on the other
// charsets every byte is a key.
TEST(CharsetLine, OtherCharsetsGiveEveryByteAsAKey) {
  const std::string bytes = "\xc3\xa9\xe2\x95\x94x";
  for (CallerCharset charset : {CallerCharset::UsAscii, CallerCharset::CodePage437}) {
    SCOPED_TRACE(callerCharsetName(charset));
    EXPECT_EQ(bytes, keysOf(bytes, charset));
  }
}

}  // namespace
}  // namespace mirvando
