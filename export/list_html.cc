#include "export/list_html.h"

#include "export/moment_text.h"
#include "text/code_page_437.h"
#include "screen/colour_codes.h"

namespace mirvando {

namespace {

// The frame is 77 columns: two corner pieces around 75 border characters.
constexpr std::size_t kInnerWidth = 75;

constexpr TextAttribute kFrameColour{0, 36, 40};
constexpr TextAttribute kHeadingColour{0, 30, 47};
constexpr TextAttribute kDefaultColour{};

// The VGA text-mode palette in SGR order: black, red, green, brown, blue,
// magenta, cyan, light grey, then the bright forms of the same. Backgrounds
// take it as it is.
constexpr const char* kVgaPalette[16] = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};

// The text colours: the VGA palette, with red, blue, magenta and dark grey
// lightened (hue kept, each still darker than its bright form) so that text
// in them reads on the black screen of a web page, at a contrast of at least
// 3.5 to 1; the VGA's own dark blue on black is 1.5 to 1. Black text stands
// only on the heading's grey.
constexpr const char* kTextPalette[16] = {
    "#000000", "#cc2222", "#00aa00", "#aa5500", "#3355ee", "#bb33bb", "#00aaaa", "#aaaaaa",
    "#707070", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};

// The VGA font's glyphs for the bytes 0 to 31 (byte 0 is blank).
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDeleteGlyph = 0x2302;

int paletteIndex(const TextAttribute& attribute) {
  const int base = attribute.Foreground >= 30 && attribute.Foreground <= 37
                       ? attribute.Foreground - 30
                       : kDefaultColour.Foreground - 30;
  return base + (attribute.Intensity == 1 ? 8 : 0);
}

int backgroundIndex(const TextAttribute& attribute) {
  return attribute.Background >= 40 && attribute.Background <= 47 ? attribute.Background - 40 : 0;
}

// One stretch of a screen line in one colour.
void appendRun(std::string& out, const TextAttribute& attribute, std::string_view cp437_text) {
  out += "<span class=\"c" + std::to_string(paletteIndex(attribute));
  if (backgroundIndex(attribute) != 0) {
    out += " b" + std::to_string(backgroundIndex(attribute));
  }
  out += "\">";
  appendHtmlText(out, cp437_text);
  out += "</span>";
}

std::string border(char left, char middle, char right) {
  std::string line(1, left);
  line += std::string(kInnerWidth, middle);
  line += right;
  return line;
}

std::string framed(char edge) { return std::string(1, edge) + ' '; }

std::string styleSheet() {
  std::string css =
      "html, body { margin: 0; background: #000000; }\n"
      // Line height 1: the box-drawing characters of one line meet those of
      // the next, so the frame is solid. The font shrinks with a narrow
      // window so that the 80 columns always fit (16 px keeps them within
      // some 800 px).
      "pre, p { margin: 1em; color: #aaaaaa; background: #000000;"
      " font-family: \"Px437 IBM VGA 8x16\", \"Perfect DOS VGA 437\", \"DejaVu Sans Mono\","
      " \"Liberation Mono\", Consolas, monospace; font-size: min(16px, 1.8vw);"
      " line-height: 1; }\n";
  for (int i = 0; i < 16; ++i) {
    css += ".c" + std::to_string(i) + " { color: " + kTextPalette[i] + "; }\n";
  }
  for (int i = 0; i < 8; ++i) {
    css += ".b" + std::to_string(i) + " { background: " + kVgaPalette[i] + "; }\n";
  }
  return css;
}

std::string screenLines(const ListSnapshot& snapshot) {
  std::string out;
  appendRun(out, snapshot.TitleColour, snapshot.TitleLine);
  out += '\n';
  appendRun(out, kFrameColour,
            border(cp437::kTopLeft, cp437::kDoubleHorizontal, cp437::kTopRight));
  out += '\n';
  appendRun(out, kFrameColour, framed(cp437::kDoubleVertical));
  appendRun(out, kHeadingColour, snapshot.HeadingText);
  appendRun(out, kDefaultColour, " ");
  appendRun(out, kFrameColour, std::string(1, cp437::kDoubleVertical));
  out += '\n';
  appendRun(out, kFrameColour,
            border(cp437::kSeparatorLeft, cp437::kSingleHorizontal, cp437::kSeparatorRight));
  out += '\n';
  for (const RowSnapshot& row : snapshot.Rows) {
    appendRun(out, kFrameColour, framed(cp437::kDoubleVertical));
    appendRun(out, TextAttribute{row.Intensity, row.Colour, 40}, row.Body + " ");
    appendRun(out, kFrameColour, std::string(1, cp437::kDoubleVertical));
    out += '\n';
  }
  appendRun(out, kFrameColour,
            border(cp437::kBottomLeft, cp437::kDoubleHorizontal, cp437::kBottomRight));
  if (!snapshot.CreditLine.empty()) {
    out += '\n';
    appendRun(out, snapshot.TitleColour, snapshot.CreditLine);
  }
  return out;
}

std::string pageTitle(const ListSnapshot& snapshot) {
  std::string title = "Last callers";
  const std::size_t end = snapshot.BbsName.find_last_not_of(' ');
  const std::size_t start = snapshot.BbsName.find_first_not_of(' ');
  if (end != std::string::npos) {
    title += " - " + htmlText(std::string_view(snapshot.BbsName).substr(start, end + 1 - start));
  }
  return title;
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view cp437_text) {
  for (const char c : cp437_text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    if (byte < 0x20) {
      appendUtf8(out, kControlGlyphs[byte]);
    } else if (byte == 0x7f) {
      appendUtf8(out, kDeleteGlyph);
    } else {
      appendCodePage437AsUtf8(out, std::string_view(&c, 1));
    }
  }
}

std::string htmlText(std::string_view cp437_text) {
  std::string out;
  out.reserve(cp437_text.size() * 2);
  appendHtmlText(out, cp437_text);
  return out;
}

std::string renderListHtml(const ListSnapshot& snapshot) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + pageTitle(snapshot) + "</title>\n";
  page += "<style>\n" + styleSheet() + "</style>\n";
  page += "</head>\n<body>\n";
  // The screen starts right after the tag, which swallows a line end there.
  page += "<pre>";
  if (snapshot.Present) {
    page += screenLines(snapshot);
  } else {
    page += "No caller has been listed yet.";
  }
  page += "</pre>\n";
  if (snapshot.Updated) {
    page += "<p>Updated <time datetime=\"" + isoMomentText(*snapshot.Updated) + "\">" +
            readableMomentText(*snapshot.Updated) + "</time></p>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace mirvando
