/*
 * Checks both outcomes of listTextForTerminal: exact bytes for a translated sample, and unchanged
 * bytes for generated lists.
 */
#include "export/list_view.h"

#include <gtest/gtest.h>

#include <string>

#include "export/sample_lists_for_tests.h"

namespace mirvando {
namespace {

TEST(ListShow, Utf8TerminalGetsGlyphsAndTheSequencesAsStored) {
  const std::string text = "\x1b[2J\x1b[s\x1b[u\r\n\x1b[0;36m\xc9\xcd\xbb\r\n\xba Ren\x82\x0c\r\n";
  // The box bytes become three bytes each and \x82 becomes \xc3\xa9, while ESC, CR LF and \x0c
  // pass through.
  EXPECT_EQ("\x1b[2J\x1b[s\x1b[u\r\n\x1b[0;36m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n"
            "\xe2\x95\x91 Ren\xc3\xa9\x0c\r\n",
            listTextForTerminal(text, TerminalText::Utf8));
}

TEST(ListShow, OtherTerminalsGetTheBytesUnchanged) {
  // These callers' names carry high bytes such as \x82, which a stray translation would alter.
  const auto lists = testing::listsAfterCalls(testing::hostileCallers());
  for (const std::string& text : {lists.Colour, lists.Plain}) {
    EXPECT_EQ(text, listTextForTerminal(text, TerminalText::CodePage437));
  }
}

}  // namespace
}  // namespace mirvando
