/*
 * Checks the title line, the head and the foot of the caller list as exact text. Small helpers
 * build the control codes and inputs, cut a composed text into lines and strip its escape
 * sequences, so that the colour form can be compared with the plain one. The title tests follow
 * the padding arithmetic and its edge cases, the head tests cover the line ends and the heading
 * columns, and the foot tests cover the border and the credit line. Column numbers count from 1,
 * while string positions count from 0.
 */
#include "screen/list_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "errors/door_error.h"

namespace mirvando {
namespace {

const std::string E = "\x1b";
const std::string kCrLf = "\r\n";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The characters a terminal would show: the text without its ESC "[" ... sequences.
std::string visible(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // Stops on the letter that closes the sequence, and the outer loop's ++i then steps over it.
      // ESC and "[0;40m" thus vanish as 7 characters.
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) {
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

// The last part gets its CR LF too, as composeListHead ends its last line the same way.
std::string joinLines(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    text += part + kCrLf;
  }
  return text;
}

// Splits at CR LF and keeps empty lines: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b". The
// head break tests count on those empty entries. A tail without CR LF is left out of the result
// and reported as a failure.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(kCrLf, start)) != std::string::npos; start = end + 2) {
    result.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
  return result;
}

// The row numbers 1 and 35 are arbitrary here, since the title, head and foot do not use
// RowColour.
ScreenCodes colourCodes(const char* letter = "a") {
  return buildScreenCodes(ListPass::Colour, letter, 1, 35);
}
ScreenCodes plainCodes() { return buildScreenCodes(ListPass::Plain, "a", 1, 35); }

// The part of the title that does not depend on the BBS name: 39 characters with " 7".
std::string titleText(const std::string& count, const std::string& bbs) {
  return "These are the last" + count + " Callers to visit  " + bbs;
}

TEST(TitleLine, PadsCentresAndClosesAtColumn76) {
  struct Case {
    const char* name;
    std::string bbs;
    std::string expected;
  };
  // With the 39 fixed characters, these names give titles at both sides of the padding limit of 70
  // and of the frame's width.
  const std::string bbs11 = "Cave of Elk";                        // T of 50
  const std::string bbs12 = "Cave of Elks";                       // 51
  const std::string bbs30 = "The Dragon's Lair of the North";     // 69
  const std::string bbs31 = "The Dragon's Lair of the North!";    // 70
  const std::string bbs33 = "The Dragon's Lair of the Northern";  // 72
  // Padding adds one blank at each side until the title has at least 70 characters, then a margin
  // of (74 - length) / 2, at least 1, goes around it. 50 grows to 70, the margin is 2 and one
  // leading blank is dropped, leaving 9 + 2 = 11 in front and 10 + 2 = 12 behind. 51 grows to 71
  // and the margin is 1, so 11 at each side. An unpadded 70 has no leading blank to drop and gives
  // up one behind instead.
  const Case kCases[] = {
      {"50: ten blanks each side, the first one dropped", bbs11,
       " /" + blanks(11) + titleText(" 7", bbs11) + blanks(12) + "\\"},
      {"51: padded to 71", bbs12, " /" + blanks(11) + titleText(" 7", bbs12) + blanks(11) + "\\"},
      {"69: one blank each side", bbs30,
       " /" + blanks(2) + titleText(" 7", bbs30) + blanks(2) + "\\"},
      {"70: not padded, keeps its first letter", bbs31,
       " /" + blanks(2) + titleText(" 7", bbs31) + blanks(1) + "\\"},
      {"72: runs past the frame", bbs33,
       " /" + blanks(1) + titleText(" 7", bbs33) + blanks(1) + "\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The count comes with its trailing blanks, which must not show up in the title.
    EXPECT_EQ(c.expected, composeTitleLine(plainCodes(), " 7  ", c.bbs));
  }
}

TEST(TitleLine, ColumnsOfTheSlantedEnds) {
  struct Case {
    std::size_t bbs_length;
    std::size_t backslash_column;
  };
  // Up to 32 characters of name the title is at most 71 long and the line closes at 76. From 33 on
  // the margin stays at 1 and each further character moves the backslash one column: 40 gives a
  // title of 79 and a line of 2 + 1 + 79 + 1 + 1 = 84.
  const Case kCases[] = {{1, 76},  {11, 76}, {12, 76}, {30, 76}, {31, 76},
                         {32, 76}, {33, 77}, {34, 78}, {40, 84}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bbs_length);
    const std::string line = composeTitleLine(plainCodes(), " 7", std::string(c.bbs_length, 'x'));
    EXPECT_EQ('/', line[1]);
    EXPECT_EQ(c.backslash_column, line.size());
    EXPECT_EQ('\\', line.back());
    EXPECT_NE(std::string::npos, line.find("These are the last 7 Callers to visit  "));
  }
}

TEST(TitleLine, FiftyCharacterTitleSitsInColumns14To63) {
  const std::string line = composeTitleLine(plainCodes(), " 7", "Cave of Elk");
  // Two characters of " /" and 11 blanks come first, so the title starts at position 13, and its
  // 50 characters end at column 63.
  EXPECT_EQ(13u, line.find("These"));
  EXPECT_EQ(63u, line.find_last_not_of(" \\") + 1);
}

TEST(TitleLine, ShowsTheWholeCount) {
  struct Case {
    const char* count;
    const char* shown;
  };
  // Trailing blanks are cut but the leading one stays, as it is the gap after "last". Counts wider
  // than the 4-character field must appear uncut.
  const Case kCases[] = {{" 1  ", "last 1 Callers"},
                         {" 12 ", "last 12 Callers"},
                         {" 999", "last 999 Callers"},
                         {" 1000", "last 1000 Callers"},
                         {" 16380", "last 16380 Callers"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    const std::string line = composeTitleLine(plainCodes(), c.count, "Cave of Elk");
    EXPECT_NE(std::string::npos, line.find(c.shown));
  }
}

// The list is read back from the first line holding byte 199, the
// separator's left piece; a BBS name may be drawn with box pieces, but that
// one shows as the double vertical beside it. Other box pieces stay.
TEST(TitleLine, BbsNameCannotHoldTheSeparatorPiece) {
  // The swap is one byte for one byte, so it does not change the title's length or its padding.
  const std::string line = composeTitleLine(plainCodes(), " 7", "\xc7\xc4 Elk \xc4\xb6 \xc8\xcd\xbc");
  EXPECT_EQ(std::string::npos, line.find('\xc7'));
  EXPECT_NE(std::string::npos, line.find("visit  \xba\xc4 Elk \xc4\xb6 \xc8\xcd\xbc"));
}

// The letter's colour is sent twice, before the slash and again before the backslash. The padding
// is worked out from the title alone, so the blanks are the same 11 and 12 as in the plain form.
TEST(TitleLine, ColourFormWrapsTheTextAndTheBackslash) {
  const std::string colour = E + "[1;37;40m";
  EXPECT_EQ(colour + " /" + blanks(11) + titleText(" 7", "Cave of Elk") + blanks(12) + colour +
                "\\" + E + "[0m",
            composeTitleLine(colourCodes("a"), " 7  ", "Cave of Elk"));
}

// "n" gives an empty LetterColour, so both places where it is inserted disappear, while the reset
// belongs to the colour pass and stays.
TEST(TitleLine, LetterWithoutColourStillEndsWithReset) {
  EXPECT_EQ(" /" + blanks(11) + titleText(" 7", "Cave of Elk") + blanks(12) + "\\" + E + "[0m",
            composeTitleLine(colourCodes("n"), " 7", "Cave of Elk"));
}

// The two labels are 4 characters wide, which the heading test needs for its column positions.
ListHeadInputs headInputs(float head_breaks) {
  ListHeadInputs inputs;
  inputs.CallerCount = " 7  ";
  inputs.BbsName = "Cave of Elk";
  inputs.ColumnALabel = "Baud";
  inputs.ColumnBLabel = "Node";
  inputs.DisplayCode = "{PB";
  inputs.HeadBreaks = head_breaks;
  return inputs;
}

TEST(ListHead, FirstLineInBothForms) {
  const std::vector<std::string> colour =
      lines(composeListHead(ListPass::Colour, colourCodes(), headInputs(1)));
  // Order matters here: the cursor is saved after the clear and restored after the display code.
  // The plain form has the code first and the form feed behind it.
  EXPECT_EQ(E + "[2J" + E + "[s{PB" + E + "[u" + blanks(11), colour[0]);

  const std::vector<std::string> plain =
      lines(composeListHead(ListPass::Plain, plainCodes(), headInputs(1)));
  EXPECT_EQ("{PB\x0c", plain[0]);
}

TEST(ListHead, WholePartOfHeadBreaksGivesTheLineEnds) {
  struct Case {
    float head_breaks;
    std::size_t empty_lines;
  };
  // The first break merely ends the first line, so n breaks leave n - 1 empty lines. 2.5 is cut to
  // 2 and leaves one; 0.5 lies below the minimum and counts as 1.
  const Case kCases[] = {{1, 0}, {2.5f, 1}, {3, 2}, {0.5f, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.head_breaks);
    const std::vector<std::string> plain =
        lines(composeListHead(ListPass::Plain, plainCodes(), headInputs(c.head_breaks)));
    // The 5 are the first line, title, top border, heading and separator.
    ASSERT_EQ(5 + c.empty_lines, plain.size());
    for (std::size_t i = 1; i <= c.empty_lines; ++i) {
      EXPECT_EQ("", plain[i]);
    }
    EXPECT_EQ(composeTitleLine(plainCodes(), " 7", "Cave of Elk"), plain[1 + c.empty_lines]);
  }
}

TEST(ListHead, HeadBreaksTooManyForOneTextFail) {
  try {
    // The count is checked against its ceiling of 16383 before a line end is added, so the error
    // comes without building a huge text.
    composeListHead(ListPass::Plain, plainCodes(), headInputs(1e9f));
    FAIL() << "no error";
  } catch (const DoorError& error) {
    EXPECT_EQ(ErrorNumber::OutOfStringSpace, error.number());
  }
}

TEST(ListHead, HeadingWordsStandOverTheRowFields) {
  const std::vector<std::string> plain =
      lines(composeListHead(ListPass::Plain, plainCodes(), headInputs(1)));
  // With one break the heading is the fourth line, after the first line, the title and the top
  // border.
  const std::string& heading = plain[3];
  ASSERT_EQ(77u, heading.size());
  EXPECT_EQ('\xba', heading[0]);
  EXPECT_EQ(2u, heading.find("CallerName"));
  EXPECT_EQ(28u, heading.find("Calling From"));
  EXPECT_EQ(49u, heading.find("Date"));
  EXPECT_EQ(58u, heading.find("Time"));
  // The border and a blank fill positions 0 and 1 and the heading text has 63 characters, so the
  // first label starts at 2 + 63 = 65. Its 4 characters and two blanks put the second at 71, which
  // ends right before the blank at 75.
  EXPECT_EQ(65u, heading.find("Baud"));
  EXPECT_EQ(71u, heading.find("Node"));
  EXPECT_EQ(' ', heading[75]);
  EXPECT_EQ('\xba', heading[76]);

  const std::vector<std::string> colour =
      lines(composeListHead(ListPass::Colour, colourCodes(), headInputs(1)));
  // Once the escape sequences are gone, both forms must match column for column.
  EXPECT_EQ(heading, visible(colour[3]));
}

TEST(ListHead, PlainFormHasNoEscape) {
  const std::string head = composeListHead(ListPass::Plain, plainCodes(), headInputs(2));
  EXPECT_EQ(std::string::npos, head.find('\x1b'));
}

TEST(ListHead, WholeColourHead) {
  ListHeadInputs inputs;
  inputs.CallerCount = " 12 ";
  // 53 takes nine rounds of padding to reach 71, and the margin of 1 makes 10 blanks at each side.
  inputs.BbsName = "The Deep Cave";  // a title of 53 characters, padded to 71
  inputs.ColumnALabel = "D/ls";
  inputs.ColumnBLabel = "Levl";
  inputs.DisplayCode = "\x05\x10";
  inputs.HeadBreaks = 2;
  const std::string title_colour = E + "[0;36;40m";
  const std::string frame = E + "[0;36m";
  // The heading's left edge has no colour of its own because the top border's colour is still on.
  // After HeadingEnd the frame colour has to be sent again for the right edge.
  const std::string expected = joinLines({
      E + "[2J" + E + "[s\x05\x10" + E + "[u" + blanks(11),
      "",
      title_colour + " /" + blanks(10) + "These are the last 12 Callers to visit  The Deep Cave" +
          blanks(10) + title_colour + "\\" + E + "[0m",
      frame + "\xc9" + std::string(75, '\xcd') + "\xbb",
      "\xba " + E + "[30;47m" +
          "CallerName                Calling From         Date     Time   D/ls  Levl" + E +
          "[0;40m" + " " + frame + "\xba",
      frame + "\xc7" + std::string(75, '\xc4') + frame + "\xb6",
  });
  EXPECT_EQ(expected, composeListHead(ListPass::Colour,
                                      buildScreenCodes(ListPass::Colour, "k", 1, 35), inputs));
}

TEST(ListHead, WholePlainHead) {
  // The same lines as in colour, with the empty code fields adding nothing.
  const std::string expected = joinLines({
      "{PB\x0c",
      " /" + blanks(11) + titleText(" 7", "Cave of Elk") + blanks(12) + "\\",
      "\xc9" + std::string(75, '\xcd') + "\xbb",
      "\xba CallerName                Calling From         Date     Time   Baud  Node \xba",
      "\xc7" + std::string(75, '\xc4') + "\xb6",
  });
  EXPECT_EQ(expected, composeListHead(ListPass::Plain, plainCodes(), headInputs(1)));
}

TEST(ListFoot, BottomBorderAndCreditLine) {
  const std::vector<std::string> colour = lines(composeListFoot(colourCodes("b")));
  ASSERT_EQ(2u, colour.size());
  // The border starts without a colour sequence, as the frame colour is still on from the last
  // row; a caller of composeListFoot has to leave it so.
  EXPECT_EQ("\xc8" + std::string(75, '\xcd') + "\xbc" + E + "[0m", colour[0]);
  const std::string letter = E + "[1;33;40m";
  ASSERT_EQ(0u, colour[1].find(letter + " \\ MIRVANDO 3.2|"));
  // The last 6 characters are " /" and the 4 of the reset.
  EXPECT_EQ(" /" + E + "[0m", colour[1].substr(colour[1].size() - 6));

  const std::vector<std::string> plain = lines(composeListFoot(plainCodes()));
  ASSERT_EQ(2u, plain.size());
  EXPECT_EQ("\xc8" + std::string(75, '\xcd') + "\xbc", plain[0]);
  EXPECT_EQ(visible(colour[1]), plain[1]);
}

TEST(ListFoot, CreditLineSpansTheTitleColumns) {
  const std::string credit = lines(composeListFoot(plainCodes()))[1];
  // 12 characters up to the version, 3 for the version and 61 of credit text make 76. A longer
  // version text would push the closing slash out from under the title's backslash, so the credit
  // text would have to shrink with it.
  ASSERT_EQ(76u, credit.size());
  EXPECT_EQ(' ', credit[0]);
  EXPECT_EQ('\\', credit[1]);
  EXPECT_EQ(" MIRVANDO 3.2|", credit.substr(2, 14));
  EXPECT_EQ(" /", credit.substr(74));
  // The search starts behind the opening backslash, so this and the next check prove that neither
  // slant occurs elsewhere in the line.
  EXPECT_EQ(std::string::npos, credit.find('\\', 2));
  EXPECT_EQ(75u, credit.find('/'));
}

TEST(ListFoot, LetterWithoutColourStillEndsWithReset) {
  const std::string credit = lines(composeListFoot(colourCodes("n")))[1];
  EXPECT_EQ(0u, credit.find(" \\ MIRVANDO 3.2|"));
  EXPECT_EQ(" /" + E + "[0m", credit.substr(credit.size() - 6));
}

}  // namespace
}  // namespace mirvando
