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
  std::size_t end = std::min(line_ends_.find(start), text_.size());
  position_ = end;
  if (position_ < text_.size()) {
    const bool crlf =
        text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n';
    position_ += crlf ? 2 : 1;
  }
  return text_.substr(start, end - start);
}

void PartedLines::add(std::string_view part) {
  if (gave_held_) {
    held_.clear();
    gave_held_ = false;
  }
  if (finished_) {
    return;
  }
  const std::size_t end_of_file = part.find(kEndOfFileByte);
  part_ = part.substr(0, end_of_file);
  if (end_of_file != std::string_view::npos) {
    finished_ = true;
  }
  at_ = 0;
  ends_ = LineEndFinder(part_);
  if (after_cr_ && !part_.empty()) {
    after_cr_ = false;
    at_ = part_.front() == '\n' ? 1 : 0;
  }
}

std::string_view PartedLines::lineEndingAt(std::size_t start, std::size_t end) {
  at_ = end + 1;
  if (part_[end] == '\r') {
    if (at_ < part_.size()) {
      at_ += part_[at_] == '\n' ? 1 : 0;
    } else {
      after_cr_ = !finished_;  // its LF, if any, comes with the next part
    }
  }
  const std::string_view piece = part_.substr(start, end - start);
  if (held_.empty()) {
    return piece;
  }
  held_.append(piece);
  gave_held_ = true;
  return held_;
}

bool PartedLines::next(std::string_view& line) {
  if (gave_held_) {
    held_.clear();
    gave_held_ = false;
  }
  const std::size_t end = ends_.find(at_);
  if (end != std::string_view::npos) {
    line = lineEndingAt(at_, end);
    return true;
  }
  // No line end in what is left of the part: the line runs on into the next
  // one, or, at the end of the text, is the last line.
  held_.append(part_.substr(at_));
  at_ = part_.size();
  if (!finished_ || held_.empty()) {
    return false;
  }
  line = held_;
  gave_held_ = true;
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
