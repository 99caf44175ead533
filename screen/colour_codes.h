#ifndef MIRVANDO_SCREEN_COLOUR_CODES_H_
#define MIRVANDO_SCREEN_COLOUR_CODES_H_

#include <string>
#include <string_view>

namespace mirvando {

/// Which of the two list files a pass writes (and may show).
enum class ListPass { Colour, Plain };

/// Frame and control bytes of the list screen (code page 437).
namespace cp437 {
inline constexpr char kEsc = '\x1b';
inline constexpr char kTopLeft = '\xc9';          // 201
inline constexpr char kDoubleHorizontal = '\xcd'; // 205
inline constexpr char kTopRight = '\xbb';         // 187
inline constexpr char kDoubleVertical = '\xba';   // 186
inline constexpr char kSeparatorLeft = '\xc7';    // 199
inline constexpr char kSingleHorizontal = '\xc4'; // 196
inline constexpr char kSeparatorRight = '\xb6';   // 182
inline constexpr char kBottomLeft = '\xc8';       // 200
inline constexpr char kBottomRight = '\xbc';      // 188
inline constexpr char kSingleVertical = '\xb3';   // 179
inline constexpr char kFormFeed = '\x0c';
inline constexpr char kBackspace = '\x08';
inline constexpr char kCancel = '\x18';
inline constexpr char kRecordSeparator = '\x1e';
}  // namespace cp437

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

/// The control texts of a pass, with the newest row's intensity and colour.
ScreenCodes buildScreenCodes(ListPass pass, std::string_view title_letter, int row_intensity,
                             int row_colour);

}  // namespace mirvando

#endif  // MIRVANDO_SCREEN_COLOUR_CODES_H_
