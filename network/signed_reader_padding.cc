#include "network/signed_reader_padding.h"

#include <string>

#include "network/jam_format.h"

namespace mirvando {
namespace {

// More blanks than this are never added: the lengths of a post are a few
// hundred bytes, where the next length that reads right is never far.
constexpr std::uint32_t kMostPadding = 4096;

// A line of padding, its CR included: well within the 79 bytes of an FTN
// line, so that no reader wraps it.
constexpr std::uint32_t kPaddingLine = 64;

// How many bytes `length` must grow by to read right, or nothing past the cap.
std::uint32_t paddingFor(std::uint32_t length) {
  for (std::uint32_t more = 0; more <= kMostPadding; ++more) {
    if (readsRightSigned(length + more)) {
      return more;
    }
  }
  return 0;
}

// The most bytes 0 put before a header or a text: enough to pass every
// offset whose two low bytes misread (at most 32 KiB), never the megabytes
// past a third byte from 0x80 on.
constexpr std::uint64_t kMostFiller = 64 * 1024;

}  // namespace

std::uint64_t fillerBeforeNext(std::uint64_t size) {
  for (std::uint64_t more = 0; more <= kMostFiller && size + more <= 0xFFFFFFFFU; ++more) {
    if (readsRightSigned(static_cast<std::uint32_t>(size + more))) {
      return more;
    }
  }
  return 0;
}

void padForSignedReaders(JamMessage& message) {
  const auto subfields =
      static_cast<std::uint32_t>(jam_format::encodeSubfields(message).size());
  message.Pid.append(paddingFor(subfields), ' ');

  // Lines of blanks before the tear line (at the end without one), none
  // longer than a message line may be.
  std::string& text = message.Text;
  const std::size_t tear = text.rfind("\r--- ");
  const std::size_t at = tear == std::string::npos ? text.size() : tear + 1;
  std::uint32_t left = paddingFor(static_cast<std::uint32_t>(text.size()));
  std::string lines;
  while (left > 0) {
    const std::uint32_t line = left < kPaddingLine ? left : kPaddingLine;
    lines.append(line - 1, ' ');
    lines += '\r';
    left -= line;
  }
  text.insert(at, lines);
}

}  // namespace mirvando
