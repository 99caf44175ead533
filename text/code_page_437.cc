#include "text/code_page_437.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace mirvando {
namespace {

// Unicode code points of the bytes 0x80 to 0xFF, sixteen to a row.
constexpr char16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The UTF-8 form of a code point below U+10000: one to three bytes.
struct Utf8Form {
  char Bytes[3];
  unsigned char Length;
};

constexpr Utf8Form utf8FormOf(char16_t point) {
  if (point < 0x80) {
    return {{static_cast<char>(point), 0, 0}, 1};
  }
  if (point < 0x800) {
    return {{static_cast<char>(0xC0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3F)), 0},
            2};
  }
  return {{static_cast<char>(0xE0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
           static_cast<char>(0x80 | (point & 0x3F))},
          3};
}

}  // namespace

void appendUtf8(std::string& out, char16_t code_point) {
  const Utf8Form form = utf8FormOf(code_point);
  out.append(form.Bytes, form.Length);
}

namespace {

// The box-drawing block is U+2500 to U+257F: its four straight lines keep
// their look, every corner and junction is a '+'.
char asciiFormOf(std::uint16_t code_point) {
  switch (code_point) {
    case 0x2500: return '-';
    case 0x2550: return '=';
    case 0x2502:
    case 0x2551: return '|';
    default: return code_point >= 0x2500 && code_point <= 0x257F ? '+' : '?';
  }
}

struct Utf8Character {
  char32_t CodePoint;
  std::size_t Length;
};

// The well-formed UTF-8 character at `at`: no overlong form, no surrogate,
// nothing above U+10FFFF.
std::optional<Utf8Character> utf8CharacterAt(std::string_view text, std::size_t at) {
  // `at` must lie inside `text`; the caller's loop condition ensures it.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    return Utf8Character{lead, 1};
  }
  std::size_t length;
  char32_t code_point;
  // The smallest code point that needs this length. A smaller result is an overlong form: C0 80
  // decodes to 0, below 0x80.
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u, least = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a character.
    return std::nullopt;
  }
  // Checked before the loop, which would otherwise read past the end of a text cut off inside a
  // character.
  if (at + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  if (code_point < least || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Character{code_point, length};
}

}  // namespace

namespace {

// The UTF-8 form of each byte of the upper half: two or three bytes, as every
// code point of kUpperHalf is at least U+0080 and below U+10000.
constexpr std::array<Utf8Form, 128> kUpperHalfUtf8 = [] {
  std::array<Utf8Form, 128> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    forms[i] = utf8FormOf(kUpperHalf[i]);
  }
  return forms;
}();

// Where the first byte with its top bit set stands among the eight bytes
// of `word`, `high` being their top bits.
std::size_t firstHighByte(std::uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

// Writes the UTF-8 form of `bytes` at `start`, which has room for three bytes
// each, eight bytes at a time: a word is stored as it stands, and where it
// holds a byte of the upper half the output goes on from that byte with its
// UTF-8 form. Gives the length written.
std::size_t writeUtf8Form(char* const start, std::string_view bytes) {
  char* to = start;
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  const auto writeUpper = [&to](unsigned char byte) {
    const Utf8Form& form = kUpperHalfUtf8[byte - 0x80];
    std::memcpy(to, form.Bytes, sizeof form.Bytes);
    to += form.Length;
  };
  std::uint64_t word = 0;
  while (end - from >= static_cast<std::ptrdiff_t>(sizeof word)) {
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
    const std::uint64_t high = word & 0x8080808080808080ULL;
    if (high == 0) {
      to += sizeof word;
      from += sizeof word;
      continue;
    }
    const std::size_t ascii = firstHighByte(high);
    to += ascii;
    from += ascii;
    writeUpper(static_cast<unsigned char>(*from++));
  }
  for (; from < end; ++from) {
    const auto byte = static_cast<unsigned char>(*from);
    if (byte < 0x80) {
      *to++ = static_cast<char>(byte);
    } else {
      writeUpper(byte);
    }
  }
  return static_cast<std::size_t>(to - start);
}

}  // namespace

// A piece at a time into room on the stack, each piece appended at once: no
// test of room for each byte, and no room filled before it is written.
void appendCodePage437AsUtf8(std::string& out, std::string_view bytes) {
  constexpr std::size_t kPiece = 1024;
  char room[3 * kPiece];
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    out.append(room, writeUtf8Form(room, bytes.substr(at, kPiece)));
  }
}

void appendCodePage437AsAscii(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // One byte in gives one byte out, so a frame line keeps its columns.
    out.push_back(byte < 0x80 ? c : asciiFormOf(kUpperHalf[byte - 0x80]));
  }
}

std::optional<char> codePage437ByteFor(char32_t code_point) {
  if (code_point < 0x80) {
    return static_cast<char>(code_point);
  }
  for (std::size_t i = 0; i < 128; ++i) {
    // The table's entries are distinct, so the first match is the only one: U+2554 is found at
    // index 0x49 and gives 0xC9.
    if (kUpperHalf[i] == code_point) {
      return static_cast<char>(0x80 + i);
    }
  }
  return std::nullopt;
}

std::optional<std::string> utf8AsCodePage437(std::string_view text) {
  std::string out;
  bool several_bytes = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<Utf8Character> character = utf8CharacterAt(text, i);
    if (!character) {
      // One malformed byte rejects the whole text, and the part already converted is dropped.
      return std::nullopt;
    }
    several_bytes = several_bytes || character->Length > 1;
    out.push_back(codePage437ByteFor(character->CodePoint).value_or('?'));
    i += character->Length;
  }
  // Empty text ends here too, as the loop did not run.
  if (!several_bytes) {
    return std::nullopt;
  }
  return out;
}

std::string codePage437ToUtf8(std::string_view bytes) {
  std::string out;
  // Only an estimate: a line glyph takes three bytes, so the string may still grow.
  out.reserve(bytes.size() * 2);
  appendCodePage437AsUtf8(out, bytes);
  return out;
}

}  // namespace mirvando
