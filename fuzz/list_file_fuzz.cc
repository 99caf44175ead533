// The colour list file read back at every run, and the list the door
// composes from the rows it read.
//
// Each input is used twice:
// - as the text of a list file (whatever another program, a damaged disk or
//   an older run left there): reading it back fails only with 62, keeps at
//   most ListLength - 1 rows cut to their widths, and rows that came back
//   whole are kept byte for byte when the list is written and read again;
// - as the material of a list: a new caller's row and old rows whose texts
//   are taken from the input's bytes, composed into a list file as the door
//   writes it and read back: every row comes back as it was composed, up to
//   the list length, and the newest row gives the colour seed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "callers/caller_record.h"
#include "callers/list_file.h"
#include "fuzz/fuzz_check.h"
#include "screen/colour_codes.h"
#include "screen/list_screen.h"

namespace mirvando::fuzz {
namespace {

constexpr char kFrameByte = '\xba';
constexpr char kFieldByte = '\xb3';

// The longest list setting the settings accept (16380 + 3 table entries).
constexpr int kLongestList = 16380;

// Caller text goes into a row only through harmlessCallerText, as in a run.
constexpr char kStandIn = kCallerTextStandIn;

// Hands out the input's bytes one at a time, then zeros.
class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}

  bool atEnd() const { return at_ >= bytes_.size(); }

  unsigned byte() { return atEnd() ? 0u : static_cast<unsigned char>(bytes_[at_++]); }

  // A text of up to `longest` bytes.
  std::string_view text(std::size_t longest) {
    const std::size_t wanted = byte() % (longest + 1);
    const std::size_t length = std::min(wanted, bytes_.size() - std::min(at_, bytes_.size()));
    const std::string_view taken = bytes_.substr(std::min(at_, bytes_.size()), length);
    at_ += length;
    return taken;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The 73 characters from the name to column B, field by field as the list
// lays them out.
std::string rowBody(const CallerRecord& record) {
  std::string body = record.Name + kFieldByte + ' ' + record.From + kFieldByte + record.VisitDate +
                     kFieldByte + ' ' + record.VisitTime + kFieldByte + record.ColumnA +
                     kFieldByte + ' ' + record.ColumnB;
  FUZZ_CHECK(body.size() == 73);
  return body;
}

// A caller's row from the input: texts a little longer than their fields
// now and then, so that cutting is tried too.
CallerRecord callerFrom(ByteSource& source) {
  CallerRecord record;
  record.Name = fixedWidth(harmlessCallerText(source.text(28)), 24);
  record.From = fixedWidth(harmlessCallerText(source.text(22)), 19);
  record.VisitDate = visitDate(static_cast<int>(source.byte() % 12 + 1),
                               static_cast<int>(source.byte() % 31 + 1));
  record.VisitTime = visitTime(static_cast<int>(source.byte() % 24),
                               static_cast<int>(source.byte() % 60));
  record.ColumnAText = harmlessCallerText(source.text(7));
  record.ColumnBText = harmlessCallerText(source.text(6));
  finishColumns(record);
  record.ColumnALabel = "Baud";
  record.ColumnBLabel = "Node";
  return record;
}

bool sameRows(const std::vector<OldRow>& got, const std::vector<OldRow>& expected) {
  if (got.size() != expected.size()) {
    return false;
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].RowPrefix != expected[i].RowPrefix || got[i].RowBody != expected[i].RowBody) {
      return false;
    }
  }
  return true;
}

// The settings of the head that the input picks, taken before the rows so
// that the rows may use up the rest of the input.
ListHeadInputs headInputsFrom(ByteSource& source) {
  static const char* const kDisplayCodes[] = {"", "\x05\x10", "\x02", "{PB", "{NS",
                                              "\x05\x01", "\x0c", " "};
  ListHeadInputs inputs;
  // The BBS name is a settings line: any byte but the line ends.
  std::string bbs_name(source.text(40));
  for (char& c : bbs_name) {
    c = c == '\r' || c == '\n' ? kStandIn : c;
  }
  inputs.BbsName = bbs_name;
  inputs.ColumnALabel = "Baud";
  inputs.ColumnBLabel = "Node";
  inputs.DisplayCode = kDisplayCodes[source.byte() % 8];
  inputs.HeadBreaks = 1.0f + static_cast<float>(source.byte() % 8) / 2.0f;
  return inputs;
}

void checkRoundTrip(std::string_view input) {
  ByteSource source(input);
  const int seed_intensity = static_cast<int>(source.byte() % 2);
  const int seed_colour = static_cast<int>(source.byte() % 9) + 30;
  int intensity = 0;
  int colour = 0;
  nextRowColour(seed_intensity, seed_colour, intensity, colour);
  const std::string title_letter(1, static_cast<char>('a' + source.byte() % 14));
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, title_letter, intensity, colour);
  FUZZ_CHECK(codes.RowColour.size() == 7);
  ListHeadInputs head_inputs = headInputsFrom(source);
  const unsigned list_length_choice = source.byte();
  const CallerRecord newest = callerFrom(source);

  // The rows are views: their texts live here, in a deque that never moves them.
  std::deque<std::string> texts;
  std::vector<OldRow> old_rows;
  while (!source.atEnd() && old_rows.size() < 60) {
    const int row_intensity = static_cast<int>(source.byte() % 2);
    const int row_colour = static_cast<int>(source.byte() % 7) + 31;
    const ScreenCodes row_codes = buildScreenCodes(ListPass::Colour, "", row_intensity, row_colour);
    const std::string& prefix = texts.emplace_back(std::string(1, kFrameByte) + ' ' +
                                                   row_codes.RowColour);
    const std::string& body = texts.emplace_back(rowBody(callerFrom(source)));
    old_rows.push_back({prefix, body});
  }
  // From 1 (no old row kept) to two more than the list holds (every row).
  const int list_length = static_cast<int>(list_length_choice % (old_rows.size() + 3)) + 1;

  head_inputs.CallerCount = callerCount(old_rows.size() + 1);
  const std::string head = composeListHead(ListPass::Colour, codes, head_inputs);
  const std::string text =
      composeListFile(ListPass::Colour, codes, head, newest, old_rows, composeListFoot(codes));

  std::vector<OldRow> expected;
  const std::string& newest_prefix =
      texts.emplace_back(std::string(1, kFrameByte) + ' ' + codes.RowColour);
  const std::string& newest_body = texts.emplace_back(rowBody(newest));
  expected.push_back({newest_prefix, newest_body});
  expected.insert(expected.end(), old_rows.begin(), old_rows.end());
  expected.resize(std::min(expected.size(), static_cast<std::size_t>(list_length - 1)));

  History history;
  FUZZ_CHECK(succeeds({}, [&] { readHistory(text, list_length, history); }));
  FUZZ_CHECK(sameRows(history.Rows, expected));
  if (expected.empty()) {
    FUZZ_CHECK(history.SeedIntensity == 0 && history.SeedColour == 0);
  } else {
    FUZZ_CHECK(history.SeedIntensity == intensity && history.SeedColour == colour);
  }
}

// A row kept exactly as written: all nine prefix characters, all 73 body
// characters and no date column for the repair to move.
bool isWhole(const OldRow& row) {
  return row.RowPrefix.size() == 9 && row.RowBody.size() == 73 &&
         !(row.RowBody[46] == ' ' && row.RowBody[47] == ' ');
}

void checkReadRows(const History& history, int list_length) {
  FUZZ_CHECK(history.Rows.size() <= static_cast<std::size_t>(list_length - 1));
  for (const OldRow& row : history.Rows) {
    FUZZ_CHECK(!row.RowPrefix.empty() && row.RowPrefix[0] == kFrameByte);
    FUZZ_CHECK(row.RowPrefix.size() <= 9 && row.RowBody.size() <= 73);
    FUZZ_CHECK(row.RowBody.empty() || row.RowPrefix.size() == 9);
    FUZZ_CHECK(row.RowPrefix.find_first_of("\r\n\xc8") == std::string_view::npos &&
               row.RowBody.find_first_of("\r\n\xc8") == std::string_view::npos);
  }
  // Whatever the newest row held, the next row's colour keeps the row's
  // layout: a colour sequence of 7 characters.
  int intensity = 0;
  int colour = 0;
  nextRowColour(history.SeedIntensity, history.SeedColour, intensity, colour);
  FUZZ_CHECK(colour >= 31 && colour <= 37);
  FUZZ_CHECK(buildScreenCodes(ListPass::Colour, "", intensity, colour).RowColour.size() == 7);
}

// The rows read are written into the next list and read from it again.
void checkRowsKept(const History& history) {
  CallerRecord newest;
  newest.Name = fixedWidth("Next Caller", 24);
  newest.From = fixedWidth("Somewhere", 19);
  newest.VisitDate = visitDate(1, 5);
  newest.VisitTime = visitTime(9, 5);
  newest.ColumnA = fixedWidth(" 2400", 5);
  newest.ColumnB = fixedWidth("   1", 4);
  newest.ColumnALabel = "Baud";
  newest.ColumnBLabel = "Node";
  const ScreenCodes codes = buildScreenCodes(ListPass::Colour, "a", 1, 35);
  ListHeadInputs inputs;
  inputs.CallerCount = callerCount(history.Rows.size() + 1);
  inputs.BbsName = kVersionText;
  inputs.ColumnALabel = newest.ColumnALabel;
  inputs.ColumnBLabel = newest.ColumnBLabel;
  const std::string text =
      composeListFile(ListPass::Colour, codes, composeListHead(ListPass::Colour, codes, inputs),
                      newest, history.Rows, composeListFoot(codes));

  History again;
  FUZZ_CHECK(succeeds({}, [&] {
    readHistory(text, static_cast<int>(history.Rows.size()) + 2, again);
  }));
  FUZZ_CHECK(again.Rows.size() == history.Rows.size() + 1);
  for (std::size_t i = 0; i < history.Rows.size(); ++i) {
    const OldRow& row = history.Rows[i];
    if (isWhole(row)) {
      FUZZ_CHECK(again.Rows[i + 1].RowPrefix == row.RowPrefix);
      FUZZ_CHECK(again.Rows[i + 1].RowBody == row.RowBody);
    }
  }
}

// A text handed over in parts of one size, as a file read a part at a time.
class PartedText : public FileReader {
 public:
  PartedText(std::string_view text, std::size_t part_size) : text_(text), size_(part_size) {}
  bool nextPart(std::string_view& part) override {
    part = text_.substr(0, size_);
    text_.remove_prefix(part.size());
    return !part.empty();
  }

 private:
  std::string_view text_;
  std::size_t size_;
};

// The list read from its file a part at a time gives what the whole text
// gives: the rows, the seed, and the fault.
void checkReadInParts(std::string_view text, int list_length, const History& whole,
                      bool whole_succeeded) {
  for (std::size_t part_size : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    History parted;
    PartedText file(text, part_size);
    const bool succeeded = succeeds({ErrorNumber::InputPastEndOfFile},
                                    [&] { readHistory(file, list_length, parted); });
    FUZZ_CHECK(succeeded == whole_succeeded);
    FUZZ_CHECK(sameRows(parted.Rows, whole.Rows));
    FUZZ_CHECK(parted.SeedIntensity == whole.SeedIntensity &&
               parted.SeedColour == whole.SeedColour);
  }
}

void checkReadBack(std::string_view text) {
  for (int list_length : {1, 15, kLongestList}) {
    History history;
    const bool succeeded = succeeds({ErrorNumber::InputPastEndOfFile},
                                    [&] { readHistory(std::string(text), list_length, history); });
    checkReadInParts(text, list_length, history, succeeded);
    if (!succeeded) {
      // The rows before the fault are kept for the recovery.
      FUZZ_CHECK(history.Rows.size() <= static_cast<std::size_t>(list_length - 1));
      continue;
    }
    checkReadRows(history, list_length);
    if (list_length == kLongestList) {
      checkRowsKept(history);
    }
  }
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando::fuzz;
  const std::string_view input = asText(data, size);
  checkReadBack(input);
  checkRoundTrip(input);
  return 0;
}
