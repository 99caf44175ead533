#include "screen/colour_codes.h"

#include <array>
#include <cctype>

namespace mirvando {

namespace {

// Select Graphic Rendition texts of the colour letters "A" to "M", in order.
constexpr std::array<const char*, 13> kLetterSequences = {
    "[1;37;40m",  // A bright white
    "[1;33;40m",  // B bright yellow
    "[1;30;40m",  // C dark grey
    "[1;32;40m",  // D bright green
    "[1;36;40m",  // E bright cyan
    "[1;34;40m",  // F bright blue
    "[1;35;40m",  // G bright magenta
    "[1;31;40m",  // H bright red
    "[0;33;40m",  // I brown
    "[0;32;40m",  // J green
    "[0;36;40m",  // K cyan
    "[0;34;40m",  // L blue
    "[0;31;40m",  // M red
};

std::string escape(std::string_view text) {
  std::string sequence(1, cp437::kEsc);
  sequence += text;
  return sequence;
}

}  // namespace

std::string colourForLetter(std::string_view letter) {
  // Only a single letter names a colour; month names and the empty text do not.
  if (letter.size() != 1) {
    return {};
  }
  const int upper = std::toupper(static_cast<unsigned char>(letter[0]));
  if (upper < 'A' || upper > 'M') {
    return {};
  }
  return escape(kLetterSequences[static_cast<std::size_t>(upper - 'A')]);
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
