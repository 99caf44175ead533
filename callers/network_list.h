#ifndef MIRVANDO_CALLERS_NETWORK_LIST_H_
#define MIRVANDO_CALLERS_NETWORK_LIST_H_

// The network's list: the last callers of every board of an InterBBS
// last-callers echo, as the area's messages tell them, drawn in the frame
// and colours of the board's own list. Each message is another board's
// text and nothing in it is trusted: every field is made harmless as a
// caller's name is (control bytes and ESC as '?'), turned from UTF-8 into
// code page 437 as a board's UTF-8 names are, and cut to its column.
//
// A row's 73 characters (between the frame's blank and the closing blank):
//
//   caller 18 | board 19 | location 16 |date 7| time 6
//
// in the columns of the heading "CallerName", "Board", "Calling From",
// "Date" and "Time". The date and time take the forms of the board's own
// list (" Dec.24", " 9:05p") when the message's text can be read as one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "network/last_call_message.h"
#include "network/last_call_post.h"
#include "screen/colour_codes.h"
#include "screen/list_screen.h"

namespace mirvando {

/// One row of the network's list, each field harmless, code page 437, in its width.
struct NetworkRow {
  std::string Caller;  // 18
  std::string Board;   // 19
  std::string From;    // 16
  std::string Date;    // 7
  std::string Time;    // 6
};

/// Where each field stands in a row's 73 characters.
namespace network_row {
struct Place {
  std::size_t Start;
  std::size_t Length;
};
inline constexpr Place kCaller{0, 18};
inline constexpr Place kBoard{20, 19};
inline constexpr Place kFrom{41, 16};
inline constexpr Place kDate{58, 7};
inline constexpr Place kTime{67, 6};
}  // namespace network_row

/// The row for one call another board (or this one) sent.
NetworkRow networkRowFrom(const NetworkCall& call);

/// A message's date as the board's own list writes one (" Dec.24") when it
/// is MM/DD/YY with a month and day that exist; otherwise the text itself,
/// harmless, in the width of the column.
std::string networkDate(std::string_view text);

/// A message's time as the board's own list writes one (" 9:05p") when it
/// is H:MM or HH:MM with a, am, p or pm after it (either case) or nothing
/// (a 24-hour time); otherwise the text itself, harmless, in the column.
std::string networkTime(std::string_view text);

/// The rows of the list from the calls read back newest first (one for each
/// MSGID already), at most `most_rows`.
std::vector<NetworkRow> networkRows(const std::vector<ReceivedCall>& newest_first,
                                    std::size_t most_rows);

/// What the lines around the rows are made of: the board's own title colour,
/// display code and head breaks, so the two lists look alike.
struct NetworkListLook {
  std::string TitleLetter;
  std::string DisplayCode;
  float HeadBreaks = 1;
};

/// The words that end the network list's title, where the board's own list
/// names the board.
inline constexpr const char* kNetworkTitleName = "the network";

/// The whole text of the network list's file in the pass's form: the head
/// (title counting the rows), the rows newest first, the foot and the empty
/// last line. Each board's rows get a colour of their own, in the order the
/// boards first appear.
std::string composeNetworkList(ListPass pass, const NetworkListLook& look,
                               const std::vector<NetworkRow>& rows);

}  // namespace mirvando

#endif  // MIRVANDO_CALLERS_NETWORK_LIST_H_
