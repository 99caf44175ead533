/*
 * Checks the JSON documents by reading them back with a small strict parser written here, so the
 * tests compare values rather than layout. Sample callers are turned into a list, the list into a
 * snapshot and the snapshot into JSON, which parseJson turns into a JsonValue tree. The parser has
 * a test of its own first, since the later tests rely on it to refuse malformed output. The
 * remaining tests cover hostile text, translation, padding, the empty list, time offsets and
 * string escaping.
 */
#include "export/list_json.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/sample_lists_for_tests.h"

namespace mirvando {
namespace {

// A strict reader of JSON (RFC 8259) for checking the documents: it refuses
// raw control characters in strings, unknown escapes, malformed UTF-8, lone
// surrogates, trailing commas and anything after the top value.
enum class JsonKind { Null, Boolean, Number, String, Array, Object };

// One parsed value. Kind tells which of the other members counts; the rest keep their defaults, so
// a test that reads Text from a null gets "" and should check Kind where that matters.
struct JsonValue {
  JsonKind Kind = JsonKind::Null;
  bool Flag = false;
  double Number = 0;
  std::string Text;
  std::vector<JsonValue> Items;
  std::map<std::string, JsonValue> Members;
  std::vector<std::string> Keys;  // in document order

  // Throws on a missing key instead of returning a default, so a renamed member fails the test
  // rather than comparing equal to an empty value.
  const JsonValue& operator[](const std::string& key) const {
    const auto member = Members.find(key);
    if (member == Members.end()) {
      throw std::runtime_error("no member " + key);
    }
    return member->second;
  }
  const JsonValue& operator[](std::size_t index) const { return Items.at(index); }
};

// A recursive-descent parser over text_, with at_ as the one cursor that all methods move. Each
// method starts at the first character of what it reads and leaves at_ just behind it. Errors end
// the parse by exception, so there is no partial result. The reader holds a view only: the text
// must outlive it.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue document() {
    // this-> is needed because the local variable hides the method of the same name.
    JsonValue value = this->value();
    skipBlanks();
    // Only blanks may follow the top value; "{} x" stops here.
    if (at_ != text_.size()) {
      fail("text after the document");
    }
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " at offset " + std::to_string(at_));
  }

  void skipBlanks() {
    // These four are the only blanks JSON knows.
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Skips blanks before looking, so it serves between tokens. Inside a string, blanks are content,
  // and string() reads text_ directly.
  char peek() {
    skipBlanks();
    if (at_ >= text_.size()) {
      fail("unexpected end");
    }
    return text_[at_];
  }

  void expect(char c) {
    if (peek() != c) {
      fail(std::string("expected ") + c);
    }
    ++at_;
  }

  bool literal(std::string_view word) {
    // substr shortens itself at the end of the text, so a word cut off there simply does not
    // match. The cursor moves on a match only, which lets value() try one word after another.
    if (text_.substr(at_, word.size()) == word) {
      at_ += word.size();
      return true;
    }
    return false;
  }

  JsonValue value() {
    JsonValue v;
    const char c = peek();
    if (c == '{') {
      v.Kind = JsonKind::Object;
      ++at_;
      if (peek() == '}') {
        ++at_;
        return v;
      }
      while (true) {
        // Also reached after a comma, where a closing brace is not a key: this is what refuses
        // {"a": 1,}.
        if (peek() != '"') {
          fail("expected a key");
        }
        std::string key = string();
        expect(':');
        // Without this check the map would silently keep the later value.
        if (v.Members.count(key) != 0) {
          fail("duplicate key " + key);
        }
        v.Keys.push_back(key);
        // Recursion: the nested value leaves the cursor on the comma or brace tested next.
        v.Members[key] = value();
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.Kind = JsonKind::Array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return v;
      }
      while (true) {
        // After a comma another value must follow. A closing bracket there falls through to
        // number(), which fails with "not a value".
        v.Items.push_back(value());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.Kind = JsonKind::String;
      v.Text = string();
      return v;
    }
    if (literal("true")) {
      v.Kind = JsonKind::Boolean;
      v.Flag = true;
      return v;
    }
    if (literal("false")) {
      v.Kind = JsonKind::Boolean;
      return v;
    }
    if (literal("null")) {
      // Kind is already Null by default.
      return v;
    }
    return number();
  }

  JsonValue number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') {
      ++at_;
    }
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
      fail("not a value");
    }
    // A lone 0 and 0.5 pass; 01 is refused, as JSON forbids a zero before further digits.
    if (text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' &&
        text_[at_ + 1] <= '9') {
      fail("leading zero");
    }
    while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' ||
                                  text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+' ||
                                  text_[at_] == '-')) {
      ++at_;
    }
    JsonValue v;
    v.Kind = JsonKind::Number;
    v.Number = std::stod(std::string(text_.substr(start, at_ - start)));
    return v;
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) {
      fail("short \\u escape");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      // Each digit moves the earlier ones up four bits: 00e9 ends as 0xe9.
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        value |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        value |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        fail("bad hex digit");
      }
    }
    return value;
  }

  // Encodes one code point in one to four bytes: the lead byte holds the length mark and the top
  // bits, each further byte six bits under 0x80. U+00E9 becomes C3 A9. Surrogates must be joined
  // before the call.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One UTF-8 character copied as it stands, after checking its form.
  void utf8Character(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    // Length 0 marks a byte that cannot start a sequence: a continuation byte (0x80 to 0xBF), or
    // 0xC0 and 0xC1, which could only begin overlong forms. Leads above 0xF4 would lie beyond
    // U+10FFFF.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead > 0xF4 || length == 0 || at_ + length > text_.size()) {
      fail("malformed UTF-8");
    }
    for (std::size_t i = 1; i < length; ++i) {
      // Continuation bytes have the form 10xxxxxx. In the string "\xc3" the closing quote stands
      // where one is due, so it is refused.
      if ((static_cast<unsigned char>(text_[at_ + i]) & 0xC0) != 0x80) {
        fail("malformed UTF-8");
      }
    }
    out += text_.substr(at_, length);
    at_ += length;
  }

  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (at_ >= text_.size()) {
        fail("unterminated string");
      }
      // Unsigned, so that bytes from 0x80 up reach the UTF-8 branch and not the control-character
      // one.
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) {
        fail("raw control character in a string");
      }
      if (c >= 0x80) {
        // utf8Character moves the cursor past the whole sequence itself, hence the continue before
        // the ++at_ below.
        utf8Character(out);
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) {
        fail("unterminated escape");
      }
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) {
              fail("lone surrogate");
            }
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) {
              fail("lone surrogate");
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone surrogate");
          }
          appendUtf8(out, cp);
          break;
        }
        default: fail("unknown escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The reader's view of text ends with this expression; the returned tree owns its strings.
JsonValue parseJson(const std::string& text) { return JsonReader(text).document(); }

TEST(JsonReaderForTests, RefusesWhatIsNotJson) {
  // One fault per case: trailing comma, missing comma, raw control byte, unknown escape, lone
  // surrogate, broken UTF-8, text after the value, duplicate key and leading zero.
  for (const char* text : {"{\"a\": 1,}", "[1 2]", "\"a\x01\"", "\"\\x\"", "\"\\ud800\"",
                           "\"\xc3\"", "{} x", "{\"a\": 1, \"a\": 2}", "01"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_THROW(parseJson(text), std::runtime_error);
  }
  // The counterpart: a two-byte character and a surrogate pair must be accepted and decoded.
  EXPECT_EQ("\xc3\xa9\xf0\x9f\x98\x80", parseJson("\"\\u00e9\\ud83d\\ude00\"").Text);
}

struct ExpectedRow {
  std::string name, from, date, time, column_a, column_b;
  int intensity, colour;
};

TEST(ListJson, ThreeRowsReadBackFieldForField) {
  ListSnapshot snapshot =
      readListSnapshot(testing::listsAfterCalls(testing::hostileCallers()).Colour);
  // Set by hand so that the expected text is fixed. The last number is the offset from UTC in
  // minutes: 60 gives +01:00.
  snapshot.Updated = LocalMoment{2026, 12, 24, 21, 5, 0, 60};
  const std::string document = renderListJson(snapshot);
  const JsonValue json = parseJson(document);

  // Keys holds document order, so this also fixes the order of the members and fails on an extra
  // one.
  EXPECT_EQ((std::vector<std::string>{"bbs", "count", "updated", "columns", "rows"}), json.Keys);
  EXPECT_EQ("Cave of Elk", json["bbs"].Text);
  EXPECT_EQ("2026-12-24T21:05:00+01:00", json["updated"].Text);
  EXPECT_EQ(JsonKind::Number, json["count"].Kind);
  EXPECT_EQ(3, json["count"].Number);
  ASSERT_EQ(2u, json["columns"].Items.size());
  EXPECT_EQ("Baud", json["columns"][0].Text);
  EXPECT_EQ("Node", json["columns"][1].Text);

  // Newest first, translated to UTF-8, without the blanks that pad each
  // field on the screen.
  const ExpectedRow kRows[] = {
      {"Eve\x07\x1b[5mX", "Nowhere\x01", "Dec.31", "11:59p", "Lockd", "3", 1, 37},
      {"\"Bob\" <b>&amp; \\o/", "C:\\DOS & 'Tom'", "Sept.15", "12:30p", "2400", "2", 1, 36},
      {"Ren\xc3\xa9 M\xc3\xbcller", "Z\xc3\xbcrich, Schweiz", "Mar.14", "9:05a", "14400", "1", 1,
       35},
  };
  const JsonValue& rows = json["rows"];
  ASSERT_EQ(JsonKind::Array, rows.Kind);
  ASSERT_EQ(3u, rows.Items.size());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const JsonValue& row = rows[i];
    const ExpectedRow& expected = kRows[i];
    // As for the document, names and order are both fixed for each row.
    EXPECT_EQ((std::vector<std::string>{"name", "from", "date", "time", "columnA", "columnB",
                                        "intensity", "colour"}),
              row.Keys);
    EXPECT_EQ(expected.name, row["name"].Text);
    EXPECT_EQ(expected.from, row["from"].Text);
    EXPECT_EQ(expected.date, row["date"].Text);
    EXPECT_EQ(expected.time, row["time"].Text);
    EXPECT_EQ(expected.column_a, row["columnA"].Text);
    EXPECT_EQ(expected.column_b, row["columnB"].Text);
    EXPECT_EQ(expected.intensity, row["intensity"].Number);
    EXPECT_EQ(expected.colour, row["colour"].Number);
  }

  // Nothing the callers typed reaches the document raw: no control byte but
  // the layout's line ends, no "<" or "&" for a page that pastes it in.
  for (const char c : document) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
    EXPECT_NE('<', c);
    EXPECT_NE('&', c);
  }
}

TEST(ListJson, EveryGlyphOfTheCodePageIsTranslated) {
  testing::SampleSetup setup;
  // The expected text has 0xE1 as the sharp s (U+00DF), the reading Code page 437 has in Unicode
  // tables. The non-breaking space comes out as U+00A0, not as a plain blank.
  setup.BbsName = "\xb0\xb1\xb2 \xe1\xe3 \xff!";  // shading, beta, pi, non-breaking space
  const JsonValue json = parseJson(
      renderListJson(readListSnapshot(testing::listsAfterCalls({{"A", "B"}}, setup).Colour)));
  EXPECT_EQ("\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93 \xc3\x9f\xcf\x80 \xc2\xa0!", json["bbs"].Text);
}

TEST(ListJson, NoListHasTheSameShape) {
  // A default snapshot stands for "no list". The members a page reads must still be there, so that
  // it needs no special case.
  const std::string document = renderListJson(ListSnapshot{});
  const JsonValue json = parseJson(document);
  EXPECT_EQ("", json["bbs"].Text);
  EXPECT_EQ(JsonKind::Null, json["updated"].Kind);
  EXPECT_EQ(0, json["count"].Number);
  ASSERT_EQ(2u, json["columns"].Items.size());
  EXPECT_EQ("", json["columns"][0].Text);
  EXPECT_EQ(JsonKind::Array, json["rows"].Kind);
  EXPECT_TRUE(json["rows"].Items.empty());
  // The document ends with a line end even when it is empty of rows.
  EXPECT_EQ('\n', document.back());
}

// The screen pads a speed, a node, a date and a time to their columns; the
// values go out without it. A BBS name keeps its leading blanks (never
// padding).
TEST(ListJson, ValuesLoseTheScreensPadding) {
  testing::SampleSetup setup;
  setup.BbsName = "  Elk";
  setup.ColumnALabel = "Bd";
  const JsonValue json = parseJson(renderListJson(readListSnapshot(
      testing::listsAfterCalls({{"Dennis", "NJ", 12, 4, 9, 5, "38.4", "1"}}, setup).Colour)));
  EXPECT_EQ("  Elk", json["bbs"].Text);
  EXPECT_EQ("Bd", json["columns"][0].Text);
  const JsonValue& row = json["rows"][0];
  EXPECT_EQ("Dec. 4", row["date"].Text);
  EXPECT_EQ("9:05a", row["time"].Text);
  EXPECT_EQ("38.4", row["columnA"].Text);
  EXPECT_EQ("1", row["columnB"].Text);
}

TEST(ListJson, UpdatedIsIso8601WithTheOffsetFromUtc) {
  struct Case {
    LocalMoment Moment;
    const char* Text;
  };
  // Offsets are in minutes and need not be whole hours: -570 is -(9 * 60 + 30), so -09:30, and 345
  // is 5 * 60 + 45. Second 60 is a leap second and is written as it is.
  const Case cases[] = {
      {{2026, 12, 24, 21, 5, 0, 60}, "2026-12-24T21:05:00+01:00"},
      {{2027, 1, 2, 3, 4, 5, 0}, "2027-01-02T03:04:05+00:00"},
      {{2027, 6, 30, 23, 59, 60, -570}, "2027-06-30T23:59:60-09:30"},
      {{2027, 3, 1, 0, 0, 0, 345}, "2027-03-01T00:00:00+05:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ListSnapshot snapshot;
    snapshot.Updated = c.Moment;
    EXPECT_EQ(c.Text, parseJson(renderListJson(snapshot))["updated"].Text);
  }
}

TEST(JsonString, EscapesWhatJsonAndWebPagesNeed) {
  struct Case {
    // std::string rather than const char*, because one case starts with a NUL byte, which would
    // end a C string; its length of 3 is given explicitly.
    std::string text;
    std::string expected;
  };
  const Case kCases[] = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\n\t\x1b\x7f", "\"\\u000a\\u0009\\u001b\\u007f\""},
      {"</script>&", "\"\\u003c/script\\u003e\\u0026\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(c.expected, jsonString(c.text));
    // The round trip shows that the escapes change the spelling only: a reader gets the same bytes
    // back.
    EXPECT_EQ(c.text, parseJson(jsonString(c.text)).Text);
  }
}

}  // namespace
}  // namespace mirvando
