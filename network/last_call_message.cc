/*
 * Turns a call into the lines of a last-callers body and finds the call in such a body again.
 * Reading splits the body into views of its lines; the first begin marker then picks the form, and
 * that form's reader looks for its own end marker before it decodes anything. Texts taken from
 * either form go through one trim-and-cut step. Composing mirrors the reader of the first form, so
 * the field order of the two must change together.
 */
#include "network/last_call_message.h"

#include <array>
#include <vector>

#include "network/civil_time.h"
#include "text/digits.h"
#include "text/text_lines.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

constexpr std::size_t kMaxBodyBytes = 65536;
constexpr std::size_t kMaxLines = 200;
constexpr std::size_t kMaxFieldBytes = 255;
constexpr std::size_t kFirstFormFields = 7;

// The body's lines, ended by CR, LF or CR LF, within the bounds above.
std::vector<std::string_view> bodyLines(std::string_view body) {
  // The lines are views into the caller's text, so they hold only as long as that text does.
  LineReader reader(body.substr(0, kMaxBodyBytes));
  std::vector<std::string_view> lines;
  while (!reader.atEnd() && lines.size() < kMaxLines) {
    lines.push_back(reader.next());
  }
  return lines;
}

std::string field(std::string_view text) {
  // Trimmed before the cut, so that blanks in front use up none of the 255 bytes.
  return std::string(withoutBlanksAndTabsAround(text).substr(0, kMaxFieldBytes));
}

std::string decodedField(std::string_view line) { return field(rot47(line)); }

// The index of the first line that is `marker` (blanks around it aside), or
// lines.size().
std::size_t findLine(const std::vector<std::string_view>& lines, std::size_t from,
                     std::string_view marker) {
  for (std::size_t n = from; n < lines.size(); ++n) {
    if (withoutBlanksAndTabsAround(lines[n]) == marker) {
      return n;
    }
  }
  return lines.size();
}

std::optional<NetworkCall> firstForm(const std::vector<std::string_view>& lines,
                                     std::size_t begin) {
  const std::size_t end = findLine(lines, begin + 1, ">>> END");
  if (end == lines.size() || end - begin - 1 < kFirstFormFields) {
    return std::nullopt;
  }
  const auto at = [&](std::size_t n) { return decodedField(lines[begin + 1 + n]); };
  return NetworkCall{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

std::vector<std::string_view> splitBars(std::string_view text) {
  std::vector<std::string_view> parts;
  // Empty parts keep their place: "a||b" gives "a", "" and "b". The split stops at the 64th part,
  // and what follows its bar is dropped.
  for (;;) {
    const std::size_t bar = text.find('|');
    parts.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos || parts.size() == 64) {
      return parts;
    }
    text.remove_prefix(bar + 1);
  }
}

// The seconds since 1970 that `text` writes in decimal digits, if it is
// such a number (at most 12 digits).
std::optional<long long> epochOf(std::string_view text) {
  if (!isDigits(text) || text.size() > 12) {
    return std::nullopt;
  }
  // Twelve digits come to 999999999999 at most, which long long holds, so the loop needs no
  // overflow check.
  long long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string joined(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) {
    return first.empty() ? second : first;
  }
  return first + ", " + second;
}

std::optional<NetworkCall> secondForm(const std::vector<std::string_view>& lines,
                                      std::size_t begin) {
  const std::size_t end = findLine(lines, begin + 1, "END");
  if (end == lines.size() || end - begin - 1 < 2) {
    return std::nullopt;
  }
  // Both must stay named strings: `names` and `values` are views into them and are read until the
  // last lookup below.
  const std::string header = rot47(lines[begin + 1]);
  const std::string row = rot47(lines[begin + 2]);
  const std::vector<std::string_view> names = splitBars(header);
  const std::vector<std::string_view> values = splitBars(row);
  // `name` has to be given in lower case, as only the header's side is lowered. The first column
  // of that name wins, and a row shorter than its header has no value for the columns it lacks.
  const auto value = [&](std::string_view name) -> std::optional<std::string> {
    for (std::size_t n = 0; n < names.size() && n < values.size(); ++n) {
      if (asciiLowerCase(withoutBlanksAndTabsAround(names[n])) == name) {
        return field(values[n]);
      }
    }
    return std::nullopt;
  };
  const auto alias = value("alias");
  const auto bbs = value("bbs");
  // A missing column refuses the call; one that is there but empty does not.
  if (!alias || !bbs) {
    return std::nullopt;
  }
  NetworkCall call;
  call.Alias = *alias;
  call.Bbs = *bbs;
  call.Location =
      joined(value("city").value_or(""), value("country").value_or("")).substr(0, kMaxFieldBytes);
  call.System = value("system").value_or("");
  call.Telnet = value("url").value_or("");
  if (const auto epoch = epochOf(value("epoch").value_or(""))) {
    const LocalMoment moment = momentOfSeconds(*epoch);
    call.Date = lastCallDate(moment);
    call.Time = lastCallTime(moment);
  }
  return call;
}

std::string twoDigits(int value) {
  // Keeps the result at two characters whatever comes in: 2026 gives "26", a negative value "00".
  const int v = value < 0 ? 0 : value % 100;
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, since a byte such as 0xF8 is negative where char is signed and would
    // pass for a control byte.
    if (byte < 32 || byte == 127) {
      c = ' ';
    }
  }
  return line;
}

std::string rot47(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 33 && byte <= 126) {
      // The range has 94 values and 47 is half of it, which is why one function both encodes and
      // decodes. 'O' (79) goes to 33 + 93 = 126, '~'; 'P' (80) wraps round to 33, '!'.
      c = static_cast<char>(33 + (byte - 33 + 47) % 94);
    }
  }
  return out;
}

std::string composeLastCallBody(const NetworkCall& call) {
  std::string body = ">>> BEGIN\r";
  for (const std::string* field_text : {&call.Alias, &call.Bbs, &call.Date, &call.Time,
                                        &call.Location, &call.System, &call.Telnet}) {
    std::string line = rot47(oneLine(*field_text));
    // Compared without the blanks around it because findLine compares that way too. A cleared line
    // is still written, so the fields after it keep their places.
    if (withoutBlanksAndTabsAround(line) == ">>> END") {
      line.clear();  // "mmm t}s" encodes to the end marker: written, it would end the body
    }
    body += line + "\r";
  }
  body += ">>> END\r";
  return body;
}

std::optional<NetworkCall> parseLastCallBody(std::string_view body) {
  const std::vector<std::string_view> lines = bodyLines(body);
  // The first marker decides: if the form it opens is incomplete the result is nothing, and later
  // markers are not tried.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = withoutBlanksAndTabsAround(lines[n]);
    if (line == ">>> BEGIN") {
      return firstForm(lines, n);
    }
    if (line == "BEGIN") {
      return secondForm(lines, n);
    }
  }
  return std::nullopt;
}

std::string lastCallDate(const LocalMoment& moment) {
  return twoDigits(moment.Month) + "/" + twoDigits(moment.Day) + "/" + twoDigits(moment.Year);
}

std::string lastCallTime(const LocalMoment& moment) {
  // Hours 0 and 12 both show as 12, told apart by the letter; 23 shows as 11.
  const int hour = moment.Hour % 12 == 0 ? 12 : moment.Hour % 12;
  return twoDigits(hour) + ":" + twoDigits(moment.Minute) + (moment.Hour < 12 ? "a" : "p");
}

}  // namespace mirvando
