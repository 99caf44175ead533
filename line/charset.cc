#include "line/charset.h"

namespace mirvando {

const char* callerCharsetName(CallerCharset charset) {
  switch (charset) {
    case CallerCharset::Utf8:
      return "utf-8";
    case CallerCharset::UsAscii:
      return "us-ascii";
    case CallerCharset::CodePage437:
      break;
  }
  return "cp437";
}

}  // namespace mirvando
