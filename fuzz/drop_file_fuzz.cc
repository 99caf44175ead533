// The drop file as the BBS wrote it, with the caller's own texts in it, and
// the two level lists of the settings that screen the caller.
//
// The input's first line is the exempt level text, its second line the quiet
// level text (LF ends both), and the rest is the drop file. So a seed is an
// ordinary DOOR.SYS (or DOOR32.SYS, which the same text is also read as)
// with two short lines in front.
//
// Reading the drop file never fails; a number beyond a float (6) is the one
// accepted failure of the level lists, the screening and the caller's row.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "callers/caller_record.h"
#include "callers/door32_file.h"
#include "callers/drop_file.h"
#include "callers/list_file.h"
#include "fuzz/fuzz_check.h"
#include "link/device_string.h"
#include "link/port_setup.h"
#include "text/text_pieces.h"
#include "screen/colour_codes.h"
#include "text/numeric_value.h"

namespace mirvando::fuzz {
namespace {

// The next LF-ended line of the input's own head (the two level lists).
std::string_view takeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

// Parses a level list; the slots past a zero or a failure stay 0.
LevelList levelList(std::string_view text) {
  LevelList slots{};
  succeeds({ErrorNumber::Overflow}, [&] { parseLevelList(text, slots); });
  bool ended = false;
  for (float slot : slots) {
    FUZZ_CHECK(std::isfinite(slot));
    FUZZ_CHECK(!ended || slot == 0.0f);
    ended = ended || slot == 0.0f;
  }
  return slots;
}

bool holds(const LevelList& levels, float level) {
  for (float slot : levels) {
    if (slot == level) {
      return true;
    }
  }
  return false;
}

void checkLines(const DropFile& drop_file, std::string_view text) {
  FUZZ_CHECK(drop_file.DropLines[0].empty());
  std::size_t bytes = 0;
  for (const std::string& line : drop_file.DropLines) {
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    bytes += line.size();
  }
  FUZZ_CHECK(bytes <= text.size());

  const std::string& graphics = drop_file.line(20);
  FUZZ_CHECK(drop_file.GraphicsMode == (graphics == "7E" ? std::string("GR") : graphics));

  // Line n as the BBS wrote it: CR LF or LF alone ends a line, a CR alone
  // is a byte of the line (a caller may type one into a name); a byte 26
  // ends the file only where nothing but line ends and more 26s follow it,
  // and elsewhere is a byte of the line; nothing after line 29 is kept.
  std::string_view rest = text;
  std::size_t tail = rest.size();
  while (tail > 0 &&
         (rest[tail - 1] == '\r' || rest[tail - 1] == '\n' || rest[tail - 1] == '\x1a')) {
    --tail;
  }
  const std::size_t mark = rest.find('\x1a', tail);
  if (mark != std::string_view::npos) {
    rest = rest.substr(0, mark);
  }
  for (int n = 1; n <= kDropFileReadLimit; ++n) {
    std::string_view expected;
    if (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      expected = rest.substr(0, lf);
      rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
      if (lf != std::string_view::npos && !expected.empty() && expected.back() == '\r') {
        expected.remove_suffix(1);
      }
    }
    FUZZ_CHECK(drop_file.line(n) == expected);
  }
}

void checkScreening(const DropFile& drop_file, const LevelList& exempt, const LevelList& quiet) {
  Screening screening = Screening::Listed;
  if (!succeeds({ErrorNumber::Overflow},
                [&] { screening = screenCaller(drop_file, exempt, quiet); })) {
    return;
  }
  const float level = numericValue(drop_file.line(15));
  FUZZ_CHECK((screening == Screening::Exempt) == holds(exempt, level));
  FUZZ_CHECK((screening == Screening::Quiet) == (!holds(exempt, level) && holds(quiet, level)));
}

// The caller's row must keep its widths whatever the drop file holds: the
// list is read back by position.
void checkRecord(const DropFile& drop_file) {
  for (float choice = 1.0f; choice <= 5.0f; choice += 1.0f) {
    CallerRecord record;
    takeNameAndFrom(drop_file, record);
    const LocalTime now{9, 15, 13, 5};
    if (!succeeds({ErrorNumber::Overflow}, [&] {
          buildCallerRecord(drop_file, ColumnChoices{choice, choice}, now, record);
        })) {
      continue;
    }
    finishColumns(record);
    FUZZ_CHECK(record.Name.size() == 24 && record.From.size() == 19);
    FUZZ_CHECK(record.VisitDate.size() == 7 && record.VisitTime.size() == 6);
    FUZZ_CHECK(record.ColumnA.size() == 5 && record.ColumnB.size() == 4);
    FUZZ_CHECK(record.ColumnALabel.size() == 4 && record.ColumnBLabel.size() == 4);
    const ScreenCodes colour = buildScreenCodes(ListPass::Colour, "a", 1, 35);
    const ScreenCodes plain = buildScreenCodes(ListPass::Plain, "a", 1, 35);
    FUZZ_CHECK(composeNewRow(ListPass::Colour, colour, record).size() == 91);
    FUZZ_CHECK(composeNewRow(ListPass::Plain, plain, record).size() == 77);
  }
}

// A DOOR32.SYS rate the port reads as a whole number, however large, gives a
// locked speed the device string takes; the speed keeps the rate.
void checkPortSpeed(const DropFile& drop) {
  const std::string_view rate = withoutLeadingBlanks(drop.line(2));
  if (rate.empty() || rate.find_first_not_of("0123456789") != std::string_view::npos) {
    return;
  }
  LinkRequest request;
  request.Speed = drop.line(2);
  request.LockedSpeed = drop.line(5);
  request.UseLockedSpeed = true;
  const PortSettings settings = parseDeviceString("COM1:" + portSpeedFor(request) + ",N,8,1");
  const std::string_view digits = rate.substr(std::min(rate.find_first_not_of('0'), rate.size()));
  const bool fits = digits.size() < 5 || (digits.size() == 5 && digits <= "65535");
  const unsigned long expected = fits && !digits.empty() ? std::stoul(std::string(digits)) : 0;
  FUZZ_CHECK(settings.Speed == expected);
}

// The same text read as a DOOR32.SYS: a port word the link knows, a line in
// the form of MIRVANDO_COM1, and a graphics word the display knows.
void checkDoor32(std::string_view text, const LevelList& exempt, const LevelList& quiet) {
  for (Com1Variable com1 : {Com1Variable::Unset, Com1Variable::Set}) {
    const Door32Call call = readDoor32File(text, com1);
    const DropFile& drop = call.Drop;
    FUZZ_CHECK(drop.line(1) == "COM0:" || drop.line(1) == "COM1:");
    const PortLine& line = call.HandedOverLine;
    FUZZ_CHECK(drop.line(1) == "COM1:" || line.Kind == LineKind::Unset);
    FUZZ_CHECK(line.Kind == LineKind::Unset || line.Kind == LineKind::Stdio ||
               (line.Kind == LineKind::Descriptor && line.Source == LineSource::DropFile));
    FUZZ_CHECK(drop.line(3) == "8" && drop.line(11).empty());
    FUZZ_CHECK(drop.GraphicsMode == "GR" || drop.GraphicsMode == "NG");
    checkPortSpeed(drop);
    checkScreening(drop, exempt, quiet);
    checkRecord(drop);
  }
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando;
  using namespace mirvando::fuzz;
  std::string_view input = asText(data, size);
  const LevelList exempt = levelList(takeLine(input));
  const LevelList quiet = levelList(takeLine(input));
  const DropFile drop_file = readDropFile(input);
  checkLines(drop_file, input);
  checkScreening(drop_file, exempt, quiet);
  checkRecord(drop_file);
  checkDoor32(input, exempt, quiet);
  return 0;
}
