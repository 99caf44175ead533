#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {
namespace {

using Lines = std::vector<std::string>;

// A CR pairs only with an LF right after it. In "one\r\r\ntwo" the first CR ends "one" and the CR
// LF then ends an empty line; in LF CR each byte ends a line.
TEST(TextLines, EachLineEndStyleEndsOneLine) {
  struct Case {
    const char* name;
    std::string_view text;
    Lines expected;
  };
  const Case kCases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"LF CR is two line ends", "one\n\rtwo", {"one", "", "two"}},
      {"CR CR LF is an empty line", "one\r\r\ntwo", {"one", "", "two"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"last line without line end counts", "one\r\ntwo", {"one", "two"}},
      {"empty text has no lines", "", {}},
      {"one line end is one empty line", "\r\n", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, splitTextLines(c.text, 100));
  }
}

TEST(TextLines, EndOfFileByteEndsTheText) {
  EXPECT_EQ((Lines{"one", "tw"}), splitTextLines("one\r\ntw\x1ao\r\nthree\r\n", 100));
  EXPECT_EQ((Lines{"one"}), splitTextLines("one\r\n\x1a\r\n", 100));
  EXPECT_EQ(Lines{}, splitTextLines("\x1a"
                                    "one\r\n",
                                    100));
}

// The limit is tested before a line is read, so 0 gives no lines even though one is waiting.
TEST(TextLines, StopsAtTheLineLimit) {
  EXPECT_EQ((Lines{"1", "2"}), splitTextLines("1\r\n2\r\n3\r\n4", 2));
  EXPECT_EQ(Lines{}, splitTextLines("1\r\n", 0));
}

TEST(TextLines, KeepsOtherBytesAsTheyAre) {
  // The lengths are given because a string built from a bare pointer would stop at the zero byte:
  // 7 bytes of line, 9 with its CR LF.
  EXPECT_EQ((Lines{std::string(" a\tb \0c", 7)}),
            splitTextLines(std::string_view(" a\tb \0c\r\n", 9), 100));
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// A text whose lines hold what others typed: only CR LF and LF end a line,
// and the end-of-file byte counts only where nothing but line ends follow it.
TEST(TextLines, TypedTextKeepsBareCarriageReturnsAndInnerEndOfFileBytes) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> expected;
  };
  // Of "one\r\r\ntwo" only the CR next to the LF goes with the line end, leaving "one\r". Cutting
  // at a trailing byte 26 leaves "one\r\n", which has no further, empty line.
  const Case kCases[] = {
      {"CR LF and LF end lines", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"a bare CR is text", "on\re\r\ntwo\r", {"on\re", "two\r"}},
      {"CR CR LF keeps one CR", "one\r\r\ntwo", {"one\r", "two"}},
      {"inner byte 26 is text", "na\x1ame\r\nnext", {"na\x1ame", "next"}},
      {"byte 26 starting a line is text", "one\r\n\x1a\r\nkept", {"one", "\x1a", "kept"}},
      {"byte 26 starting the text", "\x1aone", {"\x1aone"}},
      {"byte 26 then line ends ends the text", "one\r\n\x1a\r\n\n", {"one"}},
      {"a block of 26s at the end", "one\r\n\x1a\x1a\x1a", {"one"}},
      {"byte 26 ending the last line", "one\r\ntwo\x1a\r\n", {"one", "two"}},
      {"only the trailing 26 ends it", "a\x1a" "b\r\n\x1a", {"a\x1a" "b"}},
      {"byte 26 alone", "\x1a", {}},
      {"empty lines count", "\n\nx", {"", "", "x"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, splitTextLines(c.text, 100, LineEnds::CrLfOrLf,
                                         EndOfFileMark::AtTheEnd));
  }
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// However a text is cut into parts, the lines come out as the whole text
// gives them.
TEST(PartedLines, AnyCutGivesTheLinesOfTheWholeText) {
  const std::string_view texts[] = {
      "one\r\ntwo\r\nthree\r\n",
      "one\ntwo\rthree\r\n\r\nfour",
      "a\r\r\nb\n\rc\r",
      "\r\r\n\n\r\n\r",
      "a long first line, a short one\r\nb\r\nand the last, longer than the parts\n",
      "cut by the end\x1a of the file\r\nnever seen\r\n",
      "\r\n",
      "",
      "no line end at all",
  };
  for (std::string_view text : texts) {
    const std::vector<std::string> whole =
        splitTextLines(text, 1000, LineEnds::CrLfLfOrCr, EndOfFileMark::EndsText);
    for (std::size_t part_size = 1; part_size <= text.size() + 1; ++part_size) {
      SCOPED_TRACE(::testing::PrintToString(std::string(text)) + " in parts of " +
                   std::to_string(part_size));
      PartedLines lines;
      std::vector<std::string> got;
      std::string_view line;
      // Each part in one buffer, overwritten by the next, as a file's parts
      // come: a line that points into a part gone shows other bytes.
      std::string part;
      for (std::size_t at = 0; at < text.size(); at += part_size) {
        part.assign(part.size(), '#');
        part.assign(text.substr(at, part_size));
        lines.add(part);
        while (lines.next(line)) {
          got.emplace_back(line);
        }
      }
      lines.finish();
      while (lines.next(line)) {
        got.emplace_back(line);
      }
      EXPECT_EQ(whole, got);
    }
  }
}

// The line end at or after each place asked, as a byte-by-byte look finds
// it: texts of every length up to six blocks of sixteen and more, starting
// at every alignment, with CR and LF among bytes one bit from them (0x0c,
// 0x0e, 0x8d, 0x8a, 0xff), asked from places that step forward, stand
// still or jump.
TEST(LineEndFinder, FindsEachLineEndAByteByByteLookFinds) {
  const char alphabet[] = {'a', '\r', '\n', '\x0c', '\x0e', '\x8d', '\x8a', '\xff', '\0'};
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  int wrong = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = next(100);
    const std::size_t shift = next(16);
    std::string buffer(shift, 'x');
    const bool sparse = next(2) == 0;  // few line ends, or many
    for (std::size_t i = 0; i < size; ++i) {
      buffer.push_back(sparse && next(20) != 0 ? 'b' : alphabet[next(sizeof alphabet)]);
    }
    const std::string_view text = std::string_view(buffer).substr(shift);
    LineEndFinder finder(text);
    std::size_t from = next(3) == 0 ? 0 : next(4);
    while (from <= text.size() + 1) {
      std::size_t expected = std::string_view::npos;
      for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
          expected = at;
          break;
        }
      }
      if (finder.find(from) != expected && ++wrong <= 10) {
        ADD_FAILURE() << "size " << size << ", shift " << shift << ", from " << from;
      }
      from += next(4) == 0 ? 0 : next(20);
      if (next(7) == 0 && expected != std::string_view::npos) {
        from = std::max(from, expected + 1);  // as a line reader goes on past the end found
      }
      if (expected == std::string_view::npos && next(2) == 0) {
        break;
      }
    }
  }
  EXPECT_EQ(0, wrong);
}

}  // namespace
}  // namespace mirvando
