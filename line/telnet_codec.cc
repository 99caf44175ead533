#include "line/telnet_codec.h"

namespace mirvando {
namespace {

constexpr unsigned char kSe = 240;    // end of subnegotiation
constexpr unsigned char kSb = 250;    // start of subnegotiation
constexpr unsigned char kWill = 251;  // WILL, WONT, DO and DONT: 251 to 254

}  // namespace

void appendTelnetEscaped(std::string& out, std::string_view bytes) {
  // A byte search for each 255 rather than a test of each byte: most texts
  // hold none and go out in one piece.
  std::size_t start = 0;
  for (std::size_t iac = bytes.find(static_cast<char>(kTelnetIac)); iac != std::string_view::npos;
       iac = bytes.find(static_cast<char>(kTelnetIac), start)) {
    out.append(bytes.substr(start, iac + 1 - start));
    out.push_back(static_cast<char>(kTelnetIac));
    start = iac + 1;
  }
  out.append(bytes.substr(start));
}

int TelnetDecoder::take(unsigned char byte) {
  switch (state_) {
    case State::Data:
      if (byte == kTelnetIac) {
        state_ = State::Command;
        return -1;
      }
      return byte;
    case State::Command:
      return takeCommand(byte);
    case State::Option:
      state_ = State::Data;
      return -1;
    case State::Subnegotiation:
      if (byte == kTelnetIac) {
        state_ = State::SubnegotiationIac;
      }
      return -1;
    case State::SubnegotiationIac:
      if (byte == kTelnetIac) {
        state_ = State::Subnegotiation;  // a 255 inside the parameters
        return -1;
      }
      if (byte == kSe) {
        state_ = State::Data;
        return -1;
      }
      // A command where only SE may stand: the client has cut its
      // subnegotiation short. It ends there, so no later key is swallowed.
      return takeCommand(byte);
  }
  return -1;
}

int TelnetDecoder::takeCommand(unsigned char byte) {
  if (byte == kTelnetIac) {
    state_ = State::Data;
    return kTelnetIac;
  }
  if (byte >= kWill) {
    state_ = State::Option;
  } else if (byte == kSb) {
    state_ = State::Subnegotiation;
  } else {
    state_ = State::Data;  // NOP, GA, AYT, a stray SE and the like: two bytes
  }
  return -1;
}

}  // namespace mirvando
