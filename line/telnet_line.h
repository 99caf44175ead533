#ifndef MIRVANDO_LINE_TELNET_LINE_H_
#define MIRVANDO_LINE_TELNET_LINE_H_

// A modem line that carries the telnet protocol (MIRVANDO_COMn=telnet:N, a
// DOOR32.SYS telnet socket): the line underneath moves the bytes, this layer
// escapes what is written and takes the telnet commands out of what is read
// (telnet_codec.h). It starts no negotiation and answers none.

#include <memory>
#include <string>
#include <string_view>

#include "line/modem_line_filter.h"
#include "line/telnet_codec.h"

namespace mirvando {

class TelnetLine : public ModemLineFilter {
 public:
  using ModemLineFilter::ModemLineFilter;

  void write(std::string_view bytes) override;

 protected:
  /// The data byte; telnet commands are read past, never given.
  int takeByte(unsigned char byte) override { return decoder_.take(byte); }

 private:
  TelnetDecoder decoder_;
  std::string escaped_;
};

}  // namespace mirvando

#endif  // MIRVANDO_LINE_TELNET_LINE_H_
