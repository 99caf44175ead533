#ifndef MIRVANDO_TEXT_CODE_PAGE_437_H_
#define MIRVANDO_TEXT_CODE_PAGE_437_H_

// The door builds its screens in code page 437 (box drawing, shading,
// accented letters). A sysop or caller whose terminal speaks UTF-8 needs those
// bytes shown as their glyphs; this is the one table for the local mirror,
// for such a caller and for a board that writes its users' names in UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace mirvando {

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

/// The UTF-8 text showing `bytes` as code page 437 glyphs. Bytes below 128
/// pass unchanged, controls and escape sequences included, so ANSI colour
/// sequences reach the terminal as built; each byte 128 to 255 becomes the
/// UTF-8 encoding of its glyph (0xFF, a non-breaking space, becomes U+00A0).
std::string codePage437ToUtf8(std::string_view bytes);

/// The same, appended to `out` (no text of its own in between).
void appendCodePage437AsUtf8(std::string& out, std::string_view bytes);

/// Appends the UTF-8 encoding of one code point below U+10000 (every glyph
/// of code page 437 and of the VGA font lies there): one to three bytes.
void appendUtf8(std::string& out, char16_t code_point);

/// `bytes` for a terminal that reads US-ASCII only, appended to `out`: bytes
/// below 128 pass unchanged; the frame and line characters become '+' (corners
/// and junctions), '-' and '=' (single and double horizontals) and '|' (the
/// verticals); every other byte above 127 becomes '?'.
void appendCodePage437AsAscii(std::string& out, std::string_view bytes);

/// The code page 437 byte whose glyph is `code_point` (below 128 the byte
/// itself), if there is one.
std::optional<char> codePage437ByteFor(char32_t code_point);

/// A text a board wrote in UTF-8, in code page 437: when `text` is valid UTF-8
/// and holds at least one character of several bytes, each character becomes
/// its code page 437 byte, or '?' when it has none. Otherwise nothing (the
/// text is plain ASCII, or bytes of some other code page, kept as they are).
std::optional<std::string> utf8AsCodePage437(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_CODE_PAGE_437_H_
