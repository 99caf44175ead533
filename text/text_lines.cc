#include "text/text_lines.h"

namespace mirvando {

std::string_view withoutEndOfFile(std::string_view text) {
  return text.substr(0, text.find(kEndOfFileByte));
}

std::string_view LineReader::next() {
  const std::size_t start = position_;
  std::size_t end = text_.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    end = text_.size();
  }
  position_ = end;
  if (position_ < text_.size()) {
    const bool crlf =
        text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n';
    position_ += crlf ? 2 : 1;
  }
  return text_.substr(start, end - start);
}

std::vector<std::string> splitTextLines(std::string_view file_text, std::size_t max_lines,
                                        LineEnds ends, EndOfFileMark mark) {
  if (mark == EndOfFileMark::EndsText) {
    file_text = withoutEndOfFile(file_text);
  }
  std::vector<std::string> lines;
  LineReader reader(file_text, ends);
  while (!reader.atEnd() && lines.size() < max_lines) {
    lines.emplace_back(reader.next());
  }
  return lines;
}

}  // namespace mirvando
