#ifndef MIRVANDO_NETWORK_LAST_CALL_MESSAGE_H_
#define MIRVANDO_NETWORK_LAST_CALL_MESSAGE_H_

// The InterBBS last-callers message that boards of a network post to a data
// echo for each call, and read back to show who called where. Its body, lines
// ended by CR, comes in two forms:
//
//   >>> BEGIN                 BEGIN
//   <alias>                   <epoch|alias|city|country|client|door|bbs|url|system>
//   <BBS name>                <one row of those fields>
//   <MM/DD/YY>                END
//   <time: 07:04a, 7:04am>
//   <location>
//   <operating system>
//   <telnet address>
//   >>> END
//
// where every line between the markers is ROT47-encoded; the door writes the
// first and reads both. Kludge lines, a tear line, an Origin line and
// SEEN-BY lines around the markers are passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mirvando {

/// One call on one board, as the message carries it: texts in whatever the
/// sending board wrote (CP437 or UTF-8), untrusted when read.
struct NetworkCall {
  std::string Alias;
  std::string Bbs;
  std::string Date;      // MM/DD/YY
  std::string Time;      // 07:04a (the door's), 7:04am (others')
  std::string Location;
  std::string System;    // the operating system
  std::string Telnet;    // the board's telnet address
  bool operator==(const NetworkCall&) const = default;
};

/// Who the message is from and to, and its subject, as the network's mods
/// write them.
inline constexpr std::string_view kLastCallFrom = "ibbslastcall";
inline constexpr std::string_view kLastCallTo = "All";
inline constexpr std::string_view kLastCallSubject = "ibbslastcall-data";

/// ROT47: each byte 33 to 126 moved 47 places on within that range (wrapping
/// round), every other byte as it is. Applied twice it gives the text back.
std::string rot47(std::string_view text);

/// The first form's body: ">>> BEGIN" CR, the seven fields ROT47-encoded,
/// each followed by CR, ">>> END" CR. A control byte (0 to 31, 127) inside a
/// field becomes a blank, so that no field can end its line early or add one,
/// and a field whose encoding is the end marker itself is left empty.
std::string composeLastCallBody(const NetworkCall& call);

/// The call a body carries, in either form; nothing when it carries none:
/// no marker line, no end marker, fewer than seven lines (first form) or no
/// header naming at least the alias and bbs fields with a row beside it
/// (second form). Lines may end in CR, LF or CR LF. Of the first form's
/// lines, the first seven after the marker are the fields. In the second
/// form the location is "city, country" (either alone when the other is
/// empty), the date and time come from the epoch (seconds since 1970, UTC)
/// as MM/DD/YY and 07:04a, the telnet address from url. Each field is
/// trimmed of blanks and cut to 255 bytes; only the first 64 KiB of the body
/// and its first 200 lines are looked at.
std::optional<NetworkCall> parseLastCallBody(std::string_view body);

/// `text` with each control byte (0 to 31, 127) made a blank: a field of
/// one line that nothing in it can end or add to.
std::string oneLine(std::string_view text);

/// The date and time fields as the door writes them: "09/30/26", "07:04a"
/// (hour 1 to 12 with two digits, "a" before noon, "p" from noon).
std::string lastCallDate(const LocalMoment& moment);
std::string lastCallTime(const LocalMoment& moment);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_LAST_CALL_MESSAGE_H_
