/*
 * Tests listTextForTerminal by comparing whole output strings. Short literals pin exact bytes for
 * translation and for dropping controls, while the colour and plain lists built from the hostile
 * sample callers check the same rules on complete list texts.
 */
#include "export/list_view.h"

#include <gtest/gtest.h>

#include <string>

#include "export/sample_lists_for_tests.h"

namespace mirvando {
namespace {

TEST(ListShow, Utf8TerminalGetsGlyphsAndTheSequencesAsStored) {
  // Controls default to Kept, so the clear, cursor and form feed bytes must survive; only the
  // glyph bytes change, such as 0x82 becoming the two bytes C3 A9.
  const std::string text = "\x1b[2J\x1b[s\x1b[u\r\n\x1b[0;36m\xc9\xcd\xbb\r\n\xba Ren\x82\x0c\r\n";
  EXPECT_EQ("\x1b[2J\x1b[s\x1b[u\r\n\x1b[0;36m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n"
            "\xe2\x95\x91 Ren\xc3\xa9\x0c\r\n",
            listTextForTerminal(text, TerminalText::Utf8));
}

TEST(ListShow, OtherTerminalsGetTheBytesUnchanged) {
  const auto lists = testing::listsAfterCalls(testing::hostileCallers());
  for (const std::string& text : {lists.Colour, lists.Plain}) {
    EXPECT_EQ(text, listTextForTerminal(text, TerminalText::CodePage437));
  }
}

// Into a file or a pipe: the text, its line ends and its colours; no
// clearing, no cursor saving, none of the BBS's display codes (^B, a form
// feed), whatever terminal the locale names.
TEST(ListShow, FileOrPipeGetsNoScreenControls) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Kept;
  };
  // In "other sequences", ESC [?25l goes because its final byte is not "m", while ESC [0m stays. A
  // sequence without a final byte is dropped through to the end of the text.
  const Case cases[] = {
      {"colour list's head", "\x1b[2J\x1b[s\x02\x1b[u   \r\n\x1b[1;36;40m /  T\r\n",
       "   \r\n\x1b[1;36;40m /  T\r\n"},
      {"plain list's head", "\x02\x0c\r\n\r\n  /  These are\r\n", "\r\n\r\n  /  These are\r\n"},
      {"other sequences", "a\x1b[?25lb\x1b[0mc\x1b[Hd\x07\te\x7f", "ab\x1b[0mcd\te"},
      {"an escape cut short at the end", "row\x1b[1;3", "row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Kept, listTextForTerminal(c.Text, TerminalText::CodePage437,
                                          ScreenControls::Dropped));
  }
  const auto lists = testing::listsAfterCalls(testing::hostileCallers());
  for (const std::string& text : {lists.Colour, lists.Plain}) {
    const std::string kept =
        listTextForTerminal(text, TerminalText::Utf8, ScreenControls::Dropped);
    for (char byte : kept) {
      // UTF-8 bytes above 0x7F would be negative where char is signed and fail the range check.
      const auto value = static_cast<unsigned char>(byte);
      EXPECT_TRUE(value >= 0x20 || value == '\r' || value == '\n' || value == 0x1b)
          << static_cast<int>(value);
    }
    // ESC passes the byte check because colour sequences keep it, so the clear sequence needs its
    // own check.
    EXPECT_EQ(std::string::npos, kept.find("\x1b[2J"));
  }
}

}  // namespace
}  // namespace mirvando
