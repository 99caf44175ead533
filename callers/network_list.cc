#include "callers/network_list.h"

#include <optional>
#include <unordered_map>

#include "callers/caller_record.h"
#include "callers/list_file.h"
#include "text/code_page_437.h"
#include "text/digits.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The heading's 63 characters before the two labels, and the labels: the
// words stand over the first character of their fields.
constexpr std::string_view kHeadingText =
    "CallerName          Board                Calling From      Date";
static_assert(kHeadingText.size() == 63);
constexpr std::string_view kHeadingLabelA = "    ";
constexpr std::string_view kHeadingLabelB = "Time";

// Another board's text: UTF-8 as its code page 437 letters, cut only then
// (no character is cut in half), and made harmless as a caller's name is.
std::string fieldText(std::string_view text, std::size_t width) {
  if (std::optional<std::string> letters = utf8AsCodePage437(text)) {
    return harmlessCallerText(fixedWidth(*letters, width));
  }
  return harmlessCallerText(fixedWidth(text, width));
}

// The leading whole number of `text` from `at`, of one or two digits.
std::optional<int> twoDigitNumber(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  int value = 0;
  while (at < text.size() && at - start < 2 && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) {
    return std::nullopt;
  }
  return value;
}

void appendRow(std::string& text, ListPass pass, const ScreenCodes& codes, const NetworkRow& row) {
  std::string body = row.Caller;
  body += cp437::kSingleVertical;
  body += ' ';
  body += row.Board;
  body += cp437::kSingleVertical;
  body += ' ';
  body += row.From;
  body += cp437::kSingleVertical;
  body += row.Date;
  body += cp437::kSingleVertical;
  body += ' ';
  body += row.Time;
  std::string prefix(1, cp437::kDoubleVertical);
  prefix += ' ';
  prefix += codes.RowColour;
  text += composeOldRow(pass, codes, OldRow{prefix, body});
  text += kCrLf;
}

}  // namespace

NetworkRow networkRowFrom(const NetworkCall& call) {
  NetworkRow row;
  row.Caller = fieldText(call.Alias, network_row::kCaller.Length);
  row.Board = fieldText(call.Bbs, network_row::kBoard.Length);
  row.From = fieldText(call.Location, network_row::kFrom.Length);
  row.Date = networkDate(call.Date);
  row.Time = networkTime(call.Time);
  return row;
}

std::string networkDate(std::string_view text) {
  // MM/DD/YY; the year is not shown, as the board's own list shows none.
  if (text.size() == 8 && text[2] == '/' && text[5] == '/' && isDigits(text.substr(6))) {
    const std::optional<int> month = smallDigitsNumber(text.substr(0, 2));
    const std::optional<int> day = smallDigitsNumber(text.substr(3, 2));
    if (month && day && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31) {
      return visitDate(*month, *day);
    }
  }
  return fieldText(text, network_row::kDate.Length);
}

std::string networkTime(std::string_view text) {
  std::size_t at = 0;
  const std::optional<int> hour = twoDigitNumber(text, at);
  std::optional<int> minute;
  if (hour && at < text.size() && text[at] == ':') {
    ++at;
    const std::size_t minute_start = at;
    minute = twoDigitNumber(text, at);
    if (at - minute_start != 2) {
      minute.reset();
    }
  }
  if (!minute || *minute > 59) {
    return fieldText(text, network_row::kTime.Length);
  }
  const std::string suffix = asciiLowerCase(text.substr(at));
  int hour24 = *hour;
  if (suffix == "a" || suffix == "am" || suffix == "p" || suffix == "pm") {
    if (hour24 < 1 || hour24 > 12) {
      return fieldText(text, network_row::kTime.Length);
    }
    hour24 %= 12;
    if (suffix.front() == 'p') {
      hour24 += 12;
    }
  } else if (!suffix.empty() || hour24 > 23) {
    return fieldText(text, network_row::kTime.Length);
  }
  return visitTime(hour24, *minute);
}

std::vector<NetworkRow> networkRows(const std::vector<ReceivedCall>& newest_first,
                                    std::size_t most_rows) {
  std::vector<NetworkRow> rows;
  for (const ReceivedCall& received : newest_first) {
    if (rows.size() >= most_rows) {
      break;
    }
    rows.push_back(networkRowFrom(received.Call));
  }
  return rows;
}

std::string composeNetworkList(ListPass pass, const NetworkListLook& look,
                               const std::vector<NetworkRow>& rows) {
  // The head and foot in the colour of the first row, as the board's own
  // list draws them; a list without rows starts where the board's own does.
  int intensity = 1;
  int colour = 35;
  const ScreenCodes codes = buildScreenCodes(pass, look.TitleLetter, intensity, colour);
  ListHeadInputs head;
  head.CallerCount = callerCount(rows.size());
  head.BbsName = kNetworkTitleName;
  head.HeadingText = std::string(kHeadingText);
  head.ColumnALabel = std::string(kHeadingLabelA);
  head.ColumnBLabel = std::string(kHeadingLabelB);
  head.DisplayCode = look.DisplayCode;
  head.HeadBreaks = look.HeadBreaks;
  std::string text = composeListHead(pass, codes, head);

  // Each board its colour, in the order the colours of the board's own list
  // come: (1, 35), (1, 36), (1, 37), (0, 31), ...
  std::unordered_map<std::string, ScreenCodes> board_codes;
  for (const NetworkRow& row : rows) {
    auto found = board_codes.find(row.Board);
    if (found == board_codes.end()) {
      found = board_codes.emplace(row.Board, buildScreenCodes(pass, look.TitleLetter, intensity,
                                                              colour)).first;
      nextRowColour(intensity, colour, intensity, colour);
    }
    appendRow(text, pass, found->second, row);
  }
  text += composeListFoot(codes);
  text += kCrLf;
  return text;
}

}  // namespace mirvando
