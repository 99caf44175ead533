/*
 * Builds the echo message for a call, appends it to a JAM area under a MSGID of its own, and reads
 * the calls of an area back. Posting composes the whole message first and leaves the MSGID to a
 * callback that JamBase::append runs, where the serials already in the area can be looked at.
 * Reading goes from the newest message to older ones and keeps those whose text parses as a call.
 * Times are handled twice over: local seconds date the message, UTC seconds start the serial.
 */
#include "network/last_call_post.h"

#include <set>

#include "network/civil_time.h"
#include "network/signed_reader_padding.h"

namespace mirvando {
namespace {

// FTN's limit for a line of a message's text, the Origin line's above all.
constexpr std::size_t kMaxOriginLine = 79;
// How far back the MSGID serial looks for this board's newest serial.
constexpr std::size_t kSerialLookBack = 256;

std::string originLine(const std::string& bbs_name, const std::string& address) {
  const std::string tail = " (" + address + ")";
  const std::string head = " * Origin: ";
  // The sizes are unsigned, so the comparison comes before the subtraction. For 21:1/100 the head
  // and tail take 11 bytes each and leave 57 for the name; an address too long for the line leaves
  // it none.
  const std::size_t room = kMaxOriginLine > head.size() + tail.size()
                               ? kMaxOriginLine - head.size() - tail.size()
                               : 0;
  return head + oneLine(bbs_name).substr(0, room) + tail;
}

// FTS-4008's TZUTC value: hours and minutes east of UTC, "-" before a
// zone west of it, no sign otherwise.
std::string tzutc(int offset_minutes) {
  // The digits are taken from the magnitude, as division of a negative number would give negative
  // remainders. -150 becomes 2 hours and 30 minutes, written "-0230".
  const int magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  const int hours = magnitude / 60 % 100;
  const int minutes = magnitude % 60;
  std::string text = offset_minutes < 0 ? "-" : "";
  text += static_cast<char>('0' + hours / 10);
  text += static_cast<char>('0' + hours % 10);
  text += static_cast<char>('0' + minutes / 10);
  text += static_cast<char>('0' + minutes % 10);
  return text;
}

std::string hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills in from the lowest digit at the right end. `n` has to be signed, or the loop would not
  // end.
  for (int n = 7; n >= 0; --n) {
    text[static_cast<std::size_t>(n)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

// The serial of a MSGID "<address> <8 hex digits>" of `address`.
std::optional<std::uint32_t> serialOf(std::string_view msgid, std::string_view address) {
  // The 9 is the blank and eight digits. Testing the size first keeps the index below in range and
  // the digits within 32 bits, and the blank keeps an address from matching as the start of a
  // longer one.
  if (msgid.size() != address.size() + 9 || msgid.substr(0, address.size()) != address ||
      msgid[address.size()] != ' ') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : msgid.substr(address.size() + 1)) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Seconds counted as JAM keeps them, in 32 bits: a moment before 1970 is 0.
std::uint32_t clamped(long long seconds) {
  if (seconds < 0) {
    return 0;
  }
  return seconds > 0xFFFFFFFFLL ? 0xFFFFFFFFU : static_cast<std::uint32_t>(seconds);
}

}  // namespace

std::uint32_t jamLocalSeconds(const LocalMoment& moment) {
  return clamped(secondsOfMoment(moment));
}

std::uint32_t utcSeconds(const LocalMoment& moment) {
  // The offset counts minutes east of UTC, so it is subtracted: at -420, 25200 seconds are added.
  return clamped(secondsOfMoment(moment) - moment.UtcOffsetMinutes * 60LL);
}

JamMessage lastCallMessage(const LastCallPost& post) {
  const std::string address = ftnAddressText(post.Address);
  JamMessage message;
  message.From = std::string(kLastCallFrom);
  message.To = std::string(kLastCallTo);
  message.Subject = std::string(kLastCallSubject);
  message.OAddress = address;
  message.Pid = oneLine(post.Program);
  message.Kludges = {"CHRS: CP437 2", "TZUTC: " + tzutc(post.Now.UtcOffsetMinutes)};
  message.Attributes = jam_attribute::kLocal | jam_attribute::kTypeEcho;
  message.DateWritten = jamLocalSeconds(post.Now);
  // The body ends in CR, so the tear line starts a line of its own. Both closing lines come after
  // the end marker, where parseLastCallBody no longer reads.
  message.Text = composeLastCallBody(post.Call) + "--- " + message.Pid + "\r" +
                 originLine(post.BbsName, address) + "\r";
  return message;
}

JamMessage postLastCall(JamBase& base, const LastCallPost& post, int lock_timeout_ms) {
  const std::string address = ftnAddressText(post.Address);
  const std::uint32_t now = utcSeconds(post.Now);
  JamMessage written;
  base.append(lastCallMessage(post), lock_timeout_ms, now, [&](JamMessage& message) {
    std::uint32_t serial = now;
    JamReadLimits limits;
    limits.MaxExamined = kSerialLookBack;
    base.visitNewest(
        limits,
        [&](const JamMessage& header) {
          const auto own = serialOf(header.MsgId, address);
          // Leaves `serial` one above the highest own serial met, in whatever order they come:
          // with ...d0 to ...d4 present and the clock at ...d0, the result is ...d5. The largest
          // 32-bit value is passed over because adding one would wrap to 0.
          if (own && *own >= serial && *own != 0xFFFFFFFFU) {
            serial = *own + 1;
          }
          return false;  // the text is not needed
        },
        [](JamMessage&) { return JamVisit::Continue; });
    // serialOf expects just this shape, one blank and eight digits; written otherwise, the board's
    // earlier serials would no longer be recognised.
    message.MsgId = address + " " + hex8(serial);
    padForSignedReaders(message);
    // Copied last, so that the caller gets the message with its MSGID and after the padding step.
    written = message;
  });
  return written;
}

std::vector<ReceivedCall> newestLastCalls(JamBase& base, std::size_t count,
                                          const JamReadLimits& limits) {
  std::vector<ReceivedCall> calls;
  // Needed because the callback below adds a call before it compares with `count`; without it a
  // count of 0 would return one.
  if (count == 0) {
    return calls;
  }
  std::set<std::string> seen;
  base.visitNewest(
      limits, [](const JamMessage&) { return true; },
      [&](JamMessage& message) {
        const auto call = parseLastCallBody(message.Text);
        // Parsing comes first, so a message that is no call does not enter its MSGID in `seen`. Of
        // several copies the newest is kept, as it is met first. Messages without a MSGID cannot
        // be compared and each count.
        if (!call || (!message.MsgId.empty() && !seen.insert(message.MsgId).second)) {
          return JamVisit::Continue;
        }
        calls.push_back({*call, message.MsgId, message.OAddress, message.Number,
                         message.DateWritten});
        return calls.size() < count ? JamVisit::Continue : JamVisit::Stop;
      });
  return calls;
}

}  // namespace mirvando
