#ifndef MIRVANDO_LINE_TELNET_CODEC_H_
#define MIRVANDO_LINE_TELNET_CODEC_H_

// The telnet protocol as a door needs it on a connection the BBS hands over
// after it has agreed the options with the caller's client: data bytes in
// both directions, nothing negotiated. Out, a byte 255 is doubled (IAC IAC),
// so a name holding it reaches the caller whole. In, IAC IAC is one byte 255;
// every telnet command (IAC WILL/WONT/DO/DONT with its option, IAC SB ...
// IAC SE, and any other IAC and the byte after it) is dropped, also when it
// arrives split over several reads. A CR followed by NUL or LF (how clients
// send Enter) is left to the line above (enter_line.h), as on every line.
//
// Pure bytes in, bytes out: the modem line feeds it what it reads.

#include <string>
#include <string_view>

namespace mirvando {

inline constexpr unsigned char kTelnetIac = 255;

/// Appends `bytes` to `out` with every byte 255 doubled.
void appendTelnetEscaped(std::string& out, std::string_view bytes);

/// What the caller's client sends, read one byte at a time.
class TelnetDecoder {
 public:
  /// The data byte (0 to 255) that `byte` completes, or -1 when it is part
  /// of a command.
  int take(unsigned char byte);

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationIac };

  int takeCommand(unsigned char byte);

  State state_ = State::Data;
};

}  // namespace mirvando

#endif  // MIRVANDO_LINE_TELNET_CODEC_H_
