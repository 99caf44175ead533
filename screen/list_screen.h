#ifndef MIRVANDO_SCREEN_LIST_SCREEN_H_
#define MIRVANDO_SCREEN_LIST_SCREEN_H_

#include <string>
#include <string_view>

#include "screen/colour_codes.h"

namespace mirvando {

/// The version text shown in the credit line.
inline constexpr const char* kVersionText = "3.2";

/// What the lines above the rows are made of.
struct ListHeadInputs {
  std::string CallerCount;  // the 4-character count field (" 7  ") or longer for 1000+
  std::string BbsName;
  std::string ColumnALabel;
  std::string ColumnBLabel;
  // The 63 characters of the heading before the labels; empty: the board's
  // own list's "CallerName ... Time".
  std::string HeadingText;
  std::string DisplayCode;
  float HeadBreaks = 1;  // K, at least 1; its whole part is the number of line ends
};

/// The title line (without its line end).
std::string composeTitleLine(const ScreenCodes& codes, std::string_view count,
                             std::string_view bbs_name);

/// The lines from the first line to the separator, each ending in CR LF.
std::string composeListHead(ListPass pass, const ScreenCodes& codes, const ListHeadInputs& inputs);

/// The bottom border, its reset, CR LF, the credit line and CR LF.
std::string composeListFoot(const ScreenCodes& codes);

}  // namespace mirvando

#endif  // MIRVANDO_SCREEN_LIST_SCREEN_H_
