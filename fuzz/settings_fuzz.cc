// The settings file as the sysop wrote it: read into its 16 lines, then into
// the settings values, then into what the values feed at once (the list
// length, the head of the list, the colour of the title).
//
// A settings failure is an accepted outcome: fewer than 16 lines (62), a
// number beyond a float (6), a walk past the choice list (4), row tables out
// of range (9) or too many head breaks (14). Anything else is a fault, and
// settings that were accepted must give values the rest of the run can use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "callers/list_file.h"
#include "fuzz/fuzz_check.h"
#include "screen/colour_codes.h"
#include "screen/list_screen.h"
#include "text/month_names.h"

namespace mirvando::fuzz {
namespace {

bool isMonthName(std::string_view text, bool upper) {
  for (std::string_view month : kMonthNames) {
    std::string name(month);
    if (upper) {
      for (char& c : name) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      }
    }
    if (text == name) {
      return true;
    }
  }
  return false;
}

void checkLines(const SettingsLines& lines) {
  FUZZ_CHECK(lines[0].empty());
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    FUZZ_CHECK(line.find_first_of(";\r\n\x1a") == std::string::npos);
    FUZZ_CHECK(line.empty() || line.back() != ' ');
  }
}

void checkChoices(const Settings& settings) {
  const std::string& letter = settings.TitleLetter;
  FUZZ_CHECK(letter.empty() || (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'n') ||
             isMonthName(letter, false));
  FUZZ_CHECK(letter.empty() == !(settings.TitleColourNumber >= 1.0f));

  const std::string& type = settings.BbsType;
  const bool names_type = type.size() == 1 && type[0] >= 'A' && type[0] <= 'D';
  FUZZ_CHECK(type.empty() || names_type || isMonthName(type, true));
  // Only a BBS type has display codes, and every type has its second one.
  FUZZ_CHECK(names_type || (settings.DisplayCode1.empty() && settings.DisplayCode2.empty()));
  FUZZ_CHECK(!names_type || (!settings.DisplayCode1.empty() && !settings.DisplayCode2.empty()));
}

void checkValues(const Settings& settings) {
  for (float value : {settings.ListLength, settings.ColumnAChoice, settings.ColumnBChoice,
                      settings.AlertCount, settings.HeadBreaks, settings.TitleColourNumber,
                      settings.BbsTypeNumber}) {
    FUZZ_CHECK(std::isfinite(value));
  }
  FUZZ_CHECK(settings.RowTableSize >= 1 && settings.RowTableSize <= 16383);
  FUZZ_CHECK(settings.HeadBreaks >= 1.0f && settings.HeadBreaks <= 16383.0f);
  const int list_length = usableListLength(settings.ListLength);
  FUZZ_CHECK(list_length >= 1 && list_length <= settings.RowTableSize);
}

// Settings that were accepted must build the head of either list file, so
// that no list fails after its old rows have been read.
void checkHead(const Settings& settings) {
  const std::string bbs_name = bbsNameFrom(settings.BbsNameLine, kDefaultBbsName);
  for (ListPass pass : {ListPass::Colour, ListPass::Plain}) {
    const ScreenCodes codes = buildScreenCodes(pass, settings.TitleLetter, 1, 35);
    ListHeadInputs inputs;
    inputs.CallerCount = callerCount(1);
    inputs.BbsName = bbs_name;
    inputs.ColumnALabel = "Baud";
    inputs.ColumnBLabel = "Node";
    inputs.DisplayCode = settings.FirstCodeWanted ? settings.DisplayCode1 : settings.DisplayCode2;
    inputs.HeadBreaks = settings.HeadBreaks;
    const std::string head = composeListHead(pass, codes, inputs);
    FUZZ_CHECK(head.size() >= 2 && head.compare(head.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(head.find('\xc7') != std::string::npos);
    FUZZ_CHECK(!composeListFoot(codes).empty());
  }
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando;
  using namespace mirvando::fuzz;
  SettingsLines lines;
  if (!succeeds({ErrorNumber::InputPastEndOfFile}, [&] { lines = readSettings(asText(data, size)); })) {
    return 0;
  }
  checkLines(lines);
  Settings settings;
  try {
    settings = deriveSettings(lines);
  } catch (const DoorError& error) {
    // A name that holds byte 0 can be no file; any other failure is one of
    // the settings' own.
    if (error.number() == ErrorNumber::BadFileName) {
      bool name_holds_nul = false;
      for (std::size_t n = 2; n <= 4; ++n) {
        name_holds_nul = name_holds_nul || lines[n].find('\0') != std::string::npos;
      }
      FUZZ_CHECK(name_holds_nul);
      return 0;
    }
    FUZZ_CHECK(error.number() == ErrorNumber::Overflow ||
               error.number() == ErrorNumber::OutOfData ||
               error.number() == ErrorNumber::SubscriptOutOfRange ||
               error.number() == ErrorNumber::OutOfStringSpace);
    return 0;
  }
  for (const std::string* path :
       {&settings.DropFilePath, &settings.PlainListPath, &settings.HistoryPath}) {
    FUZZ_CHECK(path->find('\0') == std::string::npos);
  }
  checkValues(settings);
  checkChoices(settings);
  checkHead(settings);
  return 0;
}
