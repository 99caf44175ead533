#ifndef MIRVANDO_PLATFORM_CODE_PAGE_437_H_
#define MIRVANDO_PLATFORM_CODE_PAGE_437_H_

// The door builds its screens in code page 437 (box drawing, shading,
// accented letters). A sysop whose terminal speaks UTF-8 needs those bytes
// shown as their glyphs; this is the translation used for the local mirror.

#include <string>
#include <string_view>

namespace mirvando {

/// The UTF-8 text showing `bytes` as code page 437 glyphs. Bytes below 128
/// pass unchanged, controls and escape sequences included, so ANSI colour
/// sequences reach the terminal as built; each byte 128 to 255 becomes the
/// UTF-8 encoding of its glyph (0xFF, a non-breaking space, becomes U+00A0).
std::string codePage437ToUtf8(std::string_view bytes);

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_CODE_PAGE_437_H_
