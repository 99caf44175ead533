#ifndef MIRVANDO_NETWORK_JAM_MESSAGE_H_
#define MIRVANDO_NETWORK_JAM_MESSAGE_H_

// One message of a JAM message base, as the door writes it and reads it
// back: the header's fields that matter to a board, its subfields by name,
// and its text. Numbers are the base's own (the first message of a new area
// is 1).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {

/// The attribute bits of a message header that the door sets or looks at.
namespace jam_attribute {
inline constexpr std::uint32_t kLocal = 0x00000001;     // written on this board
inline constexpr std::uint32_t kSent = 0x00000010;      // the tosser has exported it
inline constexpr std::uint32_t kTypeEcho = 0x01000000;  // echomail: the tosser exports it to the echo
inline constexpr std::uint32_t kDeleted = 0x80000000;   // gone: readers skip it
}  // namespace jam_attribute

struct JamMessage {
  std::uint32_t Number = 0;  // set by the base: its place in the area
  std::string From;          // sender's name
  std::string To;            // receiver's name ("All" in an echo)
  std::string Subject;
  std::string MsgId;         // "<address> <8 hex digits>", unique per message
  std::string ReplyId;       // the MSGID this one answers; empty for none
  std::string OAddress;      // the address it was written at ("21:1/100")
  std::string Pid;           // the program that wrote it ("MIRVANDO 3.2")
  // Other control lines without their leading byte 1, in order:
  // "CHRS: CP437 2", "TZUTC: 0100".
  std::vector<std::string> Kludges;
  std::string Text;  // the body, lines ended by CR, with its tear line and Origin line
  std::uint32_t Attributes = 0;  // jam_attribute bits
  // Dates as JAM holds them: seconds since 1970-01-01 00:00 counted on the
  // board's local clock (the local date and time read as if it were UTC), as
  // the tossers write and read them; 0 for none.
  std::uint32_t DateWritten = 0;
  std::uint32_t DateReceived = 0;
  std::uint32_t DateProcessed = 0;
};

/// JAM's CRC-32 of a name or a MSGID: the bytes with A to Z taken as a to
/// z (no other byte changes), polynomial 0xEDB88320, started from 0xFFFFFFFF
/// and not inverted at the end, as the index's receiver CRC and the header's
/// MSGID CRC are made. The CRC of an empty text is 0xFFFFFFFF, the value
/// for "none".
std::uint32_t jamCrc32(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_JAM_MESSAGE_H_
