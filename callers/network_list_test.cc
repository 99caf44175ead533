/*
 * Runs made-up calls from other boards through the row functions and the list composer, and
 * compares the exact bytes that come out. The field tests look at one row, date or time at a time.
 * The list tests build rows with networkRows, hand them to composeNetworkList and split the text
 * into lines, so they depend on the number and order of the head's lines as well as on the rows.
 * Expected strings are code page 437 bytes padded to the column width.
 */
#include "callers/network_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_lines.h"

namespace mirvando {
namespace {

// Date and time are fixed, so rows built from these calls end in "Sept.30" and " 7:04a"; a test
// that needs another field overwrites it in received.Call.
ReceivedCall call(std::string msgid, std::string alias, std::string bbs,
                  std::string location = "Buena Park, CA") {
  ReceivedCall received;
  received.MsgId = std::move(msgid);
  received.Call.Alias = std::move(alias);
  received.Call.Bbs = std::move(bbs);
  received.Call.Location = std::move(location);
  received.Call.Date = "09/30/26";
  received.Call.Time = "07:04a";
  return received;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  LineReader reader(text);
  while (!reader.atEnd()) {
    lines.emplace_back(reader.next());
  }
  return lines;
}

TEST(NetworkList, RowFieldsAreHarmlessCodePage437InTheirColumns) {
  ReceivedCall received = call("21:1/1 00000001", "Zo\xc3\xab\x1b[2J", "The X-Bit BBS");
  // CR, LF, DEL and ESC must each become one '?', which gives the four in the expected field and
  // keeps a message from breaking the row.
  received.Call.Location = "K\xc3\xb6ln\r\n\x7f\x1b";
  const NetworkRow row = networkRowFrom(received.Call);
  EXPECT_EQ("Zo\x89?[2J           ", row.Caller);
  EXPECT_EQ("The X-Bit BBS      ", row.Board);
  EXPECT_EQ("K\x94ln????        ", row.From);
  EXPECT_EQ("Sept.30", row.Date);
  EXPECT_EQ(" 7:04a", row.Time);

  const NetworkRow cut = networkRowFrom(
      call("", "An alias far too long for it", "A board name that goes on and on", "x").Call);
  EXPECT_EQ("An alias far too l", cut.Caller);
  EXPECT_EQ("A board name that g", cut.Board);
}

TEST(NetworkList, DatesAsTheBoardsOwnListWritesThem) {
  struct Case {
    const char* Text;
    const char* Shown;
  };
  // Text that fails the date check comes back as it is, cut or padded to 7 characters: "13/01/26"
  // loses its last digit, while "9/30/26" is one character short of the form and just fits.
  // "+9/30/26" has its slashes in the right places, so the month's digits have to be what rejects
  // it.
  const Case cases[] = {{"09/30/26", "Sept.30"}, {"12/24/26", " Dec.24"}, {"01/05/27", " Jan. 5"},
                        {"13/01/26", "13/01/2"}, {"9/30/26", "9/30/26"},  {"00/10/26", "00/10/2"},
                        {"", "       "},          {"\x1b[1m", "?[1m   "}, {"09/3x/26", "09/3x/2"},
                        {"09/30/2x", "09/30/2"}, {"09/32/26", "09/32/2"}, {"+9/30/26", "+9/30/2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Shown, networkDate(c.Text));
  }
}

TEST(NetworkList, TimesAsTheBoardsOwnListWritesThem) {
  struct Case {
    const char* Text;
    const char* Shown;
  };
  // Twelve is the edge of the 12-hour form: 12 % 12 is 0, so "12:05AM" is hour 0 and "12:30pm" is
  // 0 + 12. Without a suffix the hour may run from 0 to 23, but "13:00p" is refused because a
  // suffix limits it to 1 to 12.
  const Case cases[] = {{"07:04a", " 7:04a"}, {"7:04am", " 7:04a"}, {"12:30pm", "12:30p"},
                        {"12:05AM", "12:05a"}, {"11:59P", "11:59p"}, {"19:04", " 7:04p"},
                        {"00:15", "12:15a"},  {"13:00p", "13:00p"}, {"7:4a", "7:4a  "},
                        {"7:60a", "7:60a "},  {"24:00", "24:00 "},  {"07:04x", "07:04x"},
                        {"", "      "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Shown, networkTime(c.Text));
  }
}

TEST(NetworkList, NewestFirstUpToTheLength) {
  const std::vector<ReceivedCall> calls = {call("1", "Newest", "B"), call("2", "Older", "D"),
                                           call("3", "Oldest", "E")};
  const std::vector<NetworkRow> rows = networkRows(calls, 2);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Newest", rows[0].Caller.substr(0, 6));
  EXPECT_EQ("Older", rows[1].Caller.substr(0, 5));
  EXPECT_TRUE(networkRows(calls, 0).empty());
}

TEST(NetworkList, PlainFileInTheBoardsFrame) {
  const std::vector<NetworkRow> rows = networkRows(
      {call("a", "Osiron", "The X-Bit BBS"), call("b", "Ada", "Cave of Elk", "London, UK")}, 10);
  const std::string text = composeNetworkList(ListPass::Plain, {"B", "@X", 1}, rows);
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(10u, lines.size());
  // ListDisplay finds the line that clears the screen by comparing it whole with a display code
  // plus the clearing text, so nothing else may stand on it.
  EXPECT_EQ("@X\x0c", lines[0]);
  EXPECT_NE(std::string::npos, lines[1].find("These are the last 2 Callers to visit  the network"));
  EXPECT_EQ(
      "\xba CallerName          Board                Calling From      Date      Time \xba",
      lines[3]);
  EXPECT_EQ(
      "\xba Osiron            \xb3 The X-Bit BBS      \xb3 Buena Park, CA  \xb3Sept.30\xb3  7:04a \xba",
      lines[5]);
  EXPECT_EQ(
      "\xba Ada               \xb3 Cave of Elk        \xb3 London, UK      \xb3Sept.30\xb3  7:04a \xba",
      lines[6]);
  // From the line above the heading down to the foot, each line is 77 wide: 73 characters of
  // fields and separators, a blank on both sides and the two frame characters.
  for (std::size_t i = 2; i <= 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(77u, lines[i].size());
  }
  EXPECT_EQ("", lines[9]);
  EXPECT_EQ(std::string::npos, text.find('\x1b'));
}

TEST(NetworkList, EachBoardItsOwnColour) {
  const std::vector<NetworkRow> rows =
      networkRows({call("1", "A", "First"), call("2", "B", "Second"), call("3", "C", "First")}, 10);
  const std::vector<std::string> lines =
      linesOf(composeNetworkList(ListPass::Colour, {"B", "", 1}, rows));
  ASSERT_GE(lines.size(), 8u);
  // The 11 bytes are the frame and its blank, the 7-byte colour sequence, and the caller's letter
  // with one blank. The third row repeats the first row's board, so it goes back to 35 instead of
  // taking 37.
  EXPECT_EQ("\xba \x1b[1;35mA ", lines[5].substr(0, 11));
  EXPECT_EQ("\xba \x1b[1;36mB ", lines[6].substr(0, 11));
  EXPECT_EQ("\xba \x1b[1;35mC ", lines[7].substr(0, 11));
  // 77 visible characters plus 14 bytes of escape sequences, 7 of them the row colour.
  EXPECT_EQ(91u, lines[5].size());
}

TEST(NetworkList, WithoutRows) {
  const std::vector<std::string> lines = linesOf(composeNetworkList(ListPass::Plain, {}, {}));
  ASSERT_EQ(8u, lines.size());
  EXPECT_NE(std::string::npos, lines[1].find("These are the last 0 Callers"));
  // With no rows the foot's corner moves up to index 5, where the first row would otherwise stand.
  EXPECT_EQ('\xc8', lines[5][0]);
}

}  // namespace
}  // namespace mirvando
