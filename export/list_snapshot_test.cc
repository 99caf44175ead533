/*
 * Runs sample callers through the list writing, reads the colour list back as a snapshot and
 * compares it with what went in. The plain list from the same calls serves as a second witness for
 * whole lines, since it shows the screen without the colours the door adds. Cases the samples
 * cannot produce, such as damaged titles, other line ends or short rows, are made by editing the
 * finished text before it is read. Those edits search for known words or frame bytes, so they
 * depend on the wording and layout of the sample lists.
 */
#include "export/list_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/door_error.h"
#include "export/sample_lists_for_tests.h"
#include "screen/list_screen.h"

namespace mirvando {
namespace {

using testing::hostileCallers;
using testing::listsAfterCalls;
using testing::SampleCaller;
using testing::SampleSetup;

const std::string E = "\x1b";

// Text behind the last CR LF is dropped: "a\r\nb" gives just "a". The splitting is done here
// rather than with the reader's own line splitter, so the expected lines do not depend on the code
// under test.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    result.push_back(text.substr(start, end - start));
  }
  return result;
}

// The line of the plain list that holds `needle` (the plain list is what the
// screen shows, character for character).
std::string plainLineWith(const std::string& plain_list, const std::string& needle) {
  // The first matching line wins, so a needle must not occur further up in the list.
  for (const std::string& line : crlfLines(plain_list)) {
    if (line.find(needle) != std::string::npos) {
      return line;
    }
  }
  ADD_FAILURE() << "no line with " << needle;
  return {};
}

// Returns the detail of the expected error. Without an error it records a failure and returns an
// empty text; an exception of another type passes through and fails the test.
std::string damagedDetail(const std::string& text) {
  try {
    readListSnapshot(text);
  } catch (const DoorError& error) {
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(ErrorNumber::InputPastEndOfFile, error.number());
    return error.detail();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST(ListSnapshot, ReadsEveryPartOfARealList) {
  const auto lists = listsAfterCalls(hostileCallers());
  const ListSnapshot snapshot = readListSnapshot(lists.Colour);

  EXPECT_TRUE(snapshot.Present);
  EXPECT_EQ(3, snapshot.Count);
  EXPECT_EQ("Cave of Elk", snapshot.BbsName);
  EXPECT_EQ("Baud", snapshot.ColumnALabel);
  EXPECT_EQ("Node", snapshot.ColumnBLabel);
  ASSERT_EQ(3u, snapshot.Rows.size());

  // Newest first; a new list starts at (1, 35) and each caller takes the next colour.
  const RowSnapshot& eve = snapshot.Rows[0];
  // The colour sequence typed into the name stays: sequences are removed from the title, heading
  // and credit line, but row fields are cut from the body as they are.
  EXPECT_EQ(fixedWidth("Eve\x07\x1b[5mX", 24), eve.Name);
  EXPECT_EQ(fixedWidth("Nowhere\x01", 19), eve.From);
  // The date field is 7 wide and filled from the left, so "Dec.31" gets one blank in front while
  // "Sept.15" below fits exactly. Columns A and B are padded on the right instead.
  EXPECT_EQ(" Dec.31", eve.VisitDate);
  EXPECT_EQ("11:59p", eve.VisitTime);
  EXPECT_EQ("Lockd", eve.ColumnA);
  EXPECT_EQ("3   ", eve.ColumnB);
  EXPECT_EQ(1, eve.Intensity);
  EXPECT_EQ(37, eve.Colour);

  const RowSnapshot& bob = snapshot.Rows[1];
  EXPECT_EQ(fixedWidth("\"Bob\" <b>&amp; \\o/", 24), bob.Name);
  EXPECT_EQ(fixedWidth("C:\\DOS & 'Tom'", 19), bob.From);
  EXPECT_EQ("Sept.15", bob.VisitDate);
  EXPECT_EQ("12:30p", bob.VisitTime);
  EXPECT_EQ("2400 ", bob.ColumnA);
  EXPECT_EQ(36, bob.Colour);

  const RowSnapshot& ren = snapshot.Rows[2];
  // Still code page 437 bytes; translating them is the renderer's work.
  EXPECT_EQ(fixedWidth("Ren\x82 M\x81ller", 24), ren.Name);
  EXPECT_EQ(" Mar.14", ren.VisitDate);
  EXPECT_EQ(" 9:05a", ren.VisitTime);
  EXPECT_EQ(1, ren.Intensity);
  EXPECT_EQ(35, ren.Colour);

  // What is kept for drawing is what the screen shows.
  for (const RowSnapshot& row : snapshot.Rows) {
    SCOPED_TRACE(row.Name);
    // Putting the frame back around the body and comparing whole lines also covers the separators
    // between the fields, which no single field holds.
    EXPECT_EQ(plainLineWith(lists.Plain, row.Name), "\xba " + row.Body + " \xba");
  }
  EXPECT_EQ(plainLineWith(lists.Plain, "These are the last"), snapshot.TitleLine);
  EXPECT_EQ(plainLineWith(lists.Plain, "CallerName"), "\xba " + snapshot.HeadingText + " \xba");
  EXPECT_EQ(plainLineWith(lists.Plain, "MIRVANDO"), snapshot.CreditLine);
}

TEST(ListSnapshot, KeepsEveryRowTheCallerIsShown) {
  // The reading back keeps one row less than the list length; a caller is
  // shown them all.
  SampleSetup setup;
  setup.ListLength = 4;
  std::vector<SampleCaller> callers;
  for (int i = 1; i <= 6; ++i) {
    callers.push_back({"Caller " + std::to_string(i), "Leeds", 1, i, 10, 0, "2400", "1"});
  }
  // Six calls at length 4 leave callers 6, 5, 4 and 3. The last of them is the row that would be
  // missing if the snapshot kept one less than the list length.
  const ListSnapshot snapshot = readListSnapshot(listsAfterCalls(callers, setup).Colour);
  EXPECT_EQ(4, snapshot.Count);
  ASSERT_EQ(4u, snapshot.Rows.size());
  EXPECT_EQ(fixedWidth("Caller 6", 24), snapshot.Rows[0].Name);
  EXPECT_EQ(fixedWidth("Caller 3", 24), snapshot.Rows[3].Name);
}

TEST(ListSnapshot, TitleGivesCountAndBbsNameWhateverItsPadding) {
  struct Case {
    const char* name;
    std::string bbs;
    std::string expected;
  };
  // The fixed words with a one-digit count take 39 characters (18 + 2 + 19), so the name's length
  // sets the title's: 11 gives 50 and 33 gives 72. The name that repeats the title words works
  // because the search takes the first match, and "C:\BBS\" keeps its own backslash because only
  // one is removed from the end.
  const Case kCases[] = {
      {"empty name", "", ""},
      {"title of 50, lost its first blank", "Cave of Elk", "Cave of Elk"},
      {"title of 51", "Cave of Elks", "Cave of Elks"},
      {"title of 69", std::string(30, 'x'), std::string(30, 'x')},
      {"title of 70", std::string(31, 'x'), std::string(31, 'x')},
      {"title of 71", std::string(32, 'x'), std::string(32, 'x')},
      {"title of 72, past the frame", std::string(33, 'x'), std::string(33, 'x')},
      {"long title", std::string(60, 'y'), std::string(60, 'y')},
      {"the default name", "[+-------+---------+--------+]", "[+-------+---------+--------+]"},
      {"blanks inside and in front stay", "  Two  Blanks", "  Two  Blanks"},
      {"trailing blanks look like padding", "Elk  ", "Elk"},
      {"a backslash of its own", "C:\\BBS\\", "C:\\BBS\\"},
      {"the title words again", "These are the last 9 Callers to visit  X",
       "These are the last 9 Callers to visit  X"},
      {"its own colour", E + "[1;31mRed" + E + "[0m BBS", "Red BBS"},
  };
  // The letter changes the colour sequences in front of the title, which must not affect where the
  // count and the name are found.
  for (const char* letter : {"a", "m", "n"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", letter " << letter);
      SampleSetup setup;
      setup.BbsName = c.bbs;
      setup.TitleLetter = letter;
      const auto lists = listsAfterCalls({{"Ada", "York"}, {"Bob", "Hull"}}, setup);
      const ListSnapshot snapshot = readListSnapshot(lists.Colour);
      EXPECT_EQ(c.expected, snapshot.BbsName);
      EXPECT_EQ(2, snapshot.Count);
      // A BBS name with its own colour carries its sequences into the plain list too, so they are
      // removed before comparing.
      EXPECT_EQ(withoutColourSequences(plainLineWith(lists.Plain, " /")), snapshot.TitleLine);
    }
  }
}

TEST(ListSnapshot, TitleCountOfAnyLength) {
  for (const char* count : {" 1", " 12 ", " 999", " 1000", " 16380"}) {
    SCOPED_TRACE(count);
    std::string text = listsAfterCalls({{"Ada", "York"}}).Colour;
    // These arguments must reproduce the title of the sample list byte for byte. Otherwise the
    // find below returns npos and replace throws.
    const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "a", 1, 35);
    const std::string title = composeTitleLine(codes, " 1  ", "Cave of Elk");
    text.replace(text.find(title), title.size(), composeTitleLine(codes, count, "Cave of Elk"));
    // stoi skips the leading blank and stops at a trailing one, so the padded text serves as the
    // expected number too. The longest count here has 5 digits, within the 9 that the reader
    // accepts.
    EXPECT_EQ(std::stoi(count), readListSnapshot(text).Count);
  }
}

TEST(ListSnapshot, TitleThatLostItsFirstLetterIsStillATitle) {
  std::string text = listsAfterCalls({{"Ada", "York"}}).Colour;
  // The reader searches for "hese are the last", so the count and name are found from the same
  // words with or without the "T".
  text.replace(text.find("These"), 5, "hese");
  const ListSnapshot snapshot = readListSnapshot(text);
  EXPECT_EQ(1, snapshot.Count);
  EXPECT_EQ("Cave of Elk", snapshot.BbsName);
}

TEST(ListSnapshot, TitleColourIsTheTitleLettersColour) {
  struct Case {
    const char* letter;
    TextAttribute expected;
  };
  // Each expectation is intensity, foreground and background. The one for "n" equals a default
  // TextAttribute, which is also the result for a title with no sequence in front.
  const Case kCases[] = {{"a", {1, 37, 40}}, {"c", {1, 30, 40}}, {"m", {0, 31, 40}},
                         {"n", {0, 37, 40}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.letter);
    SampleSetup setup;
    setup.TitleLetter = c.letter;
    const ListSnapshot snapshot = readListSnapshot(listsAfterCalls({{"Ada", "York"}}, setup).Colour);
    EXPECT_EQ(c.expected.Intensity, snapshot.TitleColour.Intensity);
    EXPECT_EQ(c.expected.Foreground, snapshot.TitleColour.Foreground);
    EXPECT_EQ(c.expected.Background, snapshot.TitleColour.Background);
  }
}

TEST(ListSnapshot, ColumnLabelsOfTheHeading) {
  SampleSetup setup;
  setup.ColumnALabel = "Up";
  setup.ColumnBLabel = "Sec.";
  const ListSnapshot snapshot = readListSnapshot(listsAfterCalls({{"Ada", "York"}}, setup).Colour);
  // Labels keep their 4-character width, so "Up" comes back with two blanks. Column B's label
  // starts at 69 and ends the heading at 73.
  EXPECT_EQ("Up  ", snapshot.ColumnALabel);
  EXPECT_EQ("Sec.", snapshot.ColumnBLabel);
  EXPECT_EQ(73u, snapshot.HeadingText.size());
}

TEST(ListSnapshot, AnyLineEndWorks) {
  const std::string text = listsAfterCalls(hostileCallers()).Colour;
  const ListSnapshot expected = readListSnapshot(text);
  for (const char* end : {"\n", "\r"}) {
    SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR");
    std::string changed;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Each CR LF pair becomes the single line end under test; the extra step over i skips the
      // LF. Other bytes are copied unchanged.
      if (text.compare(i, 2, "\r\n") == 0) {
        changed += end;
        ++i;
      } else {
        changed += text[i];
      }
    }
    const ListSnapshot snapshot = readListSnapshot(changed);
    EXPECT_EQ(expected.Count, snapshot.Count);
    EXPECT_EQ(expected.BbsName, snapshot.BbsName);
    EXPECT_EQ(expected.CreditLine, snapshot.CreditLine);
    ASSERT_EQ(expected.Rows.size(), snapshot.Rows.size());
    EXPECT_EQ(expected.Rows[2].Body, snapshot.Rows[2].Body);
  }
}

TEST(ListSnapshot, TextWithoutContentIsNoList) {
  // The empty text takes the same path as bare line ends and returns before the rows are read, so
  // none of these raises the damaged-list error.
  for (const char* text : {"", "\r\n", "\n\n\r"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const ListSnapshot snapshot = readListSnapshot(text);
    EXPECT_FALSE(snapshot.Present);
    EXPECT_EQ(0, snapshot.Count);
    EXPECT_TRUE(snapshot.Rows.empty());
  }
}

TEST(ListSnapshot, DamagedListsRaiseTheReadingBackError) {
  const std::string good = listsAfterCalls({{"Ada", "York"}, {"Bob", "Hull"}}).Colour;
  // The first byte of the bottom border, which is where the rows end. Cutting or inserting here
  // changes the list right after its last row.
  const std::size_t bottom = good.find('\xc8');
  const std::string top_border = "\xc9" + std::string(75, '\xcd') + "\xbb";
  std::string without_title = good;
  without_title.replace(without_title.find("These are the last"), 18, "Those were a few");
  std::string without_count = good;
  // Removes the blank and the digit but leaves the blank before "Callers". The reader thus gets
  // past its check for a blank and fails because no digit follows.
  without_count.replace(without_count.find(" 2 Callers"), 2, "");
  std::string without_middle = good;
  without_middle.replace(without_middle.find("Callers to"), 7, "Dialers");
  struct Case {
    const char* name;
    std::string text;
  };
  // In the case with the separator too near the top, it is the third line, so only two lines stand
  // above it where a title needs three.
  const Case kCases[] = {
      {"no separator", "just some text\r\n"},
      {"row without its frame", good.substr(0, bottom) + "no frame\r\n" + good.substr(bottom)},
      {"ends in an empty line after the rows", good.substr(0, bottom) + "\r\n"},
      {"separator too near the top", top_border + "\r\n\xba heading \xba\r\n\xc7\xb6\r\n"},
      {"no title words", without_title},
      {"title without its count", without_count},
      {"title without its middle words", without_middle},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(damagedDetail(c.text).empty());
  }
}

TEST(ListSnapshot, ShortRowsGiveShortFields) {
  std::string text = listsAfterCalls({{"Ada", "York"}}).Colour;
  const std::size_t bottom = text.find('\xc8');
  // The body is just "Bob", a separator byte and " Hu". Fields are cut by position and not at
  // separators, so all 7 characters land in the name, and the fields starting at 26 or later are
  // empty.
  text.insert(bottom, "\xba " + E + "[0;33mBob\xb3 Hu\r\n");
  const ListSnapshot snapshot = readListSnapshot(text);
  ASSERT_EQ(2u, snapshot.Rows.size());
  const RowSnapshot& row = snapshot.Rows[1];
  EXPECT_EQ("Bob\xb3 Hu", row.Name);
  EXPECT_EQ("", row.From);
  EXPECT_EQ("", row.ColumnB);
  EXPECT_EQ(0, row.Intensity);
  EXPECT_EQ(33, row.Colour);
}

TEST(ColourSequences, OnlyCompleteColourSequencesAreRemoved) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Parameters may be missing, so ESC "[m" and ESC "[;m" count as complete. A sequence with
  // another final letter, or cut off before its "m", stays whole. With two ESC in a row the first
  // is kept and the second starts the sequence.
  const Case kCases[] = {
      {E + "[1;37;40m /x" + E + "[0m", " /x"},
      {E + "[m" + E + "[;m" + "a", "a"},
      {E + "[2J" + "a", E + "[2J" + "a"},
      {E + "[1;3", E + "[1;3"},
      {E + "x" + E, E + "x" + E},
      {E + E + "[0mb", E + "b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(c.expected, withoutColourSequences(c.text));
  }
}

}  // namespace
}  // namespace mirvando
