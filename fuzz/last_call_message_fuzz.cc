// The body of a message from the network's data echo, as another board (or
// anyone on the network) wrote it. Reading it never fails; a call read
// back has fields of at most 255 bytes; composed again and read again it
// gives the same call wherever its fields hold no control byte and no blank
// at either end (what composing changes and reading trims) and is not the
// end marker once encoded (which composing leaves empty). ROT47 twice is
// the text itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "network/last_call_message.h"

namespace mirvando::fuzz {
namespace {

bool plainField(const std::string& field) {
  if (rot47(field) == ">>> END") {
    return false;  // composing leaves it empty
  }
  if (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' ||
                         field.back() == '\t')) {
    return false;
  }
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      return false;
    }
  }
  return true;
}

void checkCall(const NetworkCall& call) {
  const std::string* fields[] = {&call.Alias,    &call.Bbs,    &call.Date,  &call.Time,
                                 &call.Location, &call.System, &call.Telnet};
  bool plain = true;
  for (const std::string* field : fields) {
    FUZZ_CHECK(field->size() <= 255);
    plain = plain && plainField(*field);
  }
  const auto again = parseLastCallBody(composeLastCallBody(call));
  FUZZ_CHECK(again.has_value());
  if (plain) {
    FUZZ_CHECK(*again == call);
  }
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(mirvando::rot47(mirvando::rot47(body)) == body);
  if (const auto call = mirvando::parseLastCallBody(body)) {
    mirvando::fuzz::checkCall(*call);
  }
  return 0;
}
