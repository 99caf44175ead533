#ifndef MIRVANDO_TEXT_MONTH_NAMES_H_
#define MIRVANDO_TEXT_MONTH_NAMES_H_

// The month names the list shows in its date column. September is the one
// name of four letters; the date column is laid out around it.

#include <array>
#include <string_view>

namespace mirvando {

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};

/// The name of month 1 to 12; the empty text for any other number.
inline std::string_view monthName(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month - 1)]
                                   : std::string_view();
}

}  // namespace mirvando

#endif  // MIRVANDO_TEXT_MONTH_NAMES_H_
