/*
 * Chooses between a code page 437 translation and a plain copy; either result owns its bytes.
 */
#include "export/list_view.h"

#include "text/code_page_437.h"

namespace mirvando {

std::string listTextForTerminal(std::string_view list_text, TerminalText terminal) {
  if (terminal == TerminalText::Utf8) {
    return codePage437ToUtf8(list_text);
  }
  return std::string(list_text);
}

}  // namespace mirvando
