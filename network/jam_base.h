#ifndef MIRVANDO_NETWORK_JAM_BASE_H_
#define MIRVANDO_NETWORK_JAM_BASE_H_

// A JAM message area: four files beside each other, named by the area's path
// with an extension each. <area>.jhr holds a header of the whole base (1024
// bytes: the signature "JAM" and byte 0, the creation date, a modification
// counter, the count of active messages, the number of the first message)
// and then each message's header with its subfields; <area>.jdt the
// messages' texts; <area>.jdx the index, 8 bytes a message in number order
// (the receiver's CRC, the offset of the header in .jhr); <area>.jlr the
// readers' last-read records, which the door never changes. All numbers are
// little-endian.
//
// Writing follows what the tools built on jamlib do, so that a tosser at work
// on the same area at the same moment and the door take turns: every change
// is made holding the write lock on byte 0 of <area>.jhr (an fcntl record
// lock, the one jamlib takes); the text goes first, then the header, then
// the index entry, then the base header, so that a reader that takes no lock
// finds either the whole message through the index or none of it.
//
// Reading starts from the end of the index and goes back, so its cost does
// not grow with the area. Every byte read is untrusted: a deleted message, a
// header that is not one, a subfield or text that runs past its file or past
// the limits, an index entry that points past the end are skipped, each
// read is bounded, and nothing read ever makes the door hold more than the
// limits allow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "network/jam_message.h"
#include "platform/message_base_files.h"

namespace mirvando {

/// How far a reading goes and how much it takes of one message.
struct JamReadLimits {
  std::size_t MaxExamined = 2000;        // index entries looked at, newest first
  std::uint32_t MaxSubfieldBytes = 8192; // a header's subfields together
  std::uint32_t MaxTextBytes = 65536;    // one message's text
};

/// What a reading met on its way.
struct JamReadCounts {
  std::size_t Examined = 0;  // index entries looked at
  std::size_t Deleted = 0;   // deleted messages skipped
  std::size_t Damaged = 0;   // entries, headers or texts skipped as broken or past the limits
};

enum class JamVisit { Continue, Stop };

/// How an area stands.
enum class JamAreaStandingKind {
  Usable,   // the four files are there, the base header is JAM's, the lock can be had
  Missing,  // no <area>.jhr: the first post makes the area
  Broken,   // a file is missing or cannot be opened for writing, or .jhr is not a JAM base
  Locked,   // the lock could not be had within the timeout
};

/// How an area stands, for the sysop's check.
struct JamAreaStanding {
  JamAreaStandingKind Kind = JamAreaStandingKind::Usable;
  std::string Detail;              // what was found, naming the file
  std::uint32_t ActiveMessages = 0;
  std::uint32_t IndexEntries = 0;
};

class JamBase {
 public:
  /// The area whose files are `area_path` plus ".jhr", ".jdt", ".jdx",
  /// ".jlr", opened through `files` at each operation (no file stays open
  /// between operations).
  JamBase(MessageBaseFiles& files, std::string area_path);

  /// Appends `message` as the newest of the area and returns its number.
  /// Holds the area's lock, waiting up to `lock_timeout_ms` for it (0: no
  /// end), from before anything is read to after everything is written.
  /// Where the area has no .jhr yet, it is made as jamlib makes one: the
  /// four files, the base header with `created_utc_seconds` (seconds since
  /// 1970 UTC) as its creation date, first message number 1, no password;
  /// a .jhr that is there is never emptied. Under the lock, before anything
  /// is written, `complete` (when given) may still change the message: what
  /// must be unique among the area's writers (the MSGID serial) is chosen
  /// there, while no other writer can add one. The header written is
  /// revision 1 with `message`'s dates and attributes, the MSGID's CRC
  /// (jamCrc32) and the reply's (0xFFFFFFFF for none), no password; the
  /// subfields in this order, each only when not empty: OADDRESS, sender,
  /// receiver, subject, MSGID, REPLYID, PID, then each kludge. The index
  /// entry carries the receiver's CRC; the base header's active count (unless
  /// the message is deleted) and modification counter go up by one.
  /// Raises DoorError: 70 when the lock cannot be had, 57 for an area whose
  /// files are not a JAM base (a bad signature, an index whose size is no
  /// multiple of 8, an offset past what JAM can hold), 53 for a missing .jdt,
  /// .jdx or .jlr beside an existing .jhr, and the file failures (61 disk
  /// full, 75 access denied, 76 no such folder). A failure part way leaves the
  /// index and the base header as they were: the message is not in the area.
  std::uint32_t append(JamMessage message, int lock_timeout_ms,
                       std::uint32_t created_utc_seconds,
                       const std::function<void(JamMessage&)>& complete = {});

  /// Goes through the area from its newest message back, at most
  /// `limits.MaxExamined` index entries. For each message that is whole and
  /// within the limits and not deleted, `wanted` is asked first with the
  /// header and subfields only (Text empty); a wanted message's text is then
  /// read and `visit` given the whole message, until it answers Stop. A
  /// broken message is skipped and counted, never raised. Raises DoorError
  /// only when the area itself cannot be read: 53 for a missing file, 57 for
  /// a .jhr that is not a JAM base, the file failures.
  JamReadCounts visitNewest(const JamReadLimits& limits,
                            const std::function<bool(const JamMessage&)>& wanted,
                            const std::function<JamVisit(JamMessage&)>& visit);

  /// The newest `count` messages (newest first), as visitNewest finds them.
  std::vector<JamMessage> newest(std::size_t count, const JamReadLimits& limits = {});

  /// How the area stands: its files, its base header, its lock (taken within
  /// `lock_timeout_ms` and let go at once). Makes no file, changes none;
  /// raises nothing.
  JamAreaStanding standing(int lock_timeout_ms);

 private:
  MessageBaseFiles& files_;
  std::string area_path_;
};

}  // namespace mirvando

#endif  // MIRVANDO_NETWORK_JAM_BASE_H_
