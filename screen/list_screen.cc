#include "screen/list_screen.h"

#include <cmath>

#include "errors/door_error.h"

namespace mirvando {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Under the column labels; its blanks line the words up with the row fields.
constexpr std::string_view kHeadingText =
    "CallerName                Calling From         Date     Time   ";
static_assert(kHeadingText.size() == 63);

// Follows " \ MIRVANDO 3.2" so that the credit line spans the 76 columns of
// the title line, with its "/" under the title's "\".
constexpr std::string_view kCreditText =
    "| Last callers door for DOOR.SYS boards - newest first      /";
static_assert(kCreditText.size() == 61);

// The frame is 77 columns: two corner pieces around 75 border characters.
constexpr std::size_t kInnerWidth = 75;

// More line ends than this would make the head longer than one text may be.
constexpr float kMostHeadBreaks = 16383;

std::string withoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') {
    --end;
  }
  return std::string(text.substr(0, end));
}

// The list is read back from the first line that holds the separator's left
// piece, so no line above the separator may hold it. A BBS name drawn with
// box pieces shows the double vertical in its place.
std::string withoutSeparatorPiece(std::string_view bbs_name) {
  std::string name(bbs_name);
  for (char& c : name) {
    if (c == cp437::kSeparatorLeft) {
      c = cp437::kDoubleVertical;
    }
  }
  return name;
}

// The number of line ends after the first line: the whole part of the
// setting, which the settings already raised to at least 1.
std::size_t headBreakCount(float head_breaks) {
  if (!(head_breaks >= 1)) {
    return 1;
  }
  if (!(head_breaks <= kMostHeadBreaks)) {
    throw DoorError(ErrorNumber::OutOfStringSpace, "head breaks beyond the longest head");
  }
  return static_cast<std::size_t>(std::floor(head_breaks));
}

std::string firstLine(ListPass pass, const ScreenCodes& codes, std::string_view display_code) {
  std::string line;
  if (pass == ListPass::Colour) {
    // The cursor goes back to where it stood before the display code, so the
    // code (meant for the BBS, not the caller) leaves no mark on the screen.
    line += codes.ClearScreen;
    line += codes.SaveCursor;
    line += display_code;
    line += codes.RestoreCursor;
    line += std::string(11, ' ');
  } else {
    line += display_code;
    line += codes.ClearScreen;
  }
  return line;
}

}  // namespace

std::string composeTitleLine(const ScreenCodes& codes, std::string_view count,
                             std::string_view bbs_name) {
  std::string title = "These are the last";
  title += withoutTrailingBlanks(count);
  title += " Callers to visit  ";
  title += withoutSeparatorPiece(bbs_name);
  while (title.size() < 70) {
    title = " " + title + " ";
  }
  const long m_wanted = (74 - static_cast<long>(title.size())) / 2;  // title is at least 70
  const std::size_t m = m_wanted < 1 ? 1 : static_cast<std::size_t>(m_wanted);
  std::size_t blanks_after = m;
  if (m == 2) {
    // A 70-character title needs one blank less to end at column 76. Take it
    // from the padding; a title that came in at exactly 70 has none in front,
    // so the blank after it goes and its first letter stays.
    if (title.front() == ' ') {
      title.erase(0, 1);
    } else {
      blanks_after = 1;
    }
  }
  std::string line = codes.LetterColour;
  line += " /";
  line += std::string(m, ' ');
  line += title;
  line += std::string(blanks_after, ' ');
  line += codes.LetterColour;
  line += "\\";
  line += codes.Reset;
  return line;
}

std::string composeListHead(ListPass pass, const ScreenCodes& codes, const ListHeadInputs& inputs) {
  std::string head = firstLine(pass, codes, inputs.DisplayCode);
  const std::size_t breaks = headBreakCount(inputs.HeadBreaks);
  for (std::size_t i = 0; i < breaks; ++i) {
    head += kCrLf;
  }
  head += composeTitleLine(codes, inputs.CallerCount, inputs.BbsName);
  head += kCrLf;

  head += codes.FrameColour;
  head += cp437::kTopLeft;
  head += std::string(kInnerWidth, cp437::kDoubleHorizontal);
  head += cp437::kTopRight;
  head += kCrLf;

  // The first edge keeps the frame colour left on by the top border.
  head += cp437::kDoubleVertical;
  head += ' ';
  head += codes.HeadingColour;
  head += inputs.HeadingText.empty() ? kHeadingText : std::string_view(inputs.HeadingText);
  head += inputs.ColumnALabel;
  head += "  ";
  head += inputs.ColumnBLabel;
  head += codes.HeadingEnd;
  head += ' ';
  head += codes.FrameColour;
  head += cp437::kDoubleVertical;
  head += kCrLf;

  head += codes.FrameColour;
  head += cp437::kSeparatorLeft;
  head += std::string(kInnerWidth, cp437::kSingleHorizontal);
  head += codes.FrameColour;
  head += cp437::kSeparatorRight;
  head += kCrLf;
  return head;
}

std::string composeListFoot(const ScreenCodes& codes) {
  // No colour in front: the last row ends in the frame colour.
  std::string foot(1, cp437::kBottomLeft);
  foot += std::string(kInnerWidth, cp437::kDoubleHorizontal);
  foot += cp437::kBottomRight;
  foot += codes.Reset;
  foot += kCrLf;
  foot += codes.LetterColour;
  foot += " \\ MIRVANDO ";
  foot += kVersionText;
  foot += kCreditText;
  foot += codes.Reset;
  foot += kCrLf;
  return foot;
}

}  // namespace mirvando
