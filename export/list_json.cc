/*
 * Writes a list snapshot as a JSON object, with the list's general data first and then one object
 * per row. Screen texts are stripped of padding and turned from code page 437 into UTF-8 before
 * they are quoted and escaped; the escaping works on UTF-8, so that order matters. The keys are
 * the same whether or not there is a list.
 */
#include "export/list_json.h"

#include "export/moment_text.h"
#include "text/code_page_437.h"
#include "text/text_pieces.h"
#include "text/visible_text.h"

namespace mirvando {

namespace {

// A screen text as a JSON string: translated, trailing blanks dropped.
std::string screenText(std::string_view cp437_text) {
  // Text that is empty or all blanks finds no such character and becomes "".
  const std::size_t end = cp437_text.find_last_not_of(' ');
  const std::string_view kept =
      end == std::string_view::npos ? std::string_view() : cp437_text.substr(0, end + 1);
  return jsonString(codePage437ToUtf8(kept));
}

// A field of the screen as a JSON string: without the blanks that pad it to
// its width on either side (the date and time are right-aligned).
std::string fieldText(std::string_view cp437_text) {
  return screenText(withoutLeadingBlanks(cp437_text));
}

// Writes the object without a comma or line end; the caller adds them, as only it knows which row
// is the last.
void appendRow(std::string& out, const RowSnapshot& row) {
  out += "{\"name\": " + fieldText(row.Name);
  out += ", \"from\": " + fieldText(row.From);
  out += ", \"date\": " + fieldText(row.VisitDate);
  out += ", \"time\": " + fieldText(row.VisitTime);
  out += ", \"columnA\": " + fieldText(row.ColumnA);
  out += ", \"columnB\": " + fieldText(row.ColumnB);
  out += ", \"intensity\": " + std::to_string(row.Intensity);
  out += ", \"colour\": " + std::to_string(row.Colour);
  out += "}";
}

}  // namespace

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f || c == '<' || c == '>' || c == '&') {
      out += "\\u" + hexText(byte, 4, HexLetters::Lower);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string renderListJson(const ListSnapshot& snapshot) {
  std::string out = "{\n";
  // Drops only trailing blanks, so blanks before the name are kept, unlike in the row fields.
  out += "  \"bbs\": " + screenText(snapshot.BbsName) + ",\n";
  out += "  \"count\": " + std::to_string(snapshot.Count) + ",\n";
  // Without a time the key stays and its value is a bare null, not a string.
  out += "  \"updated\": " +
         (snapshot.Updated ? jsonString(isoMomentText(*snapshot.Updated)) : std::string("null")) +
         ",\n";
  out += "  \"columns\": [" + fieldText(snapshot.ColumnALabel) + ", " +
         fieldText(snapshot.ColumnBLabel) + "],\n";
  if (snapshot.Rows.empty()) {
    out += "  \"rows\": []\n";
  } else {
    out += "  \"rows\": [\n";
    for (std::size_t i = 0; i < snapshot.Rows.size(); ++i) {
      out += "    ";
      appendRow(out, snapshot.Rows[i]);
      // JSON allows no comma after the last element.
      out += i + 1 < snapshot.Rows.size() ? ",\n" : "\n";
    }
    out += "  ]\n";
  }
  out += "}\n";
  return out;
}

}  // namespace mirvando
