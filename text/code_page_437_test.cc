#include "text/code_page_437.h"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace mirvando {
namespace {

struct GlyphCase {
  unsigned char Byte;
  const char* Utf8;
  const char* Name;
};

// Expected glyphs are spelled out here rather than computed, so a wrong table entry among them
// cannot also alter the expectation.
const GlyphCase kGlyphCases[] = {
    {0x80, "\u00C7", "C cedilla"},
    {0x81, "\u00FC", "u diaeresis"},
    {0x9E, "\u20A7", "peseta sign"},
    {0x9F, "\u0192", "f hook"},
    {0xA9, "\u2310", "reversed not sign"},
    {0xB0, "\u2591", "light shade"},
    {0xB3, "\u2502", "single vertical"},
    {0xBA, "\u2551", "double vertical"},
    {0xBB, "\u2557", "double down and left"},
    {0xC4, "\u2500", "single horizontal"},
    {0xC9, "\u2554", "double down and right"},
    {0xCD, "\u2550", "double horizontal"},
    {0xDB, "\u2588", "full block"},
    {0xE1, "\u00DF", "sharp s"},
    {0xE6, "\u00B5", "micro sign"},
    {0xF9, "\u2219", "bullet operator"},
    {0xFA, "\u00B7", "middle dot"},
    {0xFE, "\u25A0", "black square"},
    {0xFF, "\u00A0", "non-breaking space"},
};

TEST(CodePage437, UpperHalfBecomesItsGlyph) {
  for (const GlyphCase& c : kGlyphCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Utf8, codePage437ToUtf8(std::string(1, static_cast<char>(c.Byte))));
  }
}

TEST(CodePage437, LowerHalfPassesUnchangedIncludingControlsAndEscapes) {
  std::string all_low;
  for (int byte = 0; byte < 128; ++byte) {
    all_low.push_back(static_cast<char>(byte));
  }
  // The text begins with a zero byte; comparing two std::string values covers all 128 bytes
  // instead of stopping there.
  EXPECT_EQ(all_low, codePage437ToUtf8(all_low));
  EXPECT_EQ("\x1b[1;33mHi\r\n\x07", codePage437ToUtf8("\x1b[1;33mHi\r\n\x07"));
}

TEST(CodePage437, FrameLineMixesGlyphsAndColourSequences) {
  EXPECT_EQ("\x1b[0;36m\u2554\u2550\u2550\u2557\r\n\u2551 A\u2551",
            codePage437ToUtf8("\x1b[0;36m\xC9\xCD\xCD\xBB\r\n\xBA A\xBA"));
}

// Every upper byte must give one well-formed UTF-8 character of its own: a
// slip in the table (a repeated or missing row) shows up as a duplicate.
TEST(CodePage437, EveryUpperByteIsOneDistinctCharacter) {
  std::set<std::string> seen;
  // The counter is an int because an unsigned char could not exceed 0xFF and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string glyph = codePage437ToUtf8(std::string(1, static_cast<char>(byte)));
    // An assertion that stops the test, since glyph[0] is read below.
    ASSERT_GE(glyph.size(), 2u);
    ASSERT_LE(glyph.size(), 3u);
    const auto lead = static_cast<unsigned char>(glyph[0]);
    // A two-byte character must lead with bits 110, a three-byte one with 1110; the mask keeps
    // just those marker bits.
    EXPECT_EQ(glyph.size() == 2 ? 0xC0 : 0xE0, lead & (glyph.size() == 2 ? 0xE0 : 0xF0));
    for (std::size_t i = 1; i < glyph.size(); ++i) {
      EXPECT_EQ(0x80, static_cast<unsigned char>(glyph[i]) & 0xC0);
    }
    // The insertion reports false when an earlier byte already gave the same glyph.
    EXPECT_TRUE(seen.insert(glyph).second);
  }
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// A text is translated eight bytes at a time where it can be: every byte of
// the upper half, at every place of a word and of the text's tail, after
// text already there, gives what it gives on its own.
TEST(CodePage437, EveryByteAtEveryPlaceOfAWordGivesItsOwnGlyph) {
  const auto byteByByte = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      out += codePage437ToUtf8(std::string_view(&c, 1));
    }
    return out;
  };
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text = "0123456789abcdefghi";
      text[at] = static_cast<char>(byte);
      text += text.substr(0, at);  // a second upper byte, in the tail or a later word
      SCOPED_TRACE(std::to_string(byte) + " at " + std::to_string(at));
      std::string out = "before ";
      appendCodePage437AsUtf8(out, text);
      EXPECT_EQ("before " + byteByByte(text), out);
    }
  }
  std::string mixed;
  unsigned seed = 1;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    mixed.push_back(static_cast<char>(seed >> 16));
  }
  EXPECT_EQ(byteByByte(mixed), codePage437ToUtf8(mixed));
}

TEST(CodePage437, AsciiFormsOfTheFrameAndEverythingElse) {
  std::string out = "kept ";
  // The final "A" is a separate literal because a hex escape takes every hex digit after it, and
  // \xFFA would be one escape. The starting "kept " shows that the function appends rather than
  // replaces.
  appendCodePage437AsAscii(out, "\x1b[0;36m\xC9\xCD\xBB\r\n\xBA\xB3\xC4\xC7\xB6\xC8\xBC\x82\xB0\xDB\xFF" "A");
  EXPECT_EQ("kept \x1b[0;36m+=+\r\n||-++++????A", out);
}

TEST(CodePage437, EveryGlyphFindsItsByteAgain) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string glyph = codePage437ToUtf8(std::string(1, static_cast<char>(byte)));
    // The e acute makes even a lower-half byte's text one of several bytes.
    const std::optional<std::string> back = utf8AsCodePage437(glyph + "\u00e9");
    ASSERT_TRUE(back.has_value());
    // The added e acute comes back as 0x82, so the expected text is the original byte followed by
    // that one.
    EXPECT_EQ(std::string(1, static_cast<char>(byte)) + "\x82", *back);
  }
  EXPECT_FALSE(codePage437ByteFor(U'\u0141').has_value());
}

TEST(CodePage437, OnlyUtf8WithSeveralByteCharactersIsTaken) {
  EXPECT_FALSE(utf8AsCodePage437("plain ascii").has_value());
  EXPECT_FALSE(utf8AsCodePage437("").has_value());
  EXPECT_FALSE(utf8AsCodePage437("\xf4\x90\x80\x80").has_value());  // above U+10FFFF
  // A three-byte character with its last byte missing.
  EXPECT_FALSE(utf8AsCodePage437("\xe2\x82").has_value());
  // The fallback turns an absent result into an ordinary mismatch, as the expected text is not
  // empty.
  EXPECT_EQ("\x9b", utf8AsCodePage437("\u00a2").value_or(""));
}

}  // namespace
}  // namespace mirvando
