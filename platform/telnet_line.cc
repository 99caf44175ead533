/*
 * Escapes each write into a reused buffer before passing it down; reads loop until the decoder
 * yields data or the line returns a negative.
 */
#include "platform/telnet_line.h"

namespace mirvando {

void TelnetLine::write(std::string_view bytes) {
  escaped_.clear();
  appendTelnetEscaped(escaped_, bytes);
  line_->write(escaped_);
}

int TelnetLine::readByte() {
  for (;;) {
    const int byte = line_->readByte();
    if (byte < 0) {
      return byte;
    }
    const int data = decoder_.take(static_cast<unsigned char>(byte));
    if (data >= 0) {
      return data;
    }
  }
}

}  // namespace mirvando
