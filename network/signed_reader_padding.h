#ifndef MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_
#define MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_

// Debian's crashmail (1.7, amd64), the tosser most Linux boards run, reads
// each 32-bit number of a JAM header a byte at a time through a signed char:
// a byte from 0x80 on counts as negative, and the number comes out wrong. A
// message whose subfield length or text length holds such a byte cannot be
// read by it, and so is never exported: "Failed to read message"; the same
// goes for where its header and its text start in their files. Numbers whose
// four bytes are all below 0x80 read right, so a post is padded to such
// lengths with blanks no reader shows (after the program's name in the PID
// subfield, and as lines of blanks before the tear line), and its header and
// text start at such offsets, after bytes 0 that no index entry points to
// (readers find messages through the index, never by walking the files).

#include <cstdint>

#include "network/jam_message.h"

namespace mirvando {

/// Whether a reader that takes every byte as signed reads `value` right.
inline bool readsRightSigned(std::uint32_t value) { return (value & 0x80808080U) == 0; }

/// Pads the PID and the tear line of `message` (its MSGID already chosen) so
/// that its subfields' length and its text's length read right. A message
/// that would need more than a few KiB of blanks is left as it is.
void padForSignedReaders(JamMessage& message);

/// How many bytes 0 go at the end of a file of `size` bytes so that what is
/// written next starts at an offset that reads right: 0 when it already
/// does, and 0 where more than 64 KiB would be needed (a file past 8 MiB,
/// where the next such offset is megabytes away).
std::uint64_t fillerBeforeNext(std::uint64_t size);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_
