#ifndef MIRVANDO_SCREEN_PAGER_H_
#define MIRVANDO_SCREEN_PAGER_H_

// When the list display stops for a MORE prompt. The count starts 8 below a
// page, so the first page is 29 lines and every later one 21: the prompt comes
// after the 29th line, the 50th, the 71st, ... even when that line is the
// list's last.

#include <string_view>

namespace mirvando {

class Pager {
 public:
  /// Counts one line sent; true when the MORE prompt is due now.
  bool lineSent() { return ++PageCounter == kPageLength; }

  /// After the MORE prompt has been answered: a new page starts.
  void promptAnswered() { PageCounter = 0; }

  static constexpr int kFirstPageHeadStart = -8;
  static constexpr int kPageLength = 21;

  int PageCounter = kFirstPageHeadStart;
};

/// Whether the answer to a MORE prompt stops the display: "S" after
/// upper-casing, one byte exactly (an extended key never stops it).
inline bool isStopAnswer(std::string_view key) { return key == "S" || key == "s"; }

}  // namespace mirvando

#endif  // MIRVANDO_SCREEN_PAGER_H_
