#ifndef MIRVANDO_TEST_E2E_LIST_MODEL_H_
#define MIRVANDO_TEST_E2E_LIST_MODEL_H_

// What the door should produce, worked out in the test from the door's
// documented formats: the settings and drop files a test hands over, the two
// list files a run should leave behind, and the bytes a showing of a list
// should send to the caller and to the sysop's screen.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando::e2e {

// Code page 437 frame bytes.
inline constexpr char kDoubleVertical = '\xBA';    // 186
inline constexpr char kSingleVertical = '\xB3';    // 179
inline constexpr char kTopLeft = '\xC9';           // 201
inline constexpr char kTopRight = '\xBB';          // 187
inline constexpr char kBottomLeft = '\xC8';        // 200
inline constexpr char kBottomRight = '\xBC';       // 188
inline constexpr char kDoubleHorizontal = '\xCD';  // 205
inline constexpr char kSingleHorizontal = '\xC4';  // 196
inline constexpr char kTeeLeft = '\xC7';           // 199
inline constexpr char kTeeRight = '\xB6';          // 182

inline const std::string kEsc = "\x1b";
inline const std::string kFrameColour = "\x1b[0;36m";
inline const std::string kReset = "\x1b[0m";
// What clearing the sysop's screen writes to the terminal.
inline const std::string kClearLocal = "\x1b[2J\x1b[H";
inline const std::string kMorePrompt = "MORE;(S)top,  or Continue.. ";
inline const std::string kEndPrompt =
    "                 End of list,  Press Any Key to Continue.. ";
// The closing texts a caller on line gets at the end of the run.
inline const std::string kClosingTexts = " \r\n\r\r";

std::string repeat(char c, std::size_t n);
std::string fitted(std::string_view text, std::size_t width);  // cut or blank-padded

// Mirvando.cfg, one text per line (index 0 is line 1).
struct ConfigFile {
  std::array<std::string, 16> Lines;
  std::string& line(int n) { return Lines[static_cast<std::size_t>(n - 1)]; }
  std::string text(std::string_view eol = "\r\n") const;
};

// The settings most tests start from: BBS "Night Owl BBS", drop file DOOR.SYS,
// LASTCALL.TXT and LASTCALL.ANS, exempt 255, 15 rows, speed and node columns,
// no alert, display code 2 of BBS type D, 2 line ends, title colour 5, the
// list shown, quiet level 20. Several lines carry comments.
ConfigFile defaultConfig();

// DOOR.SYS, one text per line (index 0 is line 1).
struct DropFileText {
  std::vector<std::string> Lines;
  std::string& line(int n) { return Lines[static_cast<std::size_t>(n - 1)]; }
  std::string text(std::string_view eol = "\r\n") const;
};

// A local caller "Ada Lovelace" from "London, UK", 38400 bps, node 1, level
// 30, graphics GR, 3 uploads, 17 downloads; 31 lines.
DropFileText defaultDropFile();

// One caller row: the colour sequence at its start (7 bytes, ESC[i;nnm) and
// its 73-byte body from the name to column B.
struct Row {
  std::string Colour;
  std::string Body;
};

std::string rowColour(int intensity, int colour);
// The body from the fields, each cut or padded to its width.
std::string rowBody(std::string_view name, std::string_view from, std::string_view date,
                    std::string_view time, std::string_view column_a, std::string_view column_b);
std::string colourRowLine(const Row& row);
std::string plainRowLine(const Row& row);

// Everything that makes up one list screen.
struct ListScreen {
  std::string BbsName = "Night Owl BBS";
  int Count = 1;
  std::string LetterColour = "\x1b[1;36;40m";
  std::string DisplayCode = "\x02";
  int HeadBreaks = 2;
  std::string LabelA = "Baud";
  std::string LabelB = "Node";
  std::string Credit;  // the 61-byte credit text, as the door words it
  std::vector<Row> Rows;
};

// The title line without its colour sequences.
std::string plainTitle(std::string_view count, std::string_view bbs_name);
std::string colourList(const ListScreen& screen);
std::string plainList(const ListScreen& screen);

// Checks the shape of a credit line without colour sequences (76 columns,
// "\" in column 2, "/" in column 76) and gives its credit text, empty when
// the shape is wrong.
std::string creditTextOfLine(const std::string& plain_line);

// The line after the bottom border of a list file.
std::string creditLineOf(const std::string& file);

// Checks the shape of the credit lines of both list files and gives the
// credit text (empty when the shape is wrong).
std::string creditTextOf(const std::string& colour_file, const std::string& plain_file,
                         const std::string& letter_colour);

// Splits a file's text at CR LF (the last line is the text after the last
// CR LF, dropped when empty).
std::vector<std::string> fileLines(const std::string& text);

// What one showing of a list sends, and to where.
struct ShowStreams {
  std::string Modem;
  std::string Local;
};

struct ShowPlan {
  std::string File;          // the list file's text
  bool ColourPass = true;
  bool Remote = true;
  std::string Graphics = "GR";
  std::string DisplayCode1 = " ";
  std::string DisplayCode2 = "\x02";
  std::string MoreKeys;      // the answer given at each MORE prompt, in order
};

// From the start of the showing to its closing, the clearing of the local
// screen at its very end included.
ShowStreams expectedShow(const ShowPlan& plan);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_LIST_MODEL_H_
