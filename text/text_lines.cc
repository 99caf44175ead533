#include "text/text_lines.h"

#include <algorithm>

namespace mirvando {

std::string_view withoutEndOfFile(std::string_view text) {
  return text.substr(0, text.find(kEndOfFileByte));
}

std::string_view LineReader::next() {
  const std::size_t start = position_;
  if (ends_ == LineEnds::CrLfOrLf) {
    std::size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) {
      position_ = text_.size();
      return text_.substr(start);
    }
    position_ = end + 1;
    if (end > start && text_[end - 1] == '\r') {
      --end;
    }
    return text_.substr(start, end - start);
  }
  // Two byte searches rather than a test of each byte against a set: the
  // first of a CR or an LF ends the line. Where each byte comes next is
  // kept, so a text holding only one of them is still searched once.
  if (next_lf_ != std::string_view::npos && next_lf_ < start) {
    next_lf_ = text_.find('\n', start);
  }
  if (next_cr_ != std::string_view::npos && next_cr_ < start) {
    next_cr_ = text_.find('\r', start);
  }
  std::size_t end = std::min(std::min(next_lf_, next_cr_), text_.size());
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
    const std::string_view line = reader.next();
    if (mark == EndOfFileMark::AtLineStart && !line.empty() && line.front() == kEndOfFileByte) {
      break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace mirvando
