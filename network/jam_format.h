#ifndef MIRVANDO_NETWORK_JAM_FORMAT_H_
#define MIRVANDO_NETWORK_JAM_FORMAT_H_

// The records of a JAM base as bytes (all numbers little-endian): the base
// header at the start of .jhr, a message's fixed header and its subfields,
// an index entry. Decoding checks only the record's own form; where a record
// points is the reader's to check. What the writer and the reader share
// beyond the bytes: how a file that is no JAM file is told, and reading the
// base header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "network/jam_message.h"

namespace mirvando {
class MessageBaseFile;
}  // namespace mirvando

namespace mirvando::jam_format {

inline constexpr std::size_t kBaseHeaderSize = 1024;
inline constexpr std::size_t kMessageHeaderSize = 76;
inline constexpr std::size_t kIndexEntrySize = 8;
inline constexpr std::size_t kSubfieldHeaderSize = 8;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFU;  // no CRC, no password, a deleted index entry
inline constexpr std::uint16_t kRevision = 1;
// jamlib's lock of the whole area: a write lock on byte 0 of the .jhr, one
// byte long.
inline constexpr std::uint64_t kLockOffset = 0;
inline constexpr std::uint64_t kLockLength = 1;

/// The subfield kinds the door writes or reads.
namespace subfield {
inline constexpr std::uint16_t kOAddress = 0;
inline constexpr std::uint16_t kSender = 2;
inline constexpr std::uint16_t kReceiver = 3;
inline constexpr std::uint16_t kMsgId = 4;
inline constexpr std::uint16_t kReplyId = 5;
inline constexpr std::uint16_t kSubject = 6;
inline constexpr std::uint16_t kPid = 7;
inline constexpr std::uint16_t kKludge = 2000;
}  // namespace subfield

struct BaseHeader {
  std::uint32_t DateCreated = 0;  // seconds since 1970 UTC
  std::uint32_t ModCounter = 0;
  std::uint32_t ActiveMessages = 0;
  std::uint32_t PasswordCrc = kNone;
  std::uint32_t BaseMessageNumber = 1;
};

/// The 1024 bytes of a base header, signature included, the rest zero.
std::string encodeBaseHeader(const BaseHeader& header);
/// The base header `bytes` begin with; nothing unless they are at least
/// 1024 bytes that start with JAM's signature.
std::optional<BaseHeader> decodeBaseHeader(std::string_view bytes);

/// Raises 57, "read `path`: `reason`": the file is no JAM file as the door
/// reads one.
[[noreturn]] void throwNotJam(const std::string& path, const std::string& reason);
/// The base header at the front of the .jhr `header_file` (named `path`);
/// raises as throwNotJam() does when it holds none.
BaseHeader readBaseHeader(MessageBaseFile& header_file, const std::string& path);

/// A message's fixed header: what JamMessage does not hold by name.
struct FixedHeader {
  std::uint32_t SubfieldLength = 0;
  std::uint32_t MsgIdCrc = kNone;
  std::uint32_t ReplyCrc = kNone;
  std::uint32_t Number = 0;
  std::uint32_t Attributes = 0;
  std::uint32_t DateWritten = 0;
  std::uint32_t DateReceived = 0;
  std::uint32_t DateProcessed = 0;
  std::uint32_t TextOffset = 0;
  std::uint32_t TextLength = 0;
};

/// The 76 bytes of a revision-1 header: no reply links, never read, no
/// password, no cost.
std::string encodeFixedHeader(const FixedHeader& header);
/// The header `bytes` begin with; nothing unless they hold 76 bytes with
/// JAM's signature and revision 1.
std::optional<FixedHeader> decodeFixedHeader(std::string_view bytes);

/// The message's subfields, in the order JamBase::append documents.
std::string encodeSubfields(const JamMessage& message);
/// Sets the message's named fields and kludges from the subfields `bytes`
/// hold whole (other kinds are passed over); false when a subfield runs past
/// the end of `bytes`.
bool decodeSubfields(std::string_view bytes, JamMessage& message);

struct IndexEntry {
  std::uint32_t ReceiverCrc = kNone;
  std::uint32_t HeaderOffset = kNone;
};
std::string encodeIndexEntry(const IndexEntry& entry);
/// The entry of the 8 bytes at `bytes`' front (there must be 8).
IndexEntry decodeIndexEntry(std::string_view bytes);

}  // namespace mirvando::jam_format

#endif  // MIRVANDO_NETWORK_JAM_FORMAT_H_
