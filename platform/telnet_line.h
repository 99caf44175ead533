#ifndef MIRVANDO_PLATFORM_TELNET_LINE_H_
#define MIRVANDO_PLATFORM_TELNET_LINE_H_

// A modem line that carries the telnet protocol (MIRVANDO_COMn=telnet:N, a
// DOOR32.SYS telnet socket): the line underneath moves the bytes, this layer
// escapes what is written and takes the telnet commands out of what is read
// (telnet_codec.h). It starts no negotiation and answers none.

#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/telnet_codec.h"

namespace mirvando {

class TelnetLine : public ModemLine {
 public:
  explicit TelnetLine(std::unique_ptr<ModemLine> line) : line_(std::move(line)) {}

  void write(std::string_view bytes) override;
  void flush() override { line_->flush(); }
  /// The next data byte; telnet commands are read past, never given.
  int readByte() override;
  unsigned modemStatus() override { return line_->modemStatus(); }
  void close() override { line_->close(); }

 private:
  std::unique_ptr<ModemLine> line_;
  TelnetDecoder decoder_;
  std::string escaped_;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_TELNET_LINE_H_
