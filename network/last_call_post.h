#ifndef MIRVANDO_NETWORK_LAST_CALL_POST_H_
#define MIRVANDO_NETWORK_LAST_CALL_POST_H_

// Posting a call to the network's data echo and reading back the calls the
// echo brought, over one JAM area (network/jam_base.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "network/ftn_address.h"
#include "network/jam_base.h"
#include "network/jam_message.h"
#include "network/last_call_message.h"
#include "platform/file_system.h"

namespace mirvando {

/// What one post is made of.
struct LastCallPost {
  NetworkCall Call;      // the fields of the body
  FtnAddress Address;    // this board's address
  std::string BbsName;   // for the Origin line
  std::string Program;   // for the PID and the tear line: "MIRVANDO 3.2"
  LocalMoment Now;       // the local clock at the post, with its offset from UTC
};

/// The message a post appends, MSGID still empty: from kLastCallFrom to
/// kLastCallTo with kLastCallSubject; attributes local and echomail; written
/// now (JAM's local seconds); OADDRESS the address; PID the program; the
/// kludges "CHRS: CP437 2" and "TZUTC: <+hhmm or -hhmm, no + sign>"; the text
/// composeLastCallBody's, then "--- <program>" and " * Origin: <BBS name>
/// (<address>)" each ended by CR, the name cut so that the line stays within
/// 79 bytes and its control bytes made blanks.
JamMessage lastCallMessage(const LastCallPost& post);

/// Appends the post's message to `base` (JamBase::append, which makes a
/// missing area) and returns it as written, with its number and MSGID. The
/// MSGID is "<address> <serial>", the serial 8 lower-case hex digits chosen
/// under the area's lock: the seconds since 1970 UTC, or one more than the
/// highest serial of this address among the area's newest 256 messages
/// where that is higher, so that nodes posting in the same second never give
/// two messages one MSGID. Raises what JamBase::append raises.
JamMessage postLastCall(JamBase& base, const LastCallPost& post, int lock_timeout_ms);

/// A call read back from the area.
struct ReceivedCall {
  NetworkCall Call;
  std::string MsgId;          // as the message holds it (may be empty)
  std::string OAddress;       // the OADDRESS subfield (may be empty)
  std::uint32_t Number = 0;   // the message's number in the area
  std::uint32_t DateWritten = 0;  // JAM's local seconds of the sending board
};

/// The newest `count` calls of the area, newest first: every message whose
/// body parseLastCallBody reads (whatever its subject), in either form; a
/// message whose MSGID was already met (the same message come by a second
/// route) is left out; deleted and broken messages are skipped, as
/// JamBase::visitNewest skips them, within `limits`. Raises only what
/// visitNewest raises for an area that cannot be read.
std::vector<ReceivedCall> newestLastCalls(JamBase& base, std::size_t count,
                                          const JamReadLimits& limits = {});

/// The seconds since 1970 of the moment read on the local clock (JAM's dates)
/// and in UTC (the offset taken off).
std::uint32_t jamLocalSeconds(const LocalMoment& moment);
std::uint32_t utcSeconds(const LocalMoment& moment);

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_LAST_CALL_POST_H_
