/*
 * Tests the HTML list page by rendering it and reading it back. Most tests turn sample callers
 * into the door's lists, take a snapshot of the colour list, render that, and hand the page to a
 * small strict parser, which collects the title, the screen text, the coloured spans and the
 * update time. The screen is then compared with the door's plain list, so the page is checked
 * against a second output and not against itself. The palette and layout tests parse the style
 * sheet instead and calculate contrast and pixel widths from its values. The last test calls the
 * text translation directly.
 */
#include "export/list_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/sample_lists_for_tests.h"
#include "text/code_page_437.h"

namespace mirvando {
namespace {

using testing::hostileCallers;
using testing::listsAfterCalls;
using testing::SampleCaller;
using testing::SampleSetup;

// What a strict reading of the page found.
struct PageReading {
  // Stays empty for a page that passes; readPage() turns each entry into a test failure.
  std::vector<std::string> Problems;
  std::string Title;     // the <title> text, references decoded
  std::string Screen;    // the <pre> text, references decoded
  struct Span {
    std::string Class;
    std::string Text;
  };
  // text() appends to the last entry, so a span has to be pushed when its tag opens, before its
  // text is read.
  std::vector<Span> Spans;  // the spans of the screen, in order
  std::string UpdatedAt;    // the datetime of the <time> below the screen
  std::string UpdatedText;  // the text of the paragraph that holds it
};

// Reads the page as a strict HTML reader would, for the few elements a list
// page may hold: every tag closed in order, attributes quoted, every "&" a
// known reference, no raw "<" or ">" in text, no control character but the
// line end, well-formed UTF-8, nothing that runs code.
class PageReader {
 public:
  // The page is held by reference, so it must outlive the reader.
  explicit PageReader(const std::string& page) : page_(page) {}

  // Splits the page at each "<": tag() takes over there, text() everywhere else. Both go on from
  // at_ and record what they find in reading_. The position, the stack and the result are not
  // reset, so a reader serves for one call.
  PageReading read() {
    const std::string doctype = "<!DOCTYPE html>\n";
    if (page_.compare(0, doctype.size(), doctype) != 0) {
      problem("no doctype");
    } else {
      at_ = doctype.size();
    }
    // The byte check walks the page with an index of its own and leaves at_ alone, so the parse
    // still begins right after the doctype.
    checkBytes();
    while (at_ < page_.size()) {
      if (page_[at_] == '<') {
        tag();
      } else {
        text();
      }
    }
    // Names the innermost element only; others may still be open around it.
    if (!open_.empty()) {
      problem("unclosed <" + open_.back() + ">");
    }
    // Counts opening <html> tags at any depth, so a page without one fails as well as a page with
    // two.
    if (roots_ != 1) {
      problem("not exactly one <html>");
    }
    return reading_;
  }

 private:
  void problem(const std::string& what) {
    reading_.Problems.push_back(what + " at offset " + std::to_string(at_));
  }

  void checkBytes() {
    for (std::size_t i = 0; i < page_.size();) {
      const auto c = static_cast<unsigned char>(page_[i]);
      if ((c < 0x20 && c != '\n') || c == 0x7f) {
        problem("control byte " + std::to_string(c));
      }
      // The lead byte gives the length of the sequence: 0xE2, which starts the box-drawing
      // characters, gives 3. Bytes 0x80 to 0xC1 give 0, since they are continuation bytes or could
      // only start an overlong form. Leads above 0xF4 are refused below because they lie beyond
      // the last Unicode code point.
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (length == 0 || c > 0xF4 || i + length > page_.size()) {
        problem("malformed UTF-8");
        // Going on by one byte keeps the loop moving and lets it check the rest of the page.
        length = 1;
      }
      // Each byte after the lead must have the form 10xxxxxx, which the mask 0xC0 tests.
      for (std::size_t k = 1; k < length && i + k < page_.size(); ++k) {
        if ((static_cast<unsigned char>(page_[i + k]) & 0xC0) != 0x80) {
          problem("malformed UTF-8");
        }
      }
      i += length;
    }
  }

  // A reference after "&", appended decoded to `out`.
  void reference(std::string& out) {
    // The apostrophe's numeric reference is looked up like a name, "#39"; other numeric references
    // count as unknown.
    static const std::map<std::string, std::string> kNamed = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
    const std::size_t end = page_.find(';', at_);
    // at_ stands on the "&", so the distance to the ";" is the name's length plus one: 5 for
    // "&quot;". A semicolon further off than 8 belongs to later text, and the "&" counts as bare.
    // Only the "&" is then skipped, and nothing is added to `out`.
    if (end == std::string::npos || end - at_ > 8) {
      problem("bare &");
      ++at_;
      return;
    }
    const std::string name = page_.substr(at_ + 1, end - at_ - 1);
    const auto known = kNamed.find(name);
    if (known == kNamed.end()) {
      problem("unknown reference &" + name + ";");
    } else {
      out += known->second;
    }
    at_ = end + 1;
  }

  // Returns the text up to `stop` or `limit` with its references decoded, and leaves at_ on the
  // character that ended it. For page text `stop` is "<", so only a stray ">" can be reported; in
  // an attribute value, which ends at the quote, both brackets can.
  std::string decodedUntil(char stop, std::size_t limit) {
    std::string out;
    while (at_ < limit && page_[at_] != stop) {
      if (page_[at_] == '&') {
        reference(out);
      } else {
        if (page_[at_] == '>' || page_[at_] == '<') {
          problem("raw angle bracket in text");
        }
        out += page_[at_++];
      }
    }
    return out;
  }

  // Sends a stretch of text to the part of the reading it belongs to, judged by the elements open
  // around it.
  void text() {
    const std::string decoded = decodedUntil('<', page_.size());
    const std::string current = open_.empty() ? "" : open_.back();
    if (current == "title") {
      reading_.Title += decoded;
    } else if (inside("pre")) {
      // The screen collects all text within <pre>, inside a span or not, since the line ends stand
      // between the spans and the notice for a missing list has no span at all.
      reading_.Screen += decoded;
      if (current == "span") {
        // The page does not nest spans, so the last one pushed is the one that is open.
        reading_.Spans.back().Text += decoded;
      }
    } else if (inside("p")) {
      // Looks for any open <p>, not just the innermost element, so the text inside <time> joins
      // the "Updated " before it.
      reading_.UpdatedText += decoded;
    } else if (decoded.find_first_not_of('\n') != std::string::npos) {
      // Line ends between elements are let through; they only lay out the source.
      problem("text outside the title, the screen and the updated line");
    }
  }

  bool inside(const std::string& element) const {
    for (const std::string& open : open_) {
      if (open == element) {
        return true;
      }
    }
    return false;
  }

  // Reads one tag from its "<" to its ">" and keeps the stack of open elements in step. After a
  // problem that stops it early, at_ stays at the place reached and read() goes on from there.
  void tag() {
    static const std::set<std::string> kAllowed = {"html", "head", "meta", "title", "style",
                                                   "body", "pre",  "span", "p",     "time"};
    ++at_;
    const bool closing = at_ < page_.size() && page_[at_] == '/';
    if (closing) {
      ++at_;
    }
    std::string name;
    // Names are lower-case letters only. Anything else ends the name, so a comment or an
    // upper-case tag gives an empty name and "h1" gives "h", and none of these is in the allowed
    // set.
    while (at_ < page_.size() && page_[at_] >= 'a' && page_[at_] <= 'z') {
      name += page_[at_++];
    }
    if (kAllowed.count(name) == 0) {
      problem("element <" + name + "> not allowed");
    }
    std::map<std::string, std::string> attributes;
    while (at_ < page_.size() && page_[at_] == ' ') {
      ++at_;
      std::string attribute;
      while (at_ < page_.size() && ((page_[at_] >= 'a' && page_[at_] <= 'z') || page_[at_] == '-')) {
        attribute += page_[at_++];
      }
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // "onclick" is caught, "content" is not.
      if (attribute.rfind("on", 0) == 0) {
        problem("event handler attribute");
      }
      if (page_.compare(at_, 2, "=\"") != 0) {
        problem("attribute without a quoted value");
        return;
      }
      at_ += 2;
      const std::size_t end = page_.find('"', at_);
      attributes[attribute] = decodedUntil('"', end);
      at_ = end + 1;
    }
    if (at_ >= page_.size() || page_[at_] != '>') {
      problem("tag not closed");
      return;
    }
    ++at_;
    if (closing) {
      // A closing tag must name the innermost open element. On a mismatch the stack is left as it
      // is, so one wrong tag can lead to further problems later in the page.
      if (open_.empty() || open_.back() != name) {
        problem("</" + name + "> does not close the open element");
      } else {
        open_.pop_back();
      }
      return;
    }
    // It has no closing tag; if it were pushed, the </head> that follows would not match the top
    // of the stack.
    if (name == "meta") {
      return;  // a void element
    }
    if (name == "html") {
      ++roots_;
    }
    open_.push_back(name);
    if (name == "span") {
      // A span without a class gets an empty one here, which then fails the comparison in the
      // colour tests.
      reading_.Spans.push_back({attributes["class"], ""});
    }
    if (name == "time") {
      reading_.UpdatedAt = attributes["datetime"];
    }
    if (name == "style") {
      // Raw text up to its end tag; it must not end the style early.
      const std::size_t end = page_.find("</style>", at_);
      if (end == std::string::npos || page_.substr(at_, end - at_).find('<') != std::string::npos) {
        problem("style sheet not closed cleanly");
        return;
      }
      // Stops on the end tag, not after it, so that the main loop hands it to tag(), which pops
      // "style". The rules themselves are skipped, as text() would report them as text outside the
      // screen.
      at_ = end;
    }
  }

  const std::string& page_;
  // Offset of the next character to read; problem() reports it too.
  std::size_t at_ = 0;
  // The elements open at at_, outermost first.
  std::vector<std::string> open_;
  int roots_ = 0;
  PageReading reading_;
};

// The failures are not fatal: the caller still gets the reading, and its own expectations run and
// show more of what went wrong.
PageReading readPage(const std::string& page) {
  PageReading reading = PageReader(page).read();
  for (const std::string& problem : reading.Problems) {
    ADD_FAILURE() << problem;
  }
  return reading;
}

// The glyphs a VGA screen shows for the control bytes the test callers use.
std::string screenGlyphs(const std::string& cp437_text) {
  std::string out;
  for (const char c : cp437_text) {
    // The three glyphs are spelled out here and not taken from the renderer's table, so a wrong
    // entry there shows up as a difference.
    switch (c) {
      case '\x01': out += "\xe2\x98\xba"; break;  // U+263A
      case '\x07': out += "\xe2\x80\xa2"; break;  // U+2022
      case '\x1b': out += "\xe2\x86\x90"; break;  // U+2190
      default: out += codePage437ToUtf8(std::string(1, c));
    }
  }
  return out;
}

// Expects UTF-8, so it goes after screenGlyphs(). The five characters are ASCII, and the bytes of
// longer UTF-8 sequences are all 0x80 or above, so no glyph is broken up.
std::string escaped(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// The screen as the door's plain list shows it: from the title line to the
// credit line.
std::string plainScreen(const std::string& plain_list) {
  // Goes back from the words in the title line to the line end before them; the 2 steps over that
  // CR LF, to the start of the title line.
  const std::size_t start = plain_list.rfind("\r\n", plain_list.find("These are the last")) + 2;
  // Stops before the line end of the credit line, as the page writes none after its last line.
  const std::size_t end = plain_list.find("\r\n", plain_list.find("MIRVANDO"));
  std::string screen;
  for (std::size_t i = start; i < end; ++i) {
    if (plain_list.compare(i, 2, "\r\n") == 0) {
      screen += '\n';
      // Together with the loop's own step this skips both characters of the CR LF, which becomes
      // the single line end the page uses.
      ++i;
    } else {
      screen += plain_list[i];
    }
  }
  return screen;
}

// Returns the first match in page order. The pointer leads into `reading`, so it is valid only as
// long as that is. With no match the test is marked as failed and null comes back, which callers
// must check before they use it.
const PageReading::Span* spanStartingWith(const PageReading& reading, const std::string& text) {
  for (const PageReading::Span& span : reading.Spans) {
    if (span.Text.compare(0, text.size(), text) == 0) {
      return &span;
    }
  }
  ADD_FAILURE() << "no span starting with " << text;
  return nullptr;
}

TEST(ListHtml, PageIsWellFormedAndShowsTheScreenOfThePlainList) {
  const auto lists = listsAfterCalls(hostileCallers());
  const std::string page = renderListHtml(readListSnapshot(lists.Colour));
  const PageReading reading = readPage(page);
  // The page comes from the colour list and the expected text from the plain one, so this also
  // checks that both lists show the same characters in the same places.
  EXPECT_EQ(screenGlyphs(plainScreen(lists.Plain)), reading.Screen);
  EXPECT_EQ("Last callers - Cave of Elk", reading.Title);
}

// Looks for each text twice: escaped in the raw page, and decoded in the screen. Exactly one match
// is expected, so no sample name or place may occur within another text of the page.
TEST(ListHtml, HoldsEveryRowsTextOnceEscaped) {
  const std::vector<SampleCaller> callers = hostileCallers();
  const std::string page = renderListHtml(readListSnapshot(listsAfterCalls(callers).Colour));
  const PageReading reading = readPage(page);
  for (const SampleCaller& caller : callers) {
    for (const std::string& text : {caller.Name, caller.From}) {
      SCOPED_TRACE(::testing::PrintToString(text));
      EXPECT_EQ(1u, occurrences(page, escaped(screenGlyphs(text))));
      EXPECT_EQ(1u, occurrences(reading.Screen, screenGlyphs(text)));
    }
  }
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_EQ(std::string::npos, page.find('\x1b'));
}

TEST(ListHtml, RowsFrameAndHeadingInTheirColours) {
  // Nine callers go once round the seven colours and flip the intensity.
  std::vector<SampleCaller> callers;
  for (int i = 1; i <= 9; ++i) {
    callers.push_back({"Caller number " + std::to_string(i), "Leeds", 1, i, 10, 0, "2400", "1"});
  }
  const ListSnapshot snapshot = readListSnapshot(listsAfterCalls(callers).Colour);
  const PageReading reading = readPage(renderListHtml(snapshot));
  ASSERT_EQ(9u, snapshot.Rows.size());
  for (const RowSnapshot& row : snapshot.Rows) {
    SCOPED_TRACE(row.Name);
    // The same sum as in the renderer: colour 33 with intensity 1 is 3 + 8, class "c11". Rows have
    // background 40, index 0, for which no "b" class is written, so the class can be compared
    // whole.
    const int vga = row.Colour - 30 + 8 * row.Intensity;
    // The frame's left edge is a span of its own, so the row's span begins with the name. Nine
    // callers keep the numbers to one digit; with ten, "Caller number 1" would also be the start
    // of another name.
    const PageReading::Span* span = spanStartingWith(reading, row.Name);
    ASSERT_NE(nullptr, span);
    EXPECT_EQ("c" + std::to_string(vga), span->Class);
  }
  EXPECT_EQ(0, snapshot.Rows[0].Intensity);  // the flip was reached
  const PageReading::Span* heading = spanStartingWith(reading, "CallerName");
  ASSERT_NE(nullptr, heading);
  // Foreground 30 gives c0 and background 47 gives b7: black on light grey.
  EXPECT_EQ("c0 b7", heading->Class);
  for (const char* frame : {"\xe2\x95\x94", "\xe2\x95\x9f", "\xe2\x95\x9a"}) {  // ╔ ╟ ╚
    const PageReading::Span* border = spanStartingWith(reading, frame);
    ASSERT_NE(nullptr, border);
    EXPECT_EQ("c6", border->Class);
  }
}

// Title and credit line must share a class, as both are drawn in the snapshot's title colour. The
// expected classes cover both intensities: c15 is 7 + 8 and c8 is 0 + 8, while c3 and c7 are plain
// colours.
TEST(ListHtml, TitleAndCreditInTheTitleLettersColour) {
  struct Case {
    const char* letter;
    const char* expected;
  };
  const Case kCases[] = {{"a", "c15"}, {"c", "c8"}, {"i", "c3"}, {"n", "c7"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.letter);
    SampleSetup setup;
    setup.TitleLetter = c.letter;
    const PageReading reading =
        readPage(renderListHtml(readListSnapshot(listsAfterCalls({{"Ada", "York"}}, setup).Colour)));
    const PageReading::Span* title = spanStartingWith(reading, " /");
    const PageReading::Span* credit = spanStartingWith(reading, " \\ MIRVANDO");
    ASSERT_NE(nullptr, title);
    ASSERT_NE(nullptr, credit);
    EXPECT_EQ(c.expected, title->Class);
    EXPECT_EQ(c.expected, credit->Class);
  }
}

// The page's style sheet: for each selector, its declarations.
using StyleSheet = std::map<std::string, std::map<std::string, std::string>>;

// Strips blanks only; readStyleSheet() turns line ends into blanks beforehand. Text that is all
// blanks gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Splits at each `separator` that stands outside parentheses.
std::vector<std::string> splitOutsideParentheses(const std::string& text, char separator) {
  // Starts with one empty part, so text without a separator comes back whole and a separator at
  // the end leaves an empty last part. Split at commas, "min(16px, 1.8vw)" stays in one piece,
  // because its comma stands at depth 1.
  std::vector<std::string> parts(1);
  int depth = 0;
  for (const char c : text) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (c == separator && depth == 0) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Reads plain rules only, with no nesting and no at-rules. A rule with several selectors is
// entered under each: "pre, p { margin: 1em; }" sets the margin of both. A later declaration of
// the same property replaces the earlier one.
StyleSheet readStyleSheet(const std::string& page) {
  const std::size_t start = page.find("<style>");
  const std::size_t end = page.find("</style>");
  EXPECT_NE(std::string::npos, start);
  EXPECT_NE(std::string::npos, end);
  // The 7 is the length of "<style>".
  std::string css = page.substr(start + 7, end - start - 7);
  for (char& c : css) {
    c = c == '\n' ? ' ' : c;
  }
  StyleSheet sheet;
  for (std::size_t at = 0; css.find('{', at) != std::string::npos;) {
    const std::size_t open = css.find('{', at);
    const std::size_t close = css.find('}', open);
    const std::string selectors = css.substr(at, open - at);
    const std::string body = css.substr(open + 1, close - open - 1);
    for (const std::string& selector : splitOutsideParentheses(selectors, ',')) {
      for (const std::string& declaration : splitOutsideParentheses(body, ';')) {
        const std::size_t colon = declaration.find(':');
        // The piece after a rule's last semicolon is blank and has no colon, so it is passed over.
        if (colon != std::string::npos) {
          sheet[trimmed(selector)][trimmed(declaration.substr(0, colon))] =
              trimmed(declaration.substr(colon + 1));
        }
      }
    }
    at = close + 1;
  }
  return sheet;
}

struct Rgb {
  double Channel[3];  // red, green, blue, 0 to 1
};

// Takes the form "#rrggbb" only: "#aa5500" gives 170/255, 85/255 and 0. Anything else fails the
// test and returns black; the size is checked in the loop too, so that a short string is never cut
// up. A property missing from the sheet arrives here as an empty string.
Rgb colourOf(const std::string& css_colour) {
  Rgb rgb{};
  EXPECT_EQ(7u, css_colour.size()) << css_colour;
  EXPECT_EQ('#', css_colour.empty() ? ' ' : css_colour[0]) << css_colour;
  for (int i = 0; i < 3 && css_colour.size() == 7; ++i) {
    rgb.Channel[i] = std::stoi(css_colour.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
  }
  return rgb;
}

// Relative luminance, as WCAG reckons it.
double luminance(const Rgb& rgb) {
  // The weights add up to 1, so black has luminance 0 and white 1.
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double c = rgb.Channel[i];
    sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The order of the two colours does not matter. The result runs from 1 for equal luminance to 21
// for white on black, (1 + 0.05) / (0 + 0.05).
double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether `rgb` is the VGA colour `index` (0 to 7) in hue: in SGR order the
// bits 1, 2 and 4 are red, green and blue, so the channels the index sets
// each outweigh those it leaves out, and black and grey have all three alike.
bool hasVgaHue(const Rgb& rgb, int index) {
  // Both start outside the channel range of 0 to 1, so the first channel of either kind replaces
  // them. For index 3, "#aa5500" has red and green set, the lesser at 0.33, against blue at 0, and
  // passes.
  double least_set = 2;
  double most_unset = -1;
  for (int i = 0; i < 3; ++i) {
    if ((index >> i) & 1) {
      least_set = std::min(least_set, rgb.Channel[i]);
    } else {
      most_unset = std::max(most_unset, rgb.Channel[i]);
    }
  }
  // With no bit set, or all of them, one side keeps its starting value and the comparison below
  // would hold for any colour, so equal channels are tested instead.
  if (index == 0 || index == 7) {
    return rgb.Channel[0] == rgb.Channel[1] && rgb.Channel[1] == rgb.Channel[2];
  }
  return least_set > most_unset;
}

// Text colours: the sixteen VGA colours in their order, each readable on the
// black screen (black text stands only on the heading's grey) and each dark
// one darker than its bright form. Backgrounds: the eight VGA colours, the
// heading's black on grey readable.
TEST(ListHtml, PaletteIsTheVgaPaletteReadableOnBlack) {
  const std::string page = renderListHtml(readListSnapshot(listsAfterCalls({{"A", "B"}}).Colour));
  // Not const, because operator[] is used to look things up; a missing rule or property then gives
  // an empty string and not an exception.
  StyleSheet sheet = readStyleSheet(page);
  const Rgb black = colourOf("#000000");
  EXPECT_EQ("#000000", sheet["pre"]["background"]);
  EXPECT_EQ("#000000", sheet["body"]["background"]);
  std::vector<Rgb> text;
  for (int i = 0; i < 16; ++i) {
    text.push_back(colourOf(sheet[".c" + std::to_string(i)]["color"]));
  }
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("text colour " + std::to_string(i));
    EXPECT_TRUE(hasVgaHue(text[i], i % 8));
    if (i != 0) {
      // Against black this asks for a luminance of at least 0.125, since (0.125 + 0.05) / 0.05 is
      // 3.5. Index 0 is left out: black on black is 1 to 1.
      EXPECT_GE(contrast(text[i], black), 3.5);
    }
    if (i < 8) {
      // The bright form of a colour stands eight places after it.
      EXPECT_LT(luminance(text[i]), luminance(text[i + 8]));
    }
  }
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("background " + std::to_string(i));
    EXPECT_TRUE(hasVgaHue(colourOf(sheet[".b" + std::to_string(i)]["background"]), i));
  }
  EXPECT_EQ(luminance(black), luminance(colourOf(sheet[".b0"]["background"])));
  EXPECT_GE(contrast(text[0], colourOf(sheet[".b7"]["background"])), 3.5);
  EXPECT_NE(std::string::npos, sheet["pre"]["font-family"].find("monospace"));
}

// A CSS length in pixels, for a window `window_px` wide: px, vw, em (of
// `em_px`), %, a bare number (times `em_px`, as a line height takes it),
// and min(), max() and clamp() of those.
double cssPixels(const std::string& text, double window_px, double em_px) {
  // Calls itself for the arguments of a function, so these may be nested. For the page's
  // "min(16px, 1.8vw)" a window of 1000 px gives the lesser of 16 and 18, and one of 800 px the
  // lesser of 16 and 14.4.
  const std::string value = trimmed(text);
  for (const char* function : {"min(", "max(", "clamp("}) {
    const std::string name = function;
    if (value.compare(0, name.size(), name) == 0 && value.back() == ')') {
      std::vector<double> arguments;
      for (const std::string& argument :
           splitOutsideParentheses(value.substr(name.size(), value.size() - name.size() - 1), ',')) {
        arguments.push_back(cssPixels(argument, window_px, em_px));
      }
      if (name == "clamp(" && arguments.size() == 3) {
        // The lower bound is applied last, so it wins if the bounds cross, as in CSS.
        return std::max(arguments[0], std::min(arguments[1], arguments[2]));
      }
      return name == "min(" ? *std::min_element(arguments.begin(), arguments.end())
                            : *std::max_element(arguments.begin(), arguments.end());
    }
  }
  std::size_t used = 0;
  double number = 0;
  try {
    // `used` receives the number of characters that made up the number, and the rest is the unit:
    // "1.8vw" gives 1.8 and "vw". In "1em" the "e" is not taken for an exponent, as no digits
    // follow it.
    number = std::stod(value, &used);
  } catch (const std::exception&) {
    ADD_FAILURE() << "not a length: " << value;
    // The failure is already recorded; comparisons with NaN are false, so a bad length cannot pass
    // a later size check either.
    return std::nan("");
  }
  const std::string unit = value.substr(used);
  if (unit == "px") {
    return number;
  }
  if (unit == "vw") {
    return number * window_px / 100;
  }
  if (unit == "em" || unit.empty()) {
    return number * em_px;
  }
  if (unit == "%") {
    return number * em_px / 100;
  }
  ADD_FAILURE() << "unit not understood: " << value;
  return std::nan("");
}

// A solid frame: the line height is the font size, so that one line's
// box-drawing characters meet the next line's. The 80 columns and the
// screen's margins fit the window, at 1000 px and narrower, in any of the
// listed monospace fonts (none is wider than 0.61 em a column), and the
// text stays readable at 1000 px.
TEST(ListHtml, FrameIsSolidAndTheScreenFitsTheWindow) {
  const std::string page = renderListHtml(readListSnapshot(listsAfterCalls({{"A", "B"}}).Colour));
  StyleSheet sheet = readStyleSheet(page);
  const double kBrowserFontPx = 16;
  const double kColumnEm = 0.61;
  // The width reckoned below has no share for the body, so its margin must be zero.
  EXPECT_EQ("0", sheet["body"]["margin"]);
  const std::vector<std::string> margins = splitOutsideParentheses(sheet["pre"]["margin"], ' ');
  ASSERT_EQ(1u, margins.size()) << "one margin all round";
  for (const double window : {1000.0, 800.0, 600.0}) {
    SCOPED_TRACE(window);
    // An em in a font size refers to the parent's font, here the browser's default. In the line
    // height and the margin it refers to the element's own font, so those two are given `font`.
    const double font = cssPixels(sheet["pre"]["font-size"], window, kBrowserFontPx);
    EXPECT_NEAR(font, cssPixels(sheet["pre"]["line-height"], window, font), 1e-9);
    // At 1000 px the font is 16 px and the sum 780.8 + 32 = 812.8. At 600 px the font is 10.8 px
    // and the sum 527.04 + 21.6 = 548.64.
    EXPECT_LE(80 * kColumnEm * font + 2 * cssPixels(margins[0], window, font), window);
    if (window == 1000.0) {
      EXPECT_GE(font, 14);
    }
  }
}

TEST(ListHtml, SaysWhenTheListWasUpdated) {
  ListSnapshot snapshot = readListSnapshot(listsAfterCalls({{"A", "B"}}).Colour);
  const PageReading without = readPage(renderListHtml(snapshot));
  EXPECT_EQ("", without.UpdatedText);
  // The last value is the offset from UTC in minutes: 60 appears as +01:00 in both texts.
  snapshot.Updated = LocalMoment{2026, 12, 24, 21, 5, 0, 60};
  const PageReading reading = readPage(renderListHtml(snapshot));
  EXPECT_EQ("2026-12-24T21:05:00+01:00", reading.UpdatedAt);
  EXPECT_EQ("Updated 2026-12-24 21:05 (UTC+01:00)", reading.UpdatedText);
  // The update time stands below the screen and must not change anything in it.
  EXPECT_EQ(without.Screen, reading.Screen);
}

TEST(ListHtml, HostileBbsNameStaysText) {
  SampleSetup setup;
  setup.BbsName = "<script>alert('x')</script> & \"Co\"";
  const std::string page =
      renderListHtml(readListSnapshot(listsAfterCalls({{"Ada", "York"}}, setup).Colour));
  const PageReading reading = readPage(page);
  // The parser decodes the title, so the name has to come back exactly as it was set. A tag let
  // through would also be reported by readPage(), as <script> is not an allowed element.
  EXPECT_EQ("Last callers - " + setup.BbsName, reading.Title);
  EXPECT_EQ(std::string::npos, page.find("<script"));
  EXPECT_EQ(1u, occurrences(reading.Screen, setup.BbsName));
}

TEST(ListHtml, NoListSaysSo) {
  // A default snapshot has no list and no BBS name, so the title must also come without its " - "
  // part.
  const PageReading reading = readPage(renderListHtml(ListSnapshot{}));
  EXPECT_EQ("No caller has been listed yet.", reading.Screen);
  EXPECT_EQ("Last callers", reading.Title);
}

TEST(HtmlText, TranslatesAndEscapes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Covers the markup characters, box-drawing characters from the upper half of the code page, and
  // control bytes. The third text is built with its length, as it begins with a zero byte that
  // would otherwise end it at once.
  const Case kCases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
      {std::string("\x00\x1b\x7f", 3), " \xe2\x86\x90\xe2\x8c\x82"},
      {"\x14\x15", "\xc2\xb6\xc2\xa7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(c.expected, htmlText(c.text));
  }
}

}  // namespace
}  // namespace mirvando
