#include "screen/colour_codes.h"

#include <array>
#include <cctype>

namespace mirvando {

namespace {

// Select Graphic Rendition texts of the colour letters "A" to "M", in order,
// with the names a sysop knows them by.
struct LetterColour {
  const char* Sequence;
  const char* Name;
};
constexpr std::array<LetterColour, 13> kLetterColours = {{
    {"[1;37;40m", "bright white"},
    {"[1;33;40m", "bright yellow"},
    {"[1;30;40m", "dark grey"},
    {"[1;32;40m", "bright green"},
    {"[1;36;40m", "bright cyan"},
    {"[1;34;40m", "bright blue"},
    {"[1;35;40m", "bright magenta"},
    {"[1;31;40m", "bright red"},
    {"[0;33;40m", "brown"},
    {"[0;32;40m", "green"},
    {"[0;36;40m", "cyan"},
    {"[0;34;40m", "blue"},
    {"[0;31;40m", "red"},
}};

// The entry of a colour letter "A" to "M" (either case), else nullptr. Only a
// single letter names a colour; month names and the empty text do not.
const LetterColour* letterColour(std::string_view letter) {
  if (letter.size() != 1) {
    return nullptr;
  }
  const int upper = std::toupper(static_cast<unsigned char>(letter[0]));
  if (upper < 'A' || upper > 'M') {
    return nullptr;
  }
  return &kLetterColours[static_cast<std::size_t>(upper - 'A')];
}

std::string escape(std::string_view text) {
  std::string sequence(1, cp437::kEsc);
  sequence += text;
  return sequence;
}

}  // namespace

std::string colourForLetter(std::string_view letter) {
  const LetterColour* colour = letterColour(letter);
  return colour != nullptr ? escape(colour->Sequence) : std::string();
}

std::string_view colourNameForLetter(std::string_view letter) {
  const LetterColour* colour = letterColour(letter);
  return colour != nullptr ? std::string_view(colour->Name) : std::string_view();
}

ScreenCodes buildScreenCodes(ListPass pass, std::string_view title_letter, int row_intensity,
                             int row_colour) {
  ScreenCodes codes;
  if (pass == ListPass::Plain) {
    codes.ClearScreen = std::string(1, cp437::kFormFeed);
    return codes;
  }
  codes.LetterColour = colourForLetter(title_letter);
  codes.ClearScreen = escape("[2J");
  codes.SaveCursor = escape("[s");
  codes.RestoreCursor = escape("[u");
  codes.HeadingColour = escape("[30;47m");
  codes.HeadingEnd = escape("[0;40m");
  codes.FrameColour = escape("[0;36m");
  codes.Reset = escape("[0m");
  codes.RowColour =
      escape("[" + std::to_string(row_intensity) + ";" + std::to_string(row_colour) + "m");
  return codes;
}

}  // namespace mirvando
