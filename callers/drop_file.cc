#include "callers/drop_file.h"

#include <vector>

#include "text/numeric_value.h"
#include "text/text_lines.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

using namespace drop_line;

bool holds(const LevelList& levels, float level) {
  for (float slot : levels) {
    if (slot == level) {
      return true;
    }
  }
  return false;
}

}  // namespace

void parseLevelList(std::string_view settings_text, LevelList& slots) {
  // The appended zero ends every list, and its blanks make sure each token,
  // the last one included, is followed by a blank.
  std::string rest = std::string(withoutLeadingBlanks(settings_text)) + " 0 ";
  for (float& slot : slots) {
    const std::size_t blank = rest.find(' ');
    slot = numericValue(std::string_view(rest).substr(0, blank));
    if (slot == 0.0f) {
      return;
    }
    rest = std::string(withoutLeadingBlanks(std::string_view(rest).substr(blank)));
  }
}

DropFile readDropFile(std::string_view file_text) {
  DropFile drop_file;
  // The caller typed the texts of some lines, so only a real line end may end
  // one: a CR or a byte 26 inside a name, or a name that begins with a 26,
  // must not move or drop the lines after it.
  const std::vector<std::string> lines = splitTextLines(file_text, kDropFileLineRules);
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    drop_file.DropLines[n] = lines[n - 1];
  }
  const std::string& graphics = drop_file.line(kGraphicsLine);
  drop_file.GraphicsMode = graphics == "7E" ? "GR" : graphics;
  return drop_file;
}

Screening screenCaller(const DropFile& drop_file, const LevelList& exempt_levels,
                       const LevelList& quiet_levels) {
  const float level = numericValue(drop_file.line(kLevelLine));
  if (holds(exempt_levels, level)) {
    return Screening::Exempt;
  }
  if (holds(quiet_levels, level)) {
    return Screening::Quiet;
  }
  return Screening::Listed;
}

}  // namespace mirvando
