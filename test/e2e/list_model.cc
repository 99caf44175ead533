/*
 * Builds, byte for byte, the input files a run is given and the output expected back. rowBody lays
 * out the caller rows, and colourList and plainList set the same ListScreen in a coloured and an
 * uncoloured frame. expectedShow takes a finished list's text, splits it with fileLines and
 * replays the showing into one stream for the modem and one for the local screen. The credit
 * helpers go the other way and pull text out of list files, reporting a wrong shape as a test
 * failure.
 */
#include "test/e2e/list_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace mirvando::e2e {
namespace {

// The titles stand over the fields of rowBody: "Calling From" starts at offset 26, after 24 bytes
// of name, a bar and a blank. Two 4-byte labels with two blanks between them bring the heading to
// 73 bytes, the width of a body.
const std::string kHeadingText =
    "CallerName                Calling From         Date     Time   ";
// 15 bytes, so a 61-byte credit text ends the line at column 76.
const std::string kCreditStart = " \\ MIRVANDO 3.2";

std::string joinLines(const std::vector<std::string>& lines, std::string_view eol) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += eol;
  }
  return out;
}

// The blanks and title text between "/" and "\" of the title line.
std::string titleMiddle(std::string_view count, std::string_view bbs_name) {
  std::string title = "These are the last" + std::string(count) + " Callers to visit  " +
                      std::string(bbs_name);
  // Blanks go on in pairs, so a short title ends at 70 or 71 bytes: with "Night Owl BBS", count "
  // 15" grows from 53 to 71 and " 5" from 52 to 70.
  while (title.size() < 70) {
    title = " " + title + " ";
  }
  // 71 bytes give one blank each side, 73 in all. 73 bytes or more would give zero or less, so one
  // blank is kept and the line grows instead.
  int before = static_cast<int>(std::floor((74.0 - static_cast<double>(title.size())) / 2.0));
  if (before < 1) {
    before = 1;
  }
  int after = before;
  if (before == 2) {
    // Two blanks each side would put "\" one column too far right: a blank
    // goes, the title's own when it has one in front, else one after it.
    if (title[0] == ' ') {
      // 2 + 69 + 2 = 73, the same width as a 71-byte title gets.
      title.erase(0, 1);
    } else {
      // A title of exactly 70 bytes that needed no padding stays whole: 2 + 70 + 1 = 73.
      after = 1;
    }
  }
  return repeat(' ', static_cast<std::size_t>(before)) + title +
         repeat(' ', static_cast<std::size_t>(after));
}

// The blank in front is needed because the title's "last" has none after it.
std::string countText(int count) { return " " + std::to_string(count); }

std::string lineAfter(const std::string& file, char first_byte_of_previous) {
  std::vector<std::string> lines = fileLines(file);
  // Stops one short of the end so that lines[i + 1] exists; a match on the last line counts as
  // none.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == first_byte_of_previous) {
      return lines[i + 1];
    }
  }
  return "";
}

}  // namespace

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

std::string fitted(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string ConfigFile::text(std::string_view eol) const {
  return joinLines(std::vector<std::string>(Lines.begin(), Lines.end()), eol);
}

ConfigFile defaultConfig() {
  ConfigFile config;
  // Position gives each text its meaning, so the order must stay: line(13) is the "Y" that shows
  // the list.
  config.Lines = {
      "BBS\\Night Owl BBS      ; name after the backslash",
      "DOOR.SYS",
      "LASTCALL.TXT   ; plain list",
      "LASTCALL.ANS   ; colour list",
      "255",
      "15",
      "1",
      "1",
      "0",
      "N",
      "2",
      "5",
      "Y      ; show the list",
      "N",
      "4",
      "20",
  };
  return config;
}

std::string DropFileText::text(std::string_view eol) const { return joinLines(Lines, eol); }

DropFileText defaultDropFile() {
  DropFileText drop;
  drop.Lines = {"COM0:",   "38400", "8",        "1",        "38400",    "Y",  "N",  "Y",
                "Y",       "Ada Lovelace",      "London, UK",         "555-0100", "555-0199",
                "",        "30",    "12",       "12/20/26", "3600",     "60", "GR", "23",
                "N",       "1,2",   "1",        "12/31/99", "42",       "Z",  "3",  "17",
                "0",       "9999"};
  return drop;
}

std::string rowColour(int intensity, int colour) {
  return kEsc + "[" + std::to_string(intensity) + ";" + std::to_string(colour) + "m";
}

std::string rowBody(std::string_view name, std::string_view from, std::string_view date,
                    std::string_view time, std::string_view column_a, std::string_view column_b) {
  // Widths with bars and blanks: 24+1+1+19+1+7+1+1+6+1+5+1+1+4 = 73. The name and location fill
  // the first 45 bytes.
  std::string body = fitted(name, 24);
  body += kSingleVertical;
  body += ' ';
  body += fitted(from, 19);
  body += kSingleVertical;
  body += fitted(date, 7);
  body += kSingleVertical;
  body += ' ';
  body += fitted(time, 6);
  body += kSingleVertical;
  body += fitted(column_a, 5);
  body += kSingleVertical;
  body += ' ';
  body += fitted(column_b, 4);
  return body;
}

std::string colourRowLine(const Row& row) {
  // The string around the first bar is needed, as a char plus a literal would be pointer
  // arithmetic. That bar has no colour of its own and takes the frame colour the line before ended
  // in. With a 7-byte row colour the body starts at offset 9.
  return std::string(1, kDoubleVertical) + " " + row.Colour + row.Body + " " + kFrameColour +
         kDoubleVertical;
}

std::string plainRowLine(const Row& row) {
  return std::string(1, kDoubleVertical) + " " + row.Body + " " + kDoubleVertical;
}

std::string plainTitle(std::string_view count, std::string_view bbs_name) {
  return " /" + titleMiddle(count, bbs_name) + "\\";
}

std::string colourList(const ListScreen& s) {
  // The display code goes between saving and restoring the cursor, so whatever it moves, the
  // blanks start from the saved position.
  std::string out = kEsc + "[2J" + kEsc + "[s" + s.DisplayCode + kEsc + "[u" + repeat(' ', 11);
  for (int i = 0; i < s.HeadBreaks; ++i) {
    out += "\r\n";
  }
  std::vector<std::string> lines;
  lines.push_back(s.LetterColour + " /" + titleMiddle(countText(s.Count), s.BbsName) +
                  s.LetterColour + "\\" + kReset);
  lines.push_back(kFrameColour + kTopLeft + repeat(kDoubleHorizontal, 75) + kTopRight);
  lines.push_back(std::string(1, kDoubleVertical) + " " + kEsc + "[30;47m" + kHeadingText +
                  s.LabelA + "  " + s.LabelB + kEsc + "[0;40m" + " " + kFrameColour +
                  kDoubleVertical);
  lines.push_back(kFrameColour + kTeeLeft + repeat(kSingleHorizontal, 75) + kFrameColour +
                  kTeeRight);
  for (const Row& row : s.Rows) {
    lines.push_back(colourRowLine(row));
  }
  // No colour sequence in front: creditLineOf finds this border by its first byte, in both list
  // files.
  lines.push_back(kBottomLeft + repeat(kDoubleHorizontal, 75) + kBottomRight + kReset);
  lines.push_back(s.LetterColour + kCreditStart + s.Credit + kReset);
  // joinLines turns this empty entry into one more CR LF, which fileLines gives back as an empty
  // line.
  lines.push_back("");
  return out + joinLines(lines, "\r\n");
}

std::string plainList(const ListScreen& s) {
  std::string out = s.DisplayCode + "\f";
  for (int i = 0; i < s.HeadBreaks; ++i) {
    out += "\r\n";
  }
  std::vector<std::string> lines;
  lines.push_back(plainTitle(countText(s.Count), s.BbsName));
  lines.push_back(kTopLeft + repeat(kDoubleHorizontal, 75) + kTopRight);
  lines.push_back(std::string(1, kDoubleVertical) + " " + kHeadingText + s.LabelA + "  " +
                  s.LabelB + " " + kDoubleVertical);
  lines.push_back(kTeeLeft + repeat(kSingleHorizontal, 75) + kTeeRight);
  for (const Row& row : s.Rows) {
    lines.push_back(plainRowLine(row));
  }
  lines.push_back(kBottomLeft + repeat(kDoubleHorizontal, 75) + kBottomRight);
  lines.push_back(kCreditStart + s.Credit);
  lines.push_back("");
  return out + joinLines(lines, "\r\n");
}

std::string creditTextOfLine(const std::string& plain_line) {
  EXPECT_EQ(plain_line.size(), 76u) << "credit line: " << plain_line;
  // The fixed positions below need all 76 bytes. ASSERT macros cannot be used in a function that
  // returns a value, hence the EXPECT and the early return.
  if (plain_line.size() != 76) {
    return "";
  }
  EXPECT_EQ(plain_line.substr(0, kCreditStart.size()), kCreditStart);
  EXPECT_EQ(plain_line[1], '\\');
  EXPECT_EQ(plain_line[75], '/');
  std::string credit = plain_line.substr(kCreditStart.size());
  EXPECT_EQ(credit.front(), '|');
  EXPECT_EQ(credit.substr(credit.size() - 2), " /");
  return credit;
}

std::string creditLineOf(const std::string& file) { return lineAfter(file, kBottomLeft); }

std::string creditTextOf(const std::string& colour_file, const std::string& plain_file,
                         const std::string& letter_colour) {
  std::string plain = creditLineOf(plain_file);
  // Comparing the whole coloured line with the plain one lets the shape checks on the plain line
  // cover both.
  EXPECT_EQ(creditLineOf(colour_file), letter_colour + plain + kReset) << "colour credit line";
  return creditTextOfLine(plain);
}

std::vector<std::string> fileLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    // Text without a closing CR LF still counts as a line; "a\r\n" gives one line and "" none. A
    // lone CR or LF stays inside its line.
    if (end == std::string::npos) {
      if (start < text.size()) {
        lines.push_back(text.substr(start));
      }
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

ShowStreams expectedShow(const ShowPlan& plan) {
  ShowStreams out;
  const std::string clear = plan.ColourPass ? kEsc + "[2J" : "\f";
  // Every carrier test sends the caller one CR.
  auto carrier = [&] {
    if (plan.Remote) {
      out.Modem += "\r";
    }
  };
  if (plan.ColourPass) {
    out.Local += clear + "\r\n";
    if (plan.Remote) {
      out.Modem += clear + "\r";
    }
  } else if (plan.Remote) {
    out.Modem += "\f\r";
  }

  int page = -8;
  bool stopped = false;
  std::size_t next_key = 0;
  for (const std::string& line : fileLines(plan.File)) {
    // Only the local screen swaps such a line for a real clearing; the modem gets it as it stands.
    // The first line of a default plainList matches, that of colourList does not, having more
    // after the clear.
    if (line == plan.DisplayCode2 + clear ||
        (!plan.ColourPass && line == plan.DisplayCode1 + clear)) {
      out.Local += "\r\n" + kClearLocal;
    } else {
      out.Local += line + "\r\r\n";
    }
    if (plan.Remote) {
      out.Modem += line + "\n\r";
    }
    if (++page == 21) {
      // When the answers run out a blank stands in, which continues the list.
      char key = next_key < plan.MoreKeys.size() ? plan.MoreKeys[next_key++] : ' ';
      carrier();
      out.Local += kMorePrompt;
      if (plan.Remote) {
        out.Modem += "\r" + kMorePrompt;
      } else {
        out.Local += plan.ColourPass ? "\r     \x18     \x18\r" : "\r\n";
      }
      carrier();
      // Either case of S stops. The cast keeps bytes above 127 from reaching toupper as negative
      // values.
      stopped = std::toupper(static_cast<unsigned char>(key)) == 'S';
      page = 0;
      if (plan.Remote) {
        out.Local += "\r\x1e\x08";
        out.Modem += "\r\x1e\x08";
      }
      if (stopped) {
        break;
      }
    }
  }
  // Stopping skips the end prompt and its carrier test, but not the clearings below.
  if (!stopped) {
    carrier();
    out.Local += "\n" + kEndPrompt;
    if (plan.Remote) {
      out.Modem += "\n\r" + kEndPrompt;
    }
  }
  if (!plan.ColourPass && plan.Remote && plan.Graphics == "NG") {
    out.Modem += "\f\r";
  }
  if (plan.ColourPass && plan.Remote && plan.Graphics == "GR") {
    out.Local += clear + "\r\n";
  }
  if (!plan.Remote && plan.Graphics == "NG") {
    out.Local += "\f\r\n";
  }
  // Comes on top of the "NG" clearing above, so a remote plain showing with "NG" ends in two form
  // feeds.
  if (plan.Remote) {
    out.Modem += clear + "\r";
  }
  out.Local += kClearLocal;
  return out;
}

}  // namespace mirvando::e2e
