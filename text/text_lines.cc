#include "text/text_lines.h"

#include <algorithm>

namespace mirvando {

std::string_view withoutEndOfFile(std::string_view text) {
  return text.substr(0, text.find(kEndOfFileByte));
}

namespace {

// The text without an end-of-file mark that only line ends follow: DOS tools
// end a file with a byte 26, sometimes a block of them, and a line end may
// come after it. A 26 anything else follows is a byte of its line.
std::string_view withoutTrailingEndOfFile(std::string_view text) {
  const std::size_t last_other = text.find_last_not_of("\r\n\x1a");
  const std::size_t tail = last_other == std::string_view::npos ? 0 : last_other + 1;
  const std::size_t mark = text.find(kEndOfFileByte, tail);
  return mark == std::string_view::npos ? text : text.substr(0, mark);
}

}  // namespace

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

void PartedLines::add(std::string_view part) {
  if (finished_) {
    return;
  }
  held_.erase(0, at_);
  at_ = 0;
  const std::size_t end_of_file = part.find(kEndOfFileByte);
  held_.append(part.substr(0, end_of_file));
  if (end_of_file != std::string_view::npos) {
    finished_ = true;
  }
}

bool PartedLines::next(std::string_view& line) {
  const std::string_view rest = std::string_view(held_).substr(at_);
  const std::size_t end = rest.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    if (!finished_ || rest.empty()) {
      return false;
    }
    line = rest;
    at_ = held_.size();
    return true;
  }
  // A CR at the end of what has come may be the first half of a CR LF.
  if (rest[end] == '\r' && end + 1 == rest.size() && !finished_) {
    return false;
  }
  line = rest.substr(0, end);
  const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
  at_ += end + (crlf ? 2 : 1);
  return true;
}

std::vector<std::string> splitTextLines(std::string_view file_text, std::size_t max_lines,
                                        LineEnds ends, EndOfFileMark mark) {
  if (mark == EndOfFileMark::EndsText) {
    file_text = withoutEndOfFile(file_text);
  } else if (mark == EndOfFileMark::AtTheEnd) {
    file_text = withoutTrailingEndOfFile(file_text);
  }
  std::vector<std::string> lines;
  LineReader reader(file_text, ends);
  while (!reader.atEnd() && lines.size() < max_lines) {
    lines.emplace_back(reader.next());
  }
  return lines;
}

}  // namespace mirvando
