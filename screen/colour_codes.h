#ifndef MIRVANDO_SCREEN_COLOUR_CODES_H_
#define MIRVANDO_SCREEN_COLOUR_CODES_H_

#include <string>
#include <string_view>

#include "text/code_page_437.h"

namespace mirvando {

/// Which of the two list files a pass writes (and may show).
enum class ListPass { Colour, Plain };

/// The control texts of one pass; every colour field is empty in the plain pass.
struct ScreenCodes {
  std::string LetterColour;
  std::string ClearScreen;
  std::string SaveCursor;
  std::string RestoreCursor;
  std::string HeadingColour;
  std::string HeadingEnd;
  std::string FrameColour;
  std::string Reset;
  std::string RowColour;
};

/// ESC plus the sequence of a colour letter "A" to "M" (either case), else "".
std::string colourForLetter(std::string_view letter);

/// The name of that colour ("bright white" for "A"), or "" for no colour.
std::string_view colourNameForLetter(std::string_view letter);

/// The control texts of a pass, with the newest row's intensity and colour.
ScreenCodes buildScreenCodes(ListPass pass, std::string_view title_letter, int row_intensity,
                             int row_colour);

}  // namespace mirvando

#endif  // MIRVANDO_SCREEN_COLOUR_CODES_H_
