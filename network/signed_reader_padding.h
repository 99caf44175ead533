#ifndef MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_
#define MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_

// Debian's crashmail (1.7, amd64), the tosser most Linux boards run, reads
// each 32-bit number of a JAM header a byte at a time through a signed char:
// a byte from 0x80 on counts as negative, and the number comes out wrong. A
// message whose subfield length or text length holds such a byte cannot be
// read by it, and so is never exported: "Failed to read message". Lengths
// whose four bytes are all below 0x80 read right, so a post is padded to
// such lengths with blanks no reader shows: after the program's name in the
// PID subfield, and before the CR that ends the tear line.

#include <cstdint>

#include "network/jam_message.h"

namespace mirvando {

/// Whether a reader that takes every byte as signed reads `value` right.
inline bool readsRightSigned(std::uint32_t value) { return (value & 0x80808080U) == 0; }

/// Pads the PID and the tear line of `message` (its MSGID already chosen) so
/// that its subfields' length and its text's length read right. A message
/// that would need more than a few KiB of blanks is left as it is.
void padForSignedReaders(JamMessage& message);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_SIGNED_READER_PADDING_H_
