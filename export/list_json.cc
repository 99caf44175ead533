/*
 * Turns a list snapshot into JSON text by appending to one string, member by member, in a fixed
 * order. Screen fields are trimmed while still in code page 437, then translated to UTF-8, then
 * quoted and escaped by jsonString. The door's own list and the network's list share the row
 * layout in appendRows and differ in the function that writes one row.
 */
#include "export/list_json.h"

#include "callers/network_list.h"
#include "export/moment_text.h"
#include "text/code_page_437.h"
#include "text/text_pieces.h"
#include "text/visible_text.h"

namespace mirvando {

namespace {

// A screen text as a JSON string: translated, trailing blanks dropped.
std::string screenText(std::string_view cp437_text) {
  // Trimming comes before translation and takes plain blanks only, so a code page 437 non-breaking
  // space (0xFF) at the end stays. A text of nothing but blanks gives npos and becomes "".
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

// A field of a network row's body.
std::string networkField(const RowSnapshot& row, network_row::Place place) {
  // A body shorter than the layout gives an empty field here; substr would throw for a start
  // beyond the end. A field cut off partway is shortened by substr itself.
  if (place.Start >= row.Body.size()) {
    return fieldText("");
  }
  return fieldText(std::string_view(row.Body).substr(place.Start, place.Length));
}

void appendNetworkRow(std::string& out, const RowSnapshot& row) {
  out += "{\"name\": " + networkField(row, network_row::kCaller);
  out += ", \"bbs\": " + networkField(row, network_row::kBoard);
  out += ", \"from\": " + networkField(row, network_row::kFrom);
  out += ", \"date\": " + networkField(row, network_row::kDate);
  out += ", \"time\": " + networkField(row, network_row::kTime);
  out += ", \"intensity\": " + std::to_string(row.Intensity);
  out += ", \"colour\": " + std::to_string(row.Colour);
  out += "}";
}

std::string updatedText(const ListSnapshot& snapshot) {
  // null goes out without quotes, so a reader can tell an unknown time from a text.
  return snapshot.Updated ? jsonString(isoMomentText(*snapshot.Updated)) : std::string("null");
}

template <typename AppendRow>
void appendRows(std::string& out, const ListSnapshot& snapshot, AppendRow append_row) {
  if (snapshot.Rows.empty()) {
    out += "  \"rows\": []\n";
    return;
  }
  out += "  \"rows\": [\n";
  for (std::size_t i = 0; i < snapshot.Rows.size(); ++i) {
    out += "    ";
    append_row(out, snapshot.Rows[i]);
    // JSON allows no comma after the last item: with 3 rows, rows 0 and 1 get one and row 2 does
    // not.
    out += i + 1 < snapshot.Rows.size() ? ",\n" : "\n";
  }
  out += "  ]\n";
}

}  // namespace

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character in the comparison below.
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
  // screenText rather than fieldText, because leading blanks belong to the name.
  out += "  \"bbs\": " + screenText(snapshot.BbsName) + ",\n";
  out += "  \"count\": " + std::to_string(snapshot.Count) + ",\n";
  out += "  \"updated\": " + updatedText(snapshot) + ",\n";
  out += "  \"columns\": [" + fieldText(snapshot.ColumnALabel) + ", " +
         fieldText(snapshot.ColumnBLabel) + "],\n";
  // appendRows writes no comma after the closing bracket, so the rows must stay the last member.
  appendRows(out, snapshot, appendRow);
  out += "}\n";
  return out;
}

std::string renderNetworkListJson(const ListSnapshot& snapshot) {
  std::string out = "{\n";
  out += "  \"list\": \"network\",\n";
  out += "  \"count\": " + std::to_string(snapshot.Count) + ",\n";
  out += "  \"updated\": " + updatedText(snapshot) + ",\n";
  appendRows(out, snapshot, appendNetworkRow);
  out += "}\n";
  return out;
}

}  // namespace mirvando
