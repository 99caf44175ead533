#include "line/enter_line.h"

#include <string_view>

namespace mirvando {
namespace {

constexpr unsigned char kCr = '\r';
constexpr std::string_view kCrFollowers("\0\n", 2);

}  // namespace

int EnterLine::takeByte(unsigned char byte) {
  const bool follows_cr = after_cr_;
  after_cr_ = byte == kCr;
  if (follows_cr && kCrFollowers.find(static_cast<char>(byte)) != std::string_view::npos) {
    return -1;
  }
  return byte;
}

void EnterLine::close() {
  if (after_cr_) {
    after_cr_ = false;
    line().takeWaitingByteOf(kCrFollowers);
  }
  ModemLineFilter::close();
}

}  // namespace mirvando
