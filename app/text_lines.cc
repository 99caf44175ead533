/*
 * Splits a text already held in memory in one forward pass, after dropping the end-of-file byte
 * and what follows it.
 */
#include "app/text_lines.h"

namespace mirvando {

std::vector<std::string> splitTextLines(std::string_view file_text, std::size_t max_lines) {
  if (std::size_t end = file_text.find(kEndOfFileByte); end != std::string_view::npos) {
    file_text = file_text.substr(0, end);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file_text.size() && lines.size() < max_lines) {
    std::size_t end = file_text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(file_text.substr(start));
      break;
    }
    lines.emplace_back(file_text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one line end: "a\r\n\r\nb" gives "a", "" and "b", not extra empty lines.
    if (file_text[end] == '\r' && start < file_text.size() && file_text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

}  // namespace mirvando
