// Reading a JAM area from its newest message back, and the area's standing
// for the sysop's check: the parts of JamBase that never write.

#include <algorithm>
#include <memory>

#include "errors/door_error.h"
#include "network/jam_base.h"
#include "network/jam_format.h"

namespace mirvando {
namespace {

using jam_format::kBaseHeaderSize;
using jam_format::kIndexEntrySize;
using jam_format::kMessageHeaderSize;
using jam_format::kNone;

// At 8 bytes an entry, one read fetches at most 2048 bytes.
constexpr std::size_t kIndexChunk = 256;  // index entries read at once

// The files and their sizes, taken once at the start: what a writer adds
// meanwhile is left for the next reading.
struct ReadArea {
  std::unique_ptr<MessageBaseFile> Header;
  std::unique_ptr<MessageBaseFile> Text;
  std::uint64_t HeaderSize = 0;
  std::uint64_t TextSize = 0;
  // The number of the message in the first index slot; later slots count up from it.
  std::uint32_t BaseNumber = 1;
};

// Whole and Unwanted both mean that nothing wrong was found; count() tallies just the other two.
enum class Found { Whole, Deleted, Damaged, Unwanted };

// The header and subfields at `offset`, checked against the file and the
// limits.
Found readHeader(ReadArea& area, std::uint32_t offset, const JamReadLimits& limits,
                 JamMessage& message, jam_format::FixedHeader& fixed) {
  // An offset below 1024 would point into the base header. In a file of 1100 bytes, 1024 is the
  // one offset that passes, since 1024 + 76 is exactly 1100.
  if (offset < kBaseHeaderSize || offset + kMessageHeaderSize > area.HeaderSize) {
    return Found::Damaged;
  }
  const auto decoded = jam_format::decodeFixedHeader(area.Header->readAt(offset, kMessageHeaderSize));
  if (!decoded) {
    return Found::Damaged;
  }
  fixed = *decoded;
  // Tested before the subfields are looked at, so a deleted message with bad subfields counts as
  // deleted and not as damaged.
  if ((fixed.Attributes & jam_attribute::kDeleted) != 0) {
    return Found::Deleted;
  }
  const std::uint64_t subfields_at = std::uint64_t{offset} + kMessageHeaderSize;
  // The length comes from the file, so it is held against the limit and the file size before it
  // sets the size of a read.
  if (fixed.SubfieldLength > limits.MaxSubfieldBytes ||
      subfields_at + fixed.SubfieldLength > area.HeaderSize) {
    return Found::Damaged;
  }
  const std::string subfields = area.Header->readAt(subfields_at, fixed.SubfieldLength);
  if (subfields.size() != fixed.SubfieldLength ||
      !jam_format::decodeSubfields(subfields, message)) {
    return Found::Damaged;
  }
  // The Number stored in the header is not copied: the message keeps the one readMessage() derived
  // from its index slot.
  message.Attributes = fixed.Attributes;
  message.DateWritten = fixed.DateWritten;
  message.DateReceived = fixed.DateReceived;
  message.DateProcessed = fixed.DateProcessed;
  return Found::Whole;
}

Found readText(ReadArea& area, const jam_format::FixedHeader& fixed, const JamReadLimits& limits,
               JamMessage& message) {
  // Without text the offset is not checked, and Text stays empty.
  if (fixed.TextLength == 0) {
    return Found::Whole;
  }
  // The sum is made in 64 bits: an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to 0x10 in
  // 32 bits and pass.
  if (fixed.TextLength > limits.MaxTextBytes ||
      std::uint64_t{fixed.TextOffset} + fixed.TextLength > area.TextSize) {
    return Found::Damaged;
  }
  message.Text = area.Text->readAt(fixed.TextOffset, fixed.TextLength);
  return message.Text.size() == fixed.TextLength ? Found::Whole : Found::Damaged;
}

// Goes from cheap to costly: the index mark, the header with its subfields, the caller's filter,
// then the text. The filter therefore sees every named field but an empty Text, and an unwanted
// message costs no read of the .jdt. An empty `wanted` accepts all messages.
Found readMessage(ReadArea& area, const jam_format::IndexEntry& entry, std::uint32_t number,
                  const JamReadLimits& limits,
                  const std::function<bool(const JamMessage&)>& wanted, JamMessage& message) {
  if (entry.HeaderOffset == kNone) {
    return Found::Deleted;  // jamlib's mark of a deleted message in the index
  }
  jam_format::FixedHeader fixed;
  message.Number = number;
  const Found header = readHeader(area, entry.HeaderOffset, limits, message, fixed);
  if (header != Found::Whole) {
    return header;
  }
  if (wanted && !wanted(message)) {
    return Found::Unwanted;
  }
  return readText(area, fixed, limits, message);
}

void count(JamReadCounts& counts, Found found) {
  if (found == Found::Deleted) {
    ++counts.Deleted;
  } else if (found == Found::Damaged) {
    ++counts.Damaged;
  }
}

std::string describe(const DoorError& error) {
  // Falls back on what() so that the sysop's line is not blank when an error carries no detail.
  return error.detail().empty() ? std::string(error.what()) : error.detail();
}

}  // namespace

// Walks the index backwards in chunks, and backwards within each chunk. With 600 entries and no
// tighter limit, the chunks cover slots 344 to 599, 88 to 343 and 0 to 87.
JamReadCounts JamBase::visitNewest(const JamReadLimits& limits,
                                   const std::function<bool(const JamMessage&)>& wanted,
                                   const std::function<JamVisit(JamMessage&)>& visit) {
  ReadArea area;
  area.Header = files_.open(area_path_ + ".jhr", BaseFileAccess::Read);
  area.Text = files_.open(area_path_ + ".jdt", BaseFileAccess::Read);
  const auto index = files_.open(area_path_ + ".jdx", BaseFileAccess::Read);
  area.BaseNumber = jam_format::readBaseHeader(*area.Header, area_path_ + ".jhr").BaseMessageNumber;
  area.HeaderSize = area.Header->size();
  area.TextSize = area.Text->size();
  JamReadCounts counts;
  // The division drops an incomplete entry at the end of the index.
  std::uint64_t left = index->size() / kIndexEntrySize;
  while (left > 0 && counts.Examined < limits.MaxExamined) {
    // The loop condition keeps the last term above zero. With MaxExamined at 300, the first chunk
    // takes 256 entries and the second 44.
    const std::uint64_t take = std::min<std::uint64_t>(
        {left, kIndexChunk, limits.MaxExamined - counts.Examined});
    const std::uint64_t first = left - take;
    const std::string entries = index->readAt(first * kIndexEntrySize, take * kIndexEntrySize);
    // Counts the entries actually returned, so a short read is never decoded past its end. The
    // test comes before the decrement, which lets the unsigned n reach 0 without wrapping.
    for (std::uint64_t n = entries.size() / kIndexEntrySize; n-- > 0;) {
      ++counts.Examined;
      const auto entry = jam_format::decodeIndexEntry(
          std::string_view(entries).substr(n * kIndexEntrySize, kIndexEntrySize));
      // Made anew for each entry, since decodeSubfields() appends kludges and leaves absent fields
      // as they were.
      JamMessage message;
      // With a base number of 1, `first` at 344 and n at 255, this is message 600.
      const auto number = static_cast<std::uint32_t>(area.BaseNumber + first + n);
      const Found found = readMessage(area, entry, number, limits, wanted, message);
      count(counts, found);
      // Deleted, damaged and unwanted messages never reach `visit`. The message that stops the
      // walk is already in Examined.
      if (found == Found::Whole && visit(message) == JamVisit::Stop) {
        return counts;
      }
    }
    // Steps back by the whole chunk even after a short read, so the loop cannot stall.
    left = first;
  }
  return counts;
}

// Tries in turn what a post would need: the header file, write access to all four files, a valid
// base header and the area lock. The first failure decides the Kind, and a DoorError is turned
// into a standing rather than passed on.
JamAreaStanding JamBase::standing(int lock_timeout_ms) {
  JamAreaStanding standing;
  const std::string header_path = area_path_ + ".jhr";
  try {
    // Opened just to tell a missing area from one that cannot be read; the result is dropped at
    // once.
    files_.open(header_path, BaseFileAccess::Read);
  } catch (const DoorError& error) {
    const bool missing = error.number() == ErrorNumber::FileNotFound;
    standing.Kind = missing ? JamAreaStandingKind::Missing : JamAreaStandingKind::Broken;
    standing.Detail = missing ? header_path + ": missing, the first post makes the area"
                              : describe(error);
    return standing;
  }
  try {
    auto header = files_.open(header_path, BaseFileAccess::ReadWrite);
    for (const char* extension : {".jdt", ".jdx", ".jlr"}) {
      // A failure here ends in the outer catch as Broken, even when the error is FileNotFound:
      // once the .jhr exists, the area no longer counts as missing.
      files_.open(area_path_ + extension, BaseFileAccess::ReadWrite);
    }
    const auto base = jam_format::decodeBaseHeader(header->readAt(0, kBaseHeaderSize));
    if (!base) {
      standing.Kind = JamAreaStandingKind::Broken;
      standing.Detail = header_path + ": not a JAM message base (no JAM base header)";
      return standing;
    }
    standing.ActiveMessages = base->ActiveMessages;
    // Filled in before the lock is tried, so a Locked standing still carries both counts.
    standing.IndexEntries = static_cast<std::uint32_t>(
        files_.open(area_path_ + ".jdx", BaseFileAccess::Read)->size() / kIndexEntrySize);
    // Has its own try so that a failed lock is reported as Locked and does not fall through to
    // Broken.
    try {
      header->lockRange(jam_format::kLockOffset, jam_format::kLockLength, lock_timeout_ms);
    } catch (const DoorError& error) {
      standing.Kind = JamAreaStandingKind::Locked;
      standing.Detail = describe(error);
      return standing;
    }
    // Kind is not assigned on this path and keeps the value it was constructed with.
    standing.Detail = area_path_ + ": a JAM area of " + std::to_string(standing.IndexEntries) +
                      " messages, " + std::to_string(standing.ActiveMessages) + " active";
  } catch (const DoorError& error) {
    standing.Kind = JamAreaStandingKind::Broken;
    standing.Detail = describe(error);
  }
  return standing;
}

}  // namespace mirvando
