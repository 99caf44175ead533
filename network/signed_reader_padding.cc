#include "network/signed_reader_padding.h"

#include <string>

#include "network/jam_format.h"

namespace mirvando {
namespace {

// More blanks than this are never added: the lengths of a post are a few
// hundred bytes, where the next length that reads right is never far.
constexpr std::uint32_t kMostPadding = 4096;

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

  // The tear line is the line before the Origin line; without one, the last line.
  std::string& text = message.Text;
  std::size_t at = text.rfind("\r * Origin: ");
  if (at == std::string::npos) {
    at = !text.empty() && text.back() == '\r' ? text.size() - 1 : text.size();
  }
  text.insert(at, paddingFor(static_cast<std::uint32_t>(text.size())), ' ');
}

}  // namespace mirvando
