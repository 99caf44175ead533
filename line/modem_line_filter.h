#ifndef MIRVANDO_LINE_MODEM_LINE_FILTER_H_
#define MIRVANDO_LINE_MODEM_LINE_FILTER_H_

// A layer over a modem line that changes some of what is written or read
// (the telnet protocol, the caller's charset) and passes everything else to
// the line underneath, so that each layer says only what it changes.
//
// Reading: every byte the line gives goes through takeByte(); a byte that
// makes no key (a telnet command, the rest of a UTF-8 character) is read
// past within the same wait for a key, so it never restarts the idle
// timeout: a client that sends only such bytes holds the node no longer
// than one that sends nothing.

#include <memory>
#include <string_view>
#include <utility>

#include "platform/serial_port.h"

namespace mirvando {

class ModemLineFilter : public ModemLine {
 public:
  explicit ModemLineFilter(std::unique_ptr<ModemLine> line) : line_(std::move(line)) {}

  void write(std::string_view bytes) override { line_->write(bytes); }
  void flush() override { line_->flush(); }
  int readByte() final { return keyFrom(line_->readByte()); }
  int readByteInSameWait() final { return keyFrom(line_->readByteInSameWait()); }
  bool takeWaitingByteOf(std::string_view bytes) override {
    return line_->takeWaitingByteOf(bytes);
  }
  unsigned modemStatus() override { return line_->modemStatus(); }
  void close() override { line_->close(); }

 protected:
  ModemLine& line() { return *line_; }
  /// The key a byte read makes, or -1 when it makes none and the wait goes on.
  virtual int takeByte(unsigned char byte) = 0;

 private:
  int keyFrom(int byte) {
    while (byte >= 0) {
      const int key = takeByte(static_cast<unsigned char>(byte));
      if (key >= 0) {
        return key;
      }
      byte = line_->readByteInSameWait();
    }
    return byte;
  }

  std::unique_ptr<ModemLine> line_;
};

}  // namespace mirvando

#endif  // MIRVANDO_LINE_MODEM_LINE_FILTER_H_
