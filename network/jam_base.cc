#include "network/jam_base.h"

#include <algorithm>
#include <memory>

#include "errors/door_error.h"
#include "network/jam_format.h"
#include "network/signed_reader_padding.h"

namespace mirvando {
namespace {

using jam_format::kBaseHeaderSize;
using jam_format::kIndexEntrySize;
using jam_format::kLockLength;
using jam_format::kLockOffset;
using jam_format::kMessageHeaderSize;
using jam_format::kNone;
using jam_format::readBaseHeader;
using jam_format::throwNotJam;


// Offsets and lengths JAM keeps in 32 bits.
std::uint32_t jamOffset(std::uint64_t value, const std::string& path) {
  if (value > 0xFFFFFFFFULL) {
    throwNotJam(path, "past the 4 GiB a JAM file can hold");
  }
  return static_cast<std::uint32_t>(value);
}

struct AreaFiles {
  std::unique_ptr<MessageBaseFile> Header;
  std::unique_ptr<MessageBaseFile> Text;
  std::unique_ptr<MessageBaseFile> Index;
};

// A new area, made as jamlib makes one, in the .jhr that this run has just
// found empty under the lock. An index already there would give the new
// messages the numbers of old ones, so it must be empty as well.
AreaFiles makeArea(MessageBaseFiles& files, const std::string& area,
                   std::unique_ptr<MessageBaseFile> header, std::uint32_t created) {
  AreaFiles made{std::move(header), files.open(area + ".jdt", BaseFileAccess::ReadWriteCreate),
                 files.open(area + ".jdx", BaseFileAccess::ReadWriteCreate)};
  files.open(area + ".jlr", BaseFileAccess::ReadWriteCreate);
  if (made.Index->size() != 0) {
    throwNotJam(area + ".jhr", "empty beside an index that is not");
  }
  jam_format::BaseHeader base;
  base.DateCreated = created;
  base.ModCounter = 1;  // jamlib counts the writing of a new base's header as its first change
  made.Header->writeAt(0, jam_format::encodeBaseHeader(base));
  made.Header->flush();
  return made;
}

std::unique_ptr<MessageBaseFile> openHeaderForWriting(MessageBaseFiles& files,
                                                      const std::string& path) {
  try {
    return files.open(path, BaseFileAccess::ReadWrite);
  } catch (const DoorError& error) {
    if (error.number() != ErrorNumber::FileNotFound) {
      throw;
    }
  }
  return files.open(path, BaseFileAccess::ReadWriteCreate);
}

std::string headerBytes(const JamMessage& message, std::uint32_t text_offset) {
  const std::string subfields = jam_format::encodeSubfields(message);
  jam_format::FixedHeader fixed;
  fixed.SubfieldLength = static_cast<std::uint32_t>(subfields.size());
  fixed.MsgIdCrc = jamCrc32(message.MsgId);
  fixed.ReplyCrc = jamCrc32(message.ReplyId);
  fixed.Number = message.Number;
  fixed.Attributes = message.Attributes;
  fixed.DateWritten = message.DateWritten;
  fixed.DateReceived = message.DateReceived;
  fixed.DateProcessed = message.DateProcessed;
  fixed.TextOffset = message.Text.empty() ? 0 : text_offset;
  fixed.TextLength = static_cast<std::uint32_t>(message.Text.size());
  return jam_format::encodeFixedHeader(fixed) + subfields;
}

// Writes the message's text, header and index entry and counts it in the
// base header, in that order, each on the disk before the next: the index
// entry, which makes the message visible, comes only once all it points to
// is there.
void writeMessage(AreaFiles& area, const std::string& path, const JamMessage& message,
                  jam_format::BaseHeader base, std::uint64_t index_at) {
  std::uint64_t text_offset = 0;
  if (!message.Text.empty()) {
    // Bytes 0 first where the text would start at an offset some tossers misread.
    const std::uint64_t text_filler = fillerBeforeNext(area.Text->size());
    text_offset =
        area.Text->append(std::string(text_filler, '\0') + message.Text) + text_filler;
    jamOffset(text_offset + message.Text.size(), path + ".jdt");
    area.Text->flush();
  }
  const std::string header_bytes = headerBytes(message, static_cast<std::uint32_t>(text_offset));
  const std::uint64_t filler = fillerBeforeNext(area.Header->size());
  const std::uint64_t header_offset =
      area.Header->append(std::string(filler, '\0') + header_bytes) + filler;
  jamOffset(header_offset + kMessageHeaderSize, path + ".jhr");
  area.Header->flush();
  const std::uint32_t receiver_crc = message.To.empty() ? kNone : jamCrc32(message.To);
  area.Index->writeAt(index_at, jam_format::encodeIndexEntry(
                                    {receiver_crc, static_cast<std::uint32_t>(header_offset)}));
  area.Index->flush();
  if ((message.Attributes & jam_attribute::kDeleted) == 0) {
    ++base.ActiveMessages;
  }
  ++base.ModCounter;
  area.Header->writeAt(0, jam_format::encodeBaseHeader(base));
  area.Header->flush();
}

}  // namespace

JamBase::JamBase(MessageBaseFiles& files, std::string area_path)
    : files_(files), area_path_(std::move(area_path)) {}

std::uint32_t JamBase::append(JamMessage message, int lock_timeout_ms,
                              std::uint32_t created_utc_seconds,
                              const std::function<void(JamMessage&)>& complete) {
  const std::string header_path = area_path_ + ".jhr";
  auto header = openHeaderForWriting(files_, header_path);
  const auto lock = header->lockRange(kLockOffset, kLockLength, lock_timeout_ms);
  AreaFiles area;
  if (header->size() == 0) {
    area = makeArea(files_, area_path_, std::move(header), created_utc_seconds);
  } else {
    area.Header = std::move(header);
    area.Text = files_.open(area_path_ + ".jdt", BaseFileAccess::ReadWrite);
    area.Index = files_.open(area_path_ + ".jdx", BaseFileAccess::ReadWrite);
    files_.open(area_path_ + ".jlr", BaseFileAccess::Read);
  }
  const jam_format::BaseHeader base = readBaseHeader(*area.Header, header_path);
  // A last entry cut short (a write the disk stopped) is no message: the new
  // entry goes over it.
  const std::uint64_t entries = area.Index->size() / kIndexEntrySize;
  const std::uint64_t number = base.BaseMessageNumber + entries;
  message.Number = jamOffset(number, area_path_ + ".jdx");
  if (complete) {
    complete(message);
  }
  writeMessage(area, area_path_, message, base, entries * kIndexEntrySize);
  return message.Number;
}

std::vector<JamMessage> JamBase::newest(std::size_t count, const JamReadLimits& limits) {
  std::vector<JamMessage> found;
  if (count == 0) {
    return found;
  }
  visitNewest(
      limits, [](const JamMessage&) { return true; },
      [&](JamMessage& message) {
        found.push_back(std::move(message));
        return found.size() < count ? JamVisit::Continue : JamVisit::Stop;
      });
  return found;
}

}  // namespace mirvando
