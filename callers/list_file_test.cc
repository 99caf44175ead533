/*
 * Tests for reading a caller list back and writing it out again, with a few tests of the row
 * colours and the caller count. Sample records are turned into row lines and whole list texts,
 * which go through readHistory or readAllHistoryRows. The tests then check the rows kept, the
 * colour seed and the error number raised. The writing tests go the other way, from head, new
 * caller, old rows and foot to composeListFile or ListFileParts, and some read that output back to
 * close the circle. Rows passed between the two sides are views, so the strings or the History
 * behind them must stay alive in each test.
 */
#include "callers/list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "callers/caller_record.h"
#include "errors/door_error.h"
#include "screen/list_screen.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

const std::string E = "\x1b";
// The colour set before frame pieces in the colour form. It is 7 bytes long, the same as a row
// colour such as ESC [1;35m.
const std::string kFrame = E + "[0;36m";
const char kV = '\xba';  // double vertical, the row's edges
const char kS = '\xb3';  // single vertical, between the fields

// Cuts text that is too long as well as filling short text with blanks, so a field has its exact
// width and the column offsets below hold for any sample.
std::string padded(const std::string& text, std::size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  return result;
}

// Widths are 24, 19, 7, 6, 5 and 4. The two labels belong to the heading and do not appear in a
// row, so a fixed pair is enough here.
CallerRecord record(const std::string& name, const std::string& from, const std::string& date,
                    const std::string& time, const std::string& column_a,
                    const std::string& column_b) {
  CallerRecord r;
  r.Name = padded(name, 24);
  r.From = padded(from, 19);
  r.VisitDate = padded(date, 7);
  r.VisitTime = padded(time, 6);
  r.ColumnA = padded(column_a, 5);
  r.ColumnB = padded(column_b, 4);
  r.ColumnALabel = "Baud";
  r.ColumnBLabel = "Node";
  return r;
}

// The 73 characters from the name to column B, as a row holds them.
std::string body(const CallerRecord& r) {
  // The fields start at offsets 0, 26, 46 (date), 55 (time), 62 and 69, and the last ends at 73.
  // Tests that cut or replace part of a body rely on these offsets.
  return r.Name + kS + " " + r.From + kS + r.VisitDate + kS + " " + r.VisitTime + kS + r.ColumnA +
         kS + " " + r.ColumnB;
}

// A complete row line without its line end: 9 prefix bytes, 73 of body, then a blank, the 7-byte
// frame colour and the right edge, 91 in all. `row_colour` must be 7 bytes long, or the body no
// longer starts at position 10.
std::string colourRow(const std::string& row_colour, const CallerRecord& r) {
  return std::string(1, kV) + " " + row_colour + body(r) + " " + kFrame + kV;
}

const CallerRecord kAda = record("Ada Lovelace", "London, UK", " Jan. 5", " 9:05a", "14400", "1");
const CallerRecord kBob = record("Bob Marsh", "Leeds", "Sept.15", "12:30p", "2400", "2");
const CallerRecord kCyd = record("Cyd Fern", "York", " Dec.31", "11:59p", "Lockd", "3");

// A colour list as the door writes it, with `rows` as the row lines.
std::string listText(const std::vector<std::string>& rows, const std::string& end = "\r\n") {
  // Only the row lines take `end`; the head and foot keep CR LF, so a test can vary the rows' line
  // ends alone. The reading back has to pass several head lines, one of them empty, before it
  // reaches the separator.
  std::string text = E + "[2J" + E + "[s{PB" + E + "[u           \r\n\r\n";
  text += " /   These are the last 3 Callers to visit   \\\r\n";
  text += kFrame + "\xc9" + std::string(75, '\xcd') + "\xbb\r\n";
  text += "\xba " + E + "[30;47mCallerName ... Baud  Node" + E + "[0;40m " + kFrame + "\xba\r\n";
  // The separator line, whose left piece is byte 199. Rows are read only after it, so a text cut
  // off before this point is a fault.
  text += kFrame + "\xc7" + std::string(75, '\xc4') + kFrame + "\xb6\r\n";
  for (const std::string& row : rows) {
    text += row + end;
  }
  // The bottom border starts with byte 200, which occurs nowhere earlier in this text. Tests
  // search for it to cut the list off just after its last row.
  text += "\xc8" + std::string(75, '\xcd') + "\xbc" + E + "[0m\r\n";
  text += " \\ MIRVANDO 3.2| credit /\r\n\r\n";
  return text;
}

std::string withLineEnds(std::string text, const std::string& end) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pair is replaced as one line end and its LF skipped, so CR LF never becomes two ends. A
    // CR or LF standing alone is copied as it is.
    if (text.compare(i, 2, "\r\n") == 0) {
      result += end;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

void expectRow(const OldRow& row, std::string_view prefix, std::string_view row_body) {
  EXPECT_EQ(prefix, row.RowPrefix);
  EXPECT_EQ(row_body, row.RowBody);
}

// The rows read before the fault stay in `history`, so a test can check both the error number and
// what was kept.
ErrorNumber readError(const std::string& text, int list_length, History& history) {
  try {
    readHistory(text, list_length, history);
  } catch (const DoorError& error) {
    return error.number();
  }
  // When nothing is raised the test is marked failed here, and the number returned differs from
  // the expected InputPastEndOfFile, so the caller's comparison fails too.
  ADD_FAILURE() << "no error";
  return ErrorNumber::OutOfData;
}

TEST(ListRow, NewRowInBothForms) {
  // The literal is split after the last \xb3 of its first line because a hex escape takes in every
  // hex digit that follows; joined to 14400 it would no longer be one byte.
  const std::string fields =
      "Ada Lovelace            \xb3 London, UK         \xb3 Jan. 5\xb3  9:05a\xb3"
      "14400\xb3 1    ";
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  const std::string row = composeNewRow(ListPass::Colour, colour, kAda);
  EXPECT_EQ("\xba " + E + "[1;35m" + fields + kFrame + "\xba", row);
  EXPECT_EQ(91u, row.size());

  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  const std::string plain_row = composeNewRow(ListPass::Plain, plain, kAda);
  EXPECT_EQ("\xba " + fields + "\xba", plain_row);
  // The plain form lacks the two 7-byte colours: 91 - 14 = 77.
  EXPECT_EQ(77u, plain_row.size());
}

TEST(ListRow, OldRowInBothForms) {
  // The old row's colour 0;32 differs from the pass's 1;35, so the test shows that the colour pass
  // keeps the colour stored in the prefix rather than using the new caller's.
  const std::string prefix = "\xba " + E + "[0;32m";
  const std::string row_body = body(kBob);
  const OldRow old{prefix, row_body};
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  EXPECT_EQ(colourRow(E + "[0;32m", kBob), composeOldRow(ListPass::Colour, colour, old));
  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  EXPECT_EQ(composeNewRow(ListPass::Plain, plain, kBob),
            composeOldRow(ListPass::Plain, plain, old));
}

// A body below 73 characters is not filled up: the closing blank and the edge follow directly
// after it. In the plain form only the frame byte and blank of the prefix remain.
TEST(ListRow, ShortOldRowIsWrittenAsRead) {
  const std::string prefix = "\xba " + E + "[1;33m";
  const OldRow old{prefix, "Bob"};
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  EXPECT_EQ("\xba " + E + "[1;33mBob " + kFrame + "\xba",
            composeOldRow(ListPass::Colour, colour, old));
  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  EXPECT_EQ("\xba Bob \xba", composeOldRow(ListPass::Plain, plain, old));
}

// Four places are a minimum, not a limit: 1 gives " 1  " and 999 fills the width exactly, while
// 1000 gives five characters and loses no digit.
TEST(ListRow, CallerCountHasSignPlaceAndShowsLargeCountsWhole) {
  struct Case {
    std::size_t rows;
    const char* expected;
  };
  const Case kCases[] = {
      {1, " 1  "}, {12, " 12 "}, {999, " 999"}, {1000, " 1000"}, {16380, " 16380"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(c.expected, callerCount(c.rows));
  }
}

TEST(RowColour, CyclesColoursAndFlipsIntensityAfter37) {
  struct Case {
    int seed_intensity, seed_colour, intensity, colour;
  };
  // The colour goes up by one within 31 to 37. From 37 or above it returns to 31 and the intensity
  // flips, so 1;99 gives 0;31. A colour below the range also gives 31 but keeps the intensity, so
  // 1;5 gives 1;31.
  const Case kCases[] = {
      {1, 34, 1, 35}, {1, 36, 1, 37}, {1, 37, 0, 31}, {0, 37, 1, 31},
      {0, 0, 0, 31},  {0, 31, 0, 32}, {1, 99, 0, 31}, {1, 5, 1, 31},
      // A newest row edited to another intensity digit (2 is faint) keeps it
      // until the flip, which goes to normal: never a negative intensity.
      {2, 35, 2, 36}, {2, 37, 0, 31}, {9, 40, 0, 31},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.seed_intensity << ";" << c.seed_colour);
    // Starting from -1, a value the function left unset would fail the check.
    int intensity = -1;
    int colour = -1;
    nextRowColour(c.seed_intensity, c.seed_colour, intensity, colour);
    EXPECT_EQ(c.intensity, intensity);
    EXPECT_EQ(c.colour, colour);
  }
}

// Found by fuzzing: a newest row whose intensity digit is 2 and colour 37
// (edited by hand, or damaged) once gave the next row the colour "[-1;31m",
// a character too long, so that row came back one character short.
TEST(RowColour, NextRowAfterAnEditedIntensityKeepsItsLayout) {
  History history;
  readHistory(listText({colourRow(E + "[2;37m", kAda), colourRow(E + "[1;36m", kBob)}), 10,
              history);
  int intensity = 0;
  int colour = 0;
  nextRowColour(history.SeedIntensity, history.SeedColour, intensity, colour);
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "a", intensity, colour);
  EXPECT_EQ(colourRow(E + "[0;31m", kCyd), composeNewRow(ListPass::Colour, codes, kCyd));

  // Everything before the bottom border serves as a ready-made head that ends with the separator.
  // The new row and the old rows follow it directly.
  const std::string empty_list = listText({});
  const std::string head = empty_list.substr(0, empty_list.find('\xc8'));
  History next;
  readHistory(composeListFile(ListPass::Colour, codes, head, kCyd, history.Rows,
                              composeListFoot(codes)),
              10, next);
  // The new caller plus the two rows read before. Had the colour been a character too long, the
  // body would have started one place late and the next check would fail.
  ASSERT_EQ(3u, next.Rows.size());
  EXPECT_EQ(body(kCyd), next.Rows[0].RowBody);
  EXPECT_EQ("\xba " + E + "[0;31m", next.Rows[0].RowPrefix);
}

// A BBS name drawn with box pieces once held the separator's left piece
// (byte 199) in the title line, which was then read as the separator: the
// frame lines after it failed as rows and every run recreated the list.
TEST(ListFile, BbsNameWithBoxPiecesKeepsTheOldRows) {
  ListHeadInputs inputs;
  inputs.CallerCount = callerCount(3);
  inputs.BbsName = "\xc7\xc4 Cave of Elk \xc4\xb6";
  inputs.ColumnALabel = "Baud";
  inputs.ColumnBLabel = "Node";
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  const std::string prefixes[] = {"\xba " + E + "[1;34m", "\xba " + E + "[1;33m"};
  const std::string bodies[] = {body(kBob), body(kCyd)};
  // OldRow holds only views, so the prefixes and bodies are named arrays that live until the file
  // has been composed. Temporaries here would leave the rows pointing at freed text.
  const std::vector<OldRow> rows = {{prefixes[0], bodies[0]}, {prefixes[1], bodies[1]}};
  History history;
  readHistory(composeListFile(ListPass::Colour, codes, composeListHead(ListPass::Colour, codes, inputs),
                              kAda, rows, composeListFoot(codes)),
              10, history);
  // Three rows prove that reading passed over the title and started after the true separator. The
  // new caller comes first and the two old rows keep their order.
  ASSERT_EQ(3u, history.Rows.size());
  EXPECT_EQ(body(kAda), history.Rows[0].RowBody);
  EXPECT_EQ(body(kBob), history.Rows[1].RowBody);
  EXPECT_EQ(body(kCyd), history.Rows[2].RowBody);
}

class ReadHistory : public ::testing::Test {
 protected:
  // Three rows with different colours, so a test can tell from the seed which row it came from:
  // the one listed first in the text, which is the newest.
  const std::string ada_ = colourRow(E + "[1;37m", kAda);
  const std::string bob_ = colourRow(E + "[1;36m", kBob);
  const std::string cyd_ = colourRow(E + "[0;31m", kCyd);
  History history_;
};

TEST_F(ReadHistory, TakesRowsNewestFirstAndSeedsFromTheFirst) {
  readHistory(listText({ada_, bob_, cyd_}), 10, history_);
  ASSERT_EQ(3u, history_.Rows.size());
  expectRow(history_.Rows[0], "\xba " + E + "[1;37m", body(kAda));
  expectRow(history_.Rows[1], "\xba " + E + "[1;36m", body(kBob));
  expectRow(history_.Rows[2], "\xba " + E + "[0;31m", body(kCyd));
  EXPECT_EQ(1, history_.SeedIntensity);
  EXPECT_EQ(37, history_.SeedColour);
}

TEST_F(ReadHistory, KeepsOneRowLessThanTheListLength) {
  std::vector<std::string> rows;
  for (int i = 0; i < 7; ++i) {
    // The colours run from 31 to 37 in the order of the rows, so a row's colour tells its place in
    // the list.
    rows.push_back(colourRow(E + "[1;3" + std::to_string(i + 1) + "m", kBob));
  }
  // Length 5 leaves room for 4 old rows beside the new caller. The fourth has colour 34, and the
  // seed still comes from the first, 31.
  readHistory(listText(rows), 5, history_);
  ASSERT_EQ(4u, history_.Rows.size());
  EXPECT_EQ("\xba " + E + "[1;34m", history_.Rows[3].RowPrefix);
  EXPECT_EQ(1, history_.SeedIntensity);
  EXPECT_EQ(31, history_.SeedColour);
}

// With no old row kept, the seed is 0, 0 even though the text holds rows. nextRowColour then turns
// it into 0;31.
TEST_F(ReadHistory, ListLengthOneKeepsNoRowAndSeedsFromNothing) {
  readHistory(listText({ada_, bob_}), 1, history_);
  EXPECT_TRUE(history_.Rows.empty());
  EXPECT_EQ(0, history_.SeedIntensity);
  EXPECT_EQ(0, history_.SeedColour);
}

TEST_F(ReadHistory, ListWithoutRowsSeedsFromNothing) {
  readHistory(listText({}), 10, history_);
  EXPECT_TRUE(history_.Rows.empty());
  EXPECT_EQ(0, history_.SeedIntensity);
  EXPECT_EQ(0, history_.SeedColour);
}

TEST_F(ReadHistory, DropsEmptyLinesAndTextBeforeTheFrame) {
  // The junk holds a colour code of its own. The row is cut from its frame byte on, so that code
  // shifts neither the prefix nor the body.
  readHistory(listText({"", ada_, "", "", "junk \x1b[0m" + bob_}), 10, history_);
  ASSERT_EQ(2u, history_.Rows.size());
  expectRow(history_.Rows[0], "\xba " + E + "[1;37m", body(kAda));
  expectRow(history_.Rows[1], "\xba " + E + "[1;36m", body(kBob));
}

TEST_F(ReadHistory, MovesADateThatStartsWithTwoBlanksOnePlaceLeft) {
  CallerRecord shifted = kAda;
  shifted.VisitDate = "  Jan.5";
  readHistory(listText({colourRow(E + "[1;37m", shifted)}), 10, history_);
  ASSERT_EQ(1u, history_.Rows.size());
  // The date and the field line behind it move one place left together, and the blank this frees
  // goes in after the line. The time therefore stays at offset 55 and the body keeps its 73
  // characters.
  const std::string expected = kAda.Name + kS + " " + kAda.From + kS + " Jan.5" + kS + "  " +
                               kAda.VisitTime + kS + kAda.ColumnA + kS + " " + kAda.ColumnB;
  EXPECT_EQ(expected, history_.Rows[0].RowBody);
}

TEST_F(ReadHistory, RepairsShortRowsWithinTheirLength) {
  // The 46 characters stand in for name and origin, so the date starts at its usual offset but the
  // line ends within it. The repair still works, and puts the freed blank at the end of what there
  // is: 50 characters before and after.
  const std::string line = "\xba " + E + "[1;37m" + std::string(46, 'n') + "  Ja";
  readHistory(listText({line}), 10, history_);
  ASSERT_EQ(1u, history_.Rows.size());
  EXPECT_EQ(std::string(46, 'n') + " Ja ", history_.Rows[0].RowBody);
}

// The body is cut at 73 characters, so the old right edge and the tail are both dropped. Writing
// the row builds the edge anew, which gives back the 91-byte line without the tail.
TEST_F(ReadHistory, LongRowLineGivesSeventyThreeBodyCharacters) {
  readHistory(listText({ada_ + "and a long tail of text"}), 10, history_);
  ASSERT_EQ(1u, history_.Rows.size());
  EXPECT_EQ(body(kAda), history_.Rows[0].RowBody);
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  EXPECT_EQ(ada_, composeOldRow(ListPass::Colour, colour, history_.Rows[0]));
}

TEST_F(ReadHistory, ShortRowLineKeepsWhatItHolds) {
  // The second line ends inside the prefix: its three bytes become the prefix and the body is
  // empty. It is still a row, not a fault, because it holds the frame byte.
  readHistory(listText({"\xba " + E + "[0;33mBob", "\xba " + E}), 10, history_);
  ASSERT_EQ(2u, history_.Rows.size());
  expectRow(history_.Rows[0], "\xba " + E + "[0;33m", "Bob");
  expectRow(history_.Rows[1], "\xba " + E, "");
  EXPECT_EQ(0, history_.SeedIntensity);
  EXPECT_EQ(33, history_.SeedColour);
}

TEST_F(ReadHistory, AnyLineEndWorks) {
  struct Case {
    const char* name;
    std::string end;
  };
  const Case kCases[] = {{"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The whole text is converted, head included, so finding the separator is tested with each
    // line end as well as cutting the rows.
    readHistory(withLineEnds(listText({ada_, bob_}), c.end), 10, history_);
    ASSERT_EQ(2u, history_.Rows.size());
    expectRow(history_.Rows[0], "\xba " + E + "[1;37m", body(kAda));
    expectRow(history_.Rows[1], "\xba " + E + "[1;36m", body(kBob));
  }
}

TEST_F(ReadHistory, LineFeedThenCarriageReturnEndsTwoLines) {
  // The empty line between LF and CR is skipped like any other.
  readHistory(listText({ada_, bob_}, "\n\r"), 10, history_);
  EXPECT_EQ(2u, history_.Rows.size());
}

// The end of the text closes the rows just as the bottom border does, whether or not the last row
// has its line end. Only an empty last line makes this a fault.
TEST_F(ReadHistory, ListEndingWithoutBottomBorderKeepsItsRows) {
  std::string text = listText({ada_, bob_});
  text = text.substr(0, text.find('\xc8'));
  readHistory(text, 10, history_);
  EXPECT_EQ(2u, history_.Rows.size());

  text.resize(text.size() - 2);  // the last row without its line end
  readHistory(text, 10, history_);
  ASSERT_EQ(2u, history_.Rows.size());
  EXPECT_EQ(body(kBob), history_.Rows[1].RowBody);
}

TEST_F(ReadHistory, TextWithoutSeparatorFails) {
  const char* const kTexts[] = {"", "\r\n", "a\r\nb\r\n",
                                "first line\r\n\xc9\xcd\xbb\r\n\xba heading"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorNumber::InputPastEndOfFile, readError(text, 10, history_));
    EXPECT_TRUE(history_.Rows.empty());
    // The seed is set only when the reading succeeds, so after a fault it still holds History's
    // starting values 1 and 34, not the 0, 0 of a list without rows.
    EXPECT_EQ(1, history_.SeedIntensity);
    EXPECT_EQ(34, history_.SeedColour);
  }
}

TEST_F(ReadHistory, EmptyLastLineRunsPastTheEnd) {
  std::string text = listText({ada_, bob_});
  // The added CR LF forms an empty line with nothing after it. Skipping it runs past the end of
  // the text, which is the fault, while the two rows before it stay.
  text = text.substr(0, text.find('\xc8')) + "\r\n";
  EXPECT_EQ(ErrorNumber::InputPastEndOfFile, readError(text, 10, history_));
  EXPECT_EQ(2u, history_.Rows.size());
  EXPECT_EQ(1, history_.SeedIntensity);
  EXPECT_EQ(34, history_.SeedColour);
}

// Reading stops at the faulty line, so the good row after it is not kept either, and no seed is
// taken although one row was read.
TEST_F(ReadHistory, RowWithoutFrameFailsAndIsNotKept) {
  EXPECT_EQ(ErrorNumber::InputPastEndOfFile,
            readError(listText({ada_, "no frame here", bob_}), 10, history_));
  ASSERT_EQ(1u, history_.Rows.size());
  expectRow(history_.Rows[0], "\xba " + E + "[1;37m", body(kAda));
  EXPECT_EQ(1, history_.SeedIntensity);
  EXPECT_EQ(34, history_.SeedColour);
}

// Length 2 is reached after one row, and reading stops there. Damage further down the list raises
// no error.
TEST_F(ReadHistory, RowWithoutFrameAfterTheLastKeptRowIsNeverLookedAt) {
  readHistory(listText({ada_, "no frame here"}), 2, history_);
  EXPECT_EQ(1u, history_.Rows.size());
}

// The same History is filled twice. The second reading must replace the rows and the seed, not add
// to them.
TEST_F(ReadHistory, ReadingAgainStartsAfresh) {
  readHistory(listText({ada_, bob_, cyd_}), 10, history_);
  readHistory(listText({cyd_}), 10, history_);
  ASSERT_EQ(1u, history_.Rows.size());
  EXPECT_EQ(body(kCyd), history_.Rows[0].RowBody);
  EXPECT_EQ(0, history_.SeedIntensity);
  EXPECT_EQ(31, history_.SeedColour);
}

// What readHistory makes of a text, to compare: the rows, the seed and the
// fault, if any.
struct ReadBack {
  // Copies rather than views, because the History the rows point into is gone once readBack
  // returns.
  std::vector<std::pair<std::string, std::string>> Rows;
  int SeedIntensity = 0;
  int SeedColour = 0;
  int Fault = 0;
  bool operator==(const ReadBack&) const = default;
};

// Rows and seed are collected after a fault too, so a comparison also covers what was kept up to
// the error. Any exception other than DoorError passes through.
template <typename Read>
ReadBack readBack(Read read) {
  History history;
  ReadBack got;
  try {
    read(history);
  } catch (const DoorError& error) {
    got.Fault = static_cast<int>(error.number());
  }
  for (const OldRow& row : history.Rows) {
    got.Rows.emplace_back(row.RowPrefix, row.RowBody);
  }
  got.SeedIntensity = history.SeedIntensity;
  got.SeedColour = history.SeedColour;
  return got;
}

// The list read from its file a part at a time gives what the whole text
// gives, however the parts fall, faults and repairs included.
TEST_F(ReadHistory, ReadingTheFileInPartsGivesWhatTheWholeTextGives) {
  std::string shifted = body(kBob);
  // Offset 46 is where the date starts. Two leading blanks there trigger the row repair, which the
  // reading in parts must carry out as well.
  shifted.replace(46, 7, "  Sep.5");
  std::string no_border = listText({ada_, bob_});
  no_border = no_border.substr(0, no_border.find('\xc8')) + "\r\n";
  const std::string texts[] = {
      listText({ada_, bob_, cyd_}),
      listText({"", ada_, "", "junk " + bob_}, "\n"),
      withLineEnds(listText({ada_, bob_}), "\r"),
      listText({colourRow(E + "[1;37m", kAda), colourRow(E + "[1;33m", kBob).substr(0, 9) + shifted}),
      listText({ada_ + "and a long tail of text", "\xba " + E}),
      listText({ada_, "no frame here", bob_}),
      listText({}),
      no_border,
      "a\r\nb\r\n",
      "",
  };
  for (const std::string& text : texts) {
    // Length 1 keeps no row, 2 stops after the first, and 10 is more than any of these lists
    // holds, so they are read to their border, end or fault.
    for (int list_length : {1, 2, 10}) {
      const ReadBack whole =
          readBack([&](History& history) { readHistory(text, list_length, history); });
      // Parts of one byte separate every CR from its LF, which must still count as one line end.
      // The other sizes cut lines, colour codes and rows at varying places.
      for (std::size_t part_size : {1u, 2u, 7u, 64u, 0u}) {
        SCOPED_TRACE(::testing::PrintToString(text) + " length " + std::to_string(list_length) +
                     " parts of " + std::to_string(part_size));
        testing::FakeFileSystem files;
        files.files["list"] = text;
        files.part_size = part_size;
        EXPECT_EQ(whole, readBack([&](History& history) {
                    readHistory(*files.openFile("list"), list_length, history);
                  }));
      }
    }
  }
}

// A file that goes on after its text as one byte over and over, for 4 GiB
// (a sparse file reads as zeros), handed over 64 KiB at a time; it counts the
// bytes it hands over.
class EndlessFile : public FileReader {
 public:
  EndlessFile(std::string text, char filler) : text_(std::move(text)), filler_(1 << 16, filler) {}
  // Gives the text first and then the same filler block again and again until `left_` runs out.
  // The views point into this object, so it must outlive their use.
  bool nextPart(std::string_view& part) override {
    if (!text_given_) {
      // Given even when the text is empty, so the reader may get a part without bytes and must not
      // take it for the end of the file.
      part = text_;
      text_given_ = true;
    } else if (left_ > 0) {
      part = std::string_view(filler_).substr(0, std::min<unsigned long long>(left_, filler_.size()));
      left_ -= part.size();
    } else {
      return false;
    }
    handed_over += part.size();
    return true;
  }
  unsigned long long handed_over = 0;

 private:
  std::string text_;
  bool text_given_ = false;
  std::string filler_;
  // Unsigned long long, since 4 GiB does not fit into 32 bits. In blocks of 64 KiB this makes
  // 65,536 parts.
  unsigned long long left_ = 4ull << 30;
};

// A line far longer than any list line (the first 1 MiB and a byte) ends
// the reading as a damaged list, the rows before it kept, and nothing past
// it is read: a sparse list of gigabytes costs what a short list costs.
TEST_F(ReadHistory, EndlessLineEndsTheReadingAsADamagedListReadNoFurther) {
  std::string rows_then_junk = listText({ada_, bob_});
  rows_then_junk = rows_then_junk.substr(0, rows_then_junk.find('\xc8'));
  struct Case {
    const char* Name;
    std::string Text;
    char Filler;
    std::size_t RowsKept;
  };
  const Case cases[] = {
      {"zeros from the first byte", "", '\0', 0},
      {"a head line that never ends", "\r\n\r\n /", 'x', 0},
      {"a row line that never ends after two rows", rows_then_junk + "\xba ", ' ', 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EndlessFile file(c.Text, c.Filler);
    History history;
    try {
      // The length is far above the rows in the text, so it cannot be the row limit that ends the
      // reading; only the line length can.
      readHistory(file, 16380, history);
      ADD_FAILURE() << "no error";
    } catch (const DoorError& error) {
      EXPECT_EQ(ErrorNumber::InputPastEndOfFile, error.number());
    }
    EXPECT_EQ(c.RowsKept, history.Rows.size());
    // The reader may notice the overlong line only once the part that crosses 1 MiB has arrived,
    // so one block of 64 KiB is allowed on top of the text and the limit.
    EXPECT_LE(file.handed_over, c.Text.size() + (1u << 20) + (1u << 16));
  }
}

// The longest line a list may hold is the same read whole or in parts: 1 MiB
// is a line like any other, a byte more is a damaged list.
TEST_F(ReadHistory, LongestLineIsOneMebibyteWholeOrInParts) {
  for (std::size_t length : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    // The long line stands before the separator, where its content does not matter. Its CR LF is
    // not counted: 1 MiB of x with a line end is still accepted.
    const std::string text = std::string(length, 'x') + "\r\n" + listText({ada_, bob_});
    const ReadBack whole = readBack([&](History& history) { readHistory(text, 10, history); });
    EXPECT_EQ(length > (1u << 20) ? static_cast<int>(ErrorNumber::InputPastEndOfFile) : 0,
              whole.Fault);
    // With the line one byte too long, reading ends in the head and no row has been reached;
    // otherwise both rows come back.
    EXPECT_EQ(length > (1u << 20) ? 0u : 2u, whole.Rows.size());
    for (std::size_t part_size : {std::size_t{7}, std::size_t{1} << 16, std::size_t{0}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in parts of " + std::to_string(part_size));
      testing::FakeFileSystem files;
      files.files["list"] = text;
      files.part_size = part_size;
      EXPECT_EQ(whole, readBack([&](History& history) {
                  readHistory(*files.openFile("list"), 10, history);
                }));
    }
  }
}

// Showing or exporting the list needs every row a caller is shown, not only
// those that stay in the next list.
TEST_F(ReadHistory, AllRowsAreEveryRowOfTheFileCutTheSameWay) {
  std::vector<std::string> rows;
  for (int i = 0; i < 12; ++i) {
    rows.push_back(colourRow(E + "[0;3" + std::to_string(i % 7 + 1) + "m", kBob));
  }
  // An empty line between rows is skipped, so it does not count: twelve rows and the last one make
  // 13.
  rows.insert(rows.begin() + 3, "");
  rows.push_back("junk " + ada_);
  History every;
  readAllHistoryRows(listText(rows), every);
  const std::vector<OldRow>& all = every.Rows;
  ASSERT_EQ(13u, all.size());
  // 14 is the smallest length that keeps all 13 rows, since one place is left for the new caller.
  readHistory(listText(rows), 14, history_);
  ASSERT_EQ(13u, history_.Rows.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    expectRow(all[i], history_.Rows[i].RowPrefix, history_.Rows[i].RowBody);
  }
  expectRow(all[12], "\xba " + E + "[1;37m", body(kAda));
}

TEST_F(ReadHistory, AllRowsFailWhereTheReadingBackFails) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::string no_border = listText({ada_});
  no_border = no_border.substr(0, no_border.find('\xc8')) + "\r\n";
  const Case kCases[] = {{"empty text", ""},
                         {"no separator", "a\r\nb\r\n"},
                         {"row without frame", listText({ada_, "no frame here"})},
                         {"empty last line", no_border}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      History every;
      readAllHistoryRows(c.text, every);
      ADD_FAILURE() << "no error";
    } catch (const DoorError& error) {
      EXPECT_EQ(ErrorNumber::InputPastEndOfFile, error.number());
    }
  }
  // A list with no row at all is no fault.
  History none;
  readAllHistoryRows(listText({}), none);
  EXPECT_TRUE(none.Rows.empty());
}

TEST(RowColour, ReadFromThePrefixOfAnyRow) {
  struct Case {
    std::string prefix;
    int intensity, colour;
  };
  // Counted from 1, the intensity is at position 5 and the colour at 7 and 8. A prefix cut after
  // one colour digit gives that digit as the number, 3. In the last case position 5 holds a letter
  // and position 7 does not exist, so both are 0.
  const Case kCases[] = {{"\xba " + E + "[1;37m", 1, 37},
                         {"\xba " + E + "[0;31m", 0, 31},
                         {"\xba " + E + "[0;3", 0, 3},
                         {"\xba " + E + "[", 0, 0},
                         {"\xba Bob", 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.prefix);
    int intensity = -1;
    int colour = -1;
    rowColourOf(OldRow{c.prefix, ""}, intensity, colour);
    EXPECT_EQ(c.intensity, intensity);
    EXPECT_EQ(c.colour, colour);
  }
}

TEST(ListFile, JoinsHeadRowsAndFoot) {
  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  const std::string prefixes[] = {"\xba " + E + "[1;36m", "\xba " + E + "[0;31m"};
  const std::string bodies[] = {body(kBob), body(kCyd)};
  const std::vector<OldRow> rows = {{prefixes[0], bodies[0]}, {prefixes[1], bodies[1]}};
  const std::string expected = "HEAD\r\n" + composeNewRow(ListPass::Plain, plain, kAda) + "\r\n" +
                               "\xba " + body(kBob) + " \xba\r\n" + "\xba " + body(kCyd) +
                               " \xba\r\n" + "FOOT\r\n" + "\r\n";
  // Head and foot are taken as given: no line end is added between head and first row, and exactly
  // one CR LF follows the foot. A foot that already ends its line is thus followed by an empty
  // line.
  EXPECT_EQ(expected, composeListFile(ListPass::Plain, plain, "HEAD\r\n", kAda, rows, "FOOT\r\n"));
  EXPECT_EQ("HEAD" + composeNewRow(ListPass::Plain, plain, kAda) + "\r\nFOOT\r\n",
            composeListFile(ListPass::Plain, plain, "HEAD", kAda, {}, "FOOT"));
}

// Two runs of the door: the second reads the first one's colour list back and
// must write every old row exactly as it stood.
TEST(ListFile, OldRowsSurviveARoundTripByteForByte) {
  ListHeadInputs inputs;
  inputs.BbsName = "Cave of Elk";
  inputs.ColumnALabel = "Baud";
  inputs.ColumnBLabel = "Node";
  inputs.DisplayCode = "\x05\x01";
  inputs.HeadBreaks = 3;

  History first;
  const std::string prefixes[] = {"\xba " + E + "[1;36m", "\xba " + E + "[1;35m"};
  const std::string bodies[] = {body(kBob), body(kCyd)};
  first.Rows = {{prefixes[0], bodies[0]}, {prefixes[1], bodies[1]}};
  int intensity = 0;
  int colour = 0;
  // From 1;36 this gives 1;37, the colour in which the first run writes its new caller.
  nextRowColour(1, 36, intensity, colour);
  const ScreenCodes codes1 = buildScreenCodes(ListPass::Colour, "d", intensity, colour);
  inputs.CallerCount = callerCount(first.Rows.size() + 1);
  const std::string file1 =
      composeListFile(ListPass::Colour, codes1, composeListHead(ListPass::Colour, codes1, inputs),
                      kAda, first.Rows, composeListFoot(codes1));

  History second;
  readHistory(file1, 10, second);
  ASSERT_EQ(3u, second.Rows.size());
  // The seed now comes from the caller the first run added, so the second run moves on from 1;37
  // to 0;31.
  EXPECT_EQ(1, second.SeedIntensity);
  EXPECT_EQ(37, second.SeedColour);
  nextRowColour(second.SeedIntensity, second.SeedColour, intensity, colour);
  const ScreenCodes codes2 = buildScreenCodes(ListPass::Colour, "d", intensity, colour);
  inputs.CallerCount = callerCount(second.Rows.size() + 1);
  const CallerRecord dee = record("Dee Quill", "Hull", " Feb. 2", " 1:00a", "9600", "4");
  const std::string file2 =
      composeListFile(ListPass::Colour, codes2, composeListHead(ListPass::Colour, codes2, inputs),
                      dee, second.Rows, composeListFoot(codes2));

  // From the first run's new row to the end of its file: three rows, the border, the foot and the
  // empty line.
  const std::string rows1 = file1.substr(file1.find(colourRow(E + "[1;37m", kAda)));
  const std::string new_row = colourRow(E + "[0;31m", dee) + "\r\n";
  const std::size_t at = file2.find(new_row);
  // The search must succeed before its position is used, since substr cannot start from npos.
  ASSERT_NE(std::string::npos, at);
  // All that follows the new row must equal the first file's rows and foot, so this one comparison
  // covers colours, bodies, edges and line ends.
  EXPECT_EQ(rows1, file2.substr(at + new_row.size()));
  EXPECT_NE(std::string::npos, file2.find("These are the last 4 Callers"));

  // The plain pass writes the same old rows without their colour.
  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "d", intensity, colour);
  EXPECT_EQ(composeNewRow(ListPass::Plain, plain, kAda),
            composeOldRow(ListPass::Plain, plain, second.Rows[0]));
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// Every part the list file's parts hand out, joined.
std::string joinedParts(ListFileParts& parts) {
  std::string joined;
  std::string_view part;
  while (parts.next(part)) {
    // The bytes are copied before the next call, because the rows of a later part may be built in
    // the same room the view points to.
    joined += part;
  }
  return joined;
}

// A row line that is only its frame byte (found by the fuzzer) has an empty
// body, which must not point nowhere: the list is written with it as read,
// in both passes.
TEST(ListFileParts, RowOfItsFrameByteAloneGoesOutAsRead) {
  History history;
  // The first line serves as the separator, with byte 199 right after the frame colour. The row
  // after it gives a prefix of one byte, and the border ends the rows.
  readHistory(std::string("\xba\x1b[0;36m\xc7\r\n\xba\r\n\xc8\r\n"), 10, history);
  ASSERT_EQ(1u, history.Rows.size());
  EXPECT_TRUE(history.Rows[0].RowBody.empty());
  EXPECT_NE(nullptr, history.Rows[0].RowBody.data());
  for (const ListPass pass : {ListPass::Colour, ListPass::Plain}) {
    const ScreenCodes codes = buildScreenCodes(pass, "a", 1, 35);
    ListFileParts parts(pass, codes, "", nullptr, history.Rows, "");
    // The first CR LF ends the row and the second is the empty last line, as head and foot add
    // nothing here.
    EXPECT_EQ(composeOldRow(pass, codes, history.Rows[0]) + "\r\n\r\n", joinedParts(parts));
  }
}

// A row is copied into room taken for the longest row read back; one built
// longer than that still goes out whole, after and before rows of the usual size.
TEST(ListFileParts, RowLongerThanAnyReadBackGoesOutWhole) {
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  const std::string prefix = "\xba \x1b[0;32m";
  const std::string usual(73, 'u');
  // At 200 KiB the body is larger than a usual part of about 64 KiB, so it cannot fit beside other
  // rows. The usual rows around it show that the order is kept and nothing is lost on either side.
  const std::string long_body(200 * 1024, 'L');
  const std::vector<OldRow> rows = {{prefix, usual}, {prefix, long_body}, {prefix, usual}};
  ListFileParts parts(ListPass::Colour, colour, "HEAD\r\n", nullptr, rows, "FOOT");
  const std::string end = " \x1b[0;36m\xba\r\n";
  EXPECT_EQ("HEAD\r\n" + prefix + usual + end + prefix + long_body + end + prefix + usual + end +
                "FOOT\r\n",
            joinedParts(parts));
}

// A long list goes out in parts of bounded size that join up to exactly the
// text: the head, the new caller's row, each old row in the pass's form, the
// foot and the empty last line.
TEST(ListFileParts, PartsJoinUpToTheWholeText) {
  const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
  const std::string prefix = "\xba \x1b[0;32m";
  const std::string row_body(73, 'b');
  const CallerRecord ada = record("Ada", "London", " Jan. 5", " 9:05a", " 2400", "  1 ");
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
    SCOPED_TRACE(count);
    // The rows all view the same prefix and body, so 5000 of them cost only the views.
    const std::vector<OldRow> rows(count, OldRow{prefix, row_body});
    for (const ListPass pass : {ListPass::Colour, ListPass::Plain}) {
      const ScreenCodes& codes = pass == ListPass::Colour ? colour : plain;
      // Written out by hand, as the file must hold them.
      const std::string old_row = pass == ListPass::Colour
                                      ? prefix + row_body + " \x1b[0;36m\xba\r\n"
                                      : "\xba " + row_body + " \xba\r\n";
      const std::string new_row =
          pass == ListPass::Colour
              ? "\xba \x1b[1;35m" + ada.Name + "\xb3 " + ada.From + "\xb3" + ada.VisitDate +
                    "\xb3 " + ada.VisitTime + "\xb3" + ada.ColumnA + "\xb3 " + ada.ColumnB +
                    " \x1b[0;36m\xba\r\n"
              : "\xba " + ada.Name + "\xb3 " + ada.From + "\xb3" + ada.VisitDate + "\xb3 " +
                    ada.VisitTime + "\xb3" + ada.ColumnA + "\xb3 " + ada.ColumnB + " \xba\r\n";
      std::string old_rows;
      for (std::size_t i = 0; i < count; ++i) {
        old_rows += old_row;
      }

      // The cast gives both entries the same type, which the loop over a braced list needs. The
      // null pointer stands for a list written back without a new caller.
      for (const CallerRecord* newest : {&ada, static_cast<const CallerRecord*>(nullptr)}) {
        SCOPED_TRACE(newest == nullptr ? "rows as read" : "with a new caller");
        ListFileParts parts(pass, codes, "HEAD\r\n", newest, rows, "FOOT");
        std::string joined;
        std::string_view part;
        std::size_t largest = 0;
        std::size_t pieces = 0;
        while (parts.next(part)) {
          joined += part;
          largest = std::max(largest, part.size());
          ++pieces;
        }
        EXPECT_EQ("HEAD\r\n" + (newest != nullptr ? new_row : std::string()) + old_rows +
                      "FOOT\r\n",
                  joined);
        // The 200 bytes above 64 KiB leave room for more than one full row line, which is 93 bytes
        // in colour with its CR LF.
        EXPECT_LE(largest, 64u * 1024 + 200);
        // Even in the plain form the rows come to 5000 x 79 = 395,000 bytes. With at most 65,736
        // bytes a part, that takes at least seven parts.
        if (count == 5000) {
          EXPECT_GT(pieces, 5u);  // 5000 rows of 91 bytes cross several part boundaries
        }
        // A call after the end must give false again, not start the text over.
        EXPECT_FALSE(parts.next(part));
      }
    }
  }
}

}  // namespace
}  // namespace mirvando
