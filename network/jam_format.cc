/*
 * Turns the fixed-layout records of a JAM base into byte strings and back. The encoders append
 * little-endian numbers field by field through put16() and put32(), so the order of the calls is
 * the layout, and the decoders fetch the same fields by absolute offset through get16() and
 * get32(). A field moved on one side must therefore be moved on the other too. The header decoders
 * check length and signature before any offset is used; the get helpers themselves check no
 * bounds.
 */
#include "network/jam_format.h"

#include "errors/door_error.h"
#include "platform/message_base_files.h"

namespace mirvando::jam_format {
namespace {

// The explicit length keeps the closing NUL: built from the bare literal, the view would stop
// after three bytes and every later field would shift by one.
constexpr std::string_view kSignature{"JAM\0", 4};

void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint16_t get16(std::string_view bytes, std::size_t at) {
  // Going through unsigned char stops a byte of 0x80 or more from being sign-extended where char
  // is signed, which would set all the higher bits of the result.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int n = 3; n >= 0; --n) {
    // Starts at the highest byte, so the bytes 01 02 00 00 give 0x0201, or 513.
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(n)]);
  }
  return value;
}

void putSubfield(std::string& out, std::uint16_t kind, std::string_view data) {
  // An empty value leaves no record at all, so a message without a ReplyId simply lacks that
  // subfield. Otherwise "Bob" takes 11 bytes: 8 of subfield header and 3 of data.
  if (data.empty()) {
    return;
  }
  put16(out, kind);
  put16(out, 0);
  put32(out, static_cast<std::uint32_t>(data.size()));
  out.append(data);
}

}  // namespace

std::string encodeBaseHeader(const BaseHeader& header) {
  std::string out(kSignature);
  put32(out, header.DateCreated);
  put32(out, header.ModCounter);
  put32(out, header.ActiveMessages);
  put32(out, header.PasswordCrc);
  put32(out, header.BaseMessageNumber);
  // The signature and five numbers fill 24 bytes; this pads the other 1000 with zeros.
  out.resize(kBaseHeaderSize, '\0');
  return out;
}

std::optional<BaseHeader> decodeBaseHeader(std::string_view bytes) {
  if (bytes.size() < kBaseHeaderSize || bytes.substr(0, 4) != kSignature) {
    return std::nullopt;
  }
  // The braces fill BaseHeader by position, so these offsets depend on the order in which the
  // struct declares its members.
  return BaseHeader{get32(bytes, 4), get32(bytes, 8), get32(bytes, 12), get32(bytes, 16),
                    get32(bytes, 20)};
}

// Two 16-bit and seventeen 32-bit fields after the signature make up the 76 bytes. The fields
// written as constants must stay, since they hold the later ones at the offsets
// decodeFixedHeader() reads.
std::string encodeFixedHeader(const FixedHeader& header) {
  std::string out(kSignature);
  put16(out, kRevision);
  put16(out, 0);  // reserved
  put32(out, header.SubfieldLength);
  put32(out, 0);  // times read
  put32(out, header.MsgIdCrc);
  put32(out, header.ReplyCrc);
  put32(out, 0);  // reply to
  put32(out, 0);  // first reply
  put32(out, 0);  // next reply
  put32(out, header.DateWritten);
  put32(out, header.DateReceived);
  put32(out, header.DateProcessed);
  put32(out, header.Number);
  put32(out, header.Attributes);
  put32(out, 0);  // second attribute word
  put32(out, header.TextOffset);
  put32(out, header.TextLength);
  put32(out, kNone);  // password
  put32(out, 0);      // cost
  return out;
}

std::optional<FixedHeader> decodeFixedHeader(std::string_view bytes) {
  if (bytes.size() < kMessageHeaderSize || bytes.substr(0, 4) != kSignature ||
      get16(bytes, 4) != kRevision) {
    return std::nullopt;
  }
  FixedHeader header;
  // The offsets jump where a field is not kept: 12 (times read), 24 to 35 (reply links) and 56
  // (second attribute word).
  header.SubfieldLength = get32(bytes, 8);
  header.MsgIdCrc = get32(bytes, 16);
  header.ReplyCrc = get32(bytes, 20);
  header.DateWritten = get32(bytes, 36);
  header.DateReceived = get32(bytes, 40);
  header.DateProcessed = get32(bytes, 44);
  header.Number = get32(bytes, 48);
  header.Attributes = get32(bytes, 52);
  header.TextOffset = get32(bytes, 60);
  header.TextLength = get32(bytes, 64);
  return header;
}

std::string encodeSubfields(const JamMessage& message) {
  std::string out;
  putSubfield(out, subfield::kOAddress, message.OAddress);
  putSubfield(out, subfield::kSender, message.From);
  putSubfield(out, subfield::kReceiver, message.To);
  putSubfield(out, subfield::kSubject, message.Subject);
  putSubfield(out, subfield::kMsgId, message.MsgId);
  putSubfield(out, subfield::kReplyId, message.ReplyId);
  putSubfield(out, subfield::kPid, message.Pid);
  for (const std::string& kludge : message.Kludges) {
    putSubfield(out, subfield::kKludge, kludge);
  }
  return out;
}

// Walks the records front to back, cutting each one off the view. Fields set before a bad record
// stay set when the result is false, so the message is then only partly filled. A repeated named
// kind overwrites the earlier value, while kludges add up.
bool decodeSubfields(std::string_view bytes, JamMessage& message) {
  while (!bytes.empty()) {
    if (bytes.size() < kSubfieldHeaderSize) {
      return false;
    }
    const std::uint16_t kind = get16(bytes, 0);
    const std::uint32_t length = get32(bytes, 4);
    // Subtracting cannot wrap, because at least 8 bytes are known to be left. With 20 bytes left,
    // a length of 12 fits and 13 is refused.
    if (length > bytes.size() - kSubfieldHeaderSize) {
      return false;
    }
    const std::string_view data = bytes.substr(kSubfieldHeaderSize, length);
    switch (kind) {
      case subfield::kOAddress: message.OAddress = data; break;
      case subfield::kSender: message.From = data; break;
      case subfield::kReceiver: message.To = data; break;
      case subfield::kSubject: message.Subject = data; break;
      case subfield::kMsgId: message.MsgId = data; break;
      case subfield::kReplyId: message.ReplyId = data; break;
      case subfield::kPid: message.Pid = data; break;
      case subfield::kKludge: message.Kludges.emplace_back(data); break;
      default: break;
    }
    // Moves on by at least 8 bytes even for a zero length, so the loop always ends.
    bytes.remove_prefix(kSubfieldHeaderSize + length);
  }
  return true;
}

std::string encodeIndexEntry(const IndexEntry& entry) {
  std::string out;
  put32(out, entry.ReceiverCrc);
  put32(out, entry.HeaderOffset);
  return out;
}

IndexEntry decodeIndexEntry(std::string_view bytes) {
  return IndexEntry{get32(bytes, 0), get32(bytes, 4)};
}

void throwNotJam(const std::string& path, const std::string& reason) {
  throw DoorError(ErrorNumber::DeviceIoError, "read " + path + ": " + reason, reason);
}

BaseHeader readBaseHeader(MessageBaseFile& header_file, const std::string& path) {
  const auto base = decodeBaseHeader(header_file.readAt(0, kBaseHeaderSize));
  if (!base) {
    throwNotJam(path, "not a JAM message base (no JAM base header)");
  }
  // Reached only with a value present, as throwNotJam() never returns.
  return *base;
}

}  // namespace mirvando::jam_format
