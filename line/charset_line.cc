#include "line/charset_line.h"

#include <string>
#include <string_view>
#include <utility>

#include "line/modem_line_filter.h"
#include "text/code_page_437.h"

namespace mirvando {
namespace {

class CharsetLine : public ModemLineFilter {
 public:
  CharsetLine(std::unique_ptr<ModemLine> line, CallerCharset charset)
      : ModemLineFilter(std::move(line)), charset_(charset) {}

  void write(std::string_view bytes) override {
    translated_.clear();
    if (charset_ == CallerCharset::Utf8) {
      appendCodePage437AsUtf8(translated_, bytes);
    } else {
      appendCodePage437AsAscii(translated_, bytes);
    }
    line().write(translated_);
  }

 protected:
  int takeByte(unsigned char byte) override;

 private:
  CallerCharset charset_;
  std::string translated_;
  int continuations_left_ = 0;  // of the UTF-8 character whose first byte was the last key
};

// The first byte of a UTF-8 character of several bytes is the key, given at
// once; the bytes that continue it are read past when they come, so the key
// never waits for them and a character cut short swallows no later key.
int CharsetLine::takeByte(unsigned char byte) {
  if (charset_ != CallerCharset::Utf8) {
    return byte;
  }
  if ((byte & 0xC0) == 0x80 && continuations_left_ > 0) {
    --continuations_left_;
    return -1;
  }
  if ((byte & 0xE0) == 0xC0) {
    continuations_left_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    continuations_left_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    continuations_left_ = 3;
  } else {
    continuations_left_ = 0;
  }
  return byte;
}

}  // namespace

std::unique_ptr<ModemLine> inCallerCharset(std::unique_ptr<ModemLine> line,
                                           CallerCharset charset) {
  if (charset == CallerCharset::CodePage437) {
    return line;
  }
  return std::make_unique<CharsetLine>(std::move(line), charset);
}

}  // namespace mirvando
