#include "inputs/text_head.h"

#include <memory>
#include <string_view>

#include "errors/door_error.h"

namespace mirvando {
namespace {

// Counts line ends as a text arrives, with the rule LineReader cuts by: CR
// LF is one end, and under CrLfLfOrCr a CR or an LF alone is one too.
class LineEndCounter {
 public:
  explicit LineEndCounter(LineEnds ends) : ends_(ends) {}

  // Whether `byte` ends a line.
  bool ends(char byte) {
    const bool after_cr = after_cr_;
    after_cr_ = byte == '\r';
    if (byte == '\n') {
      return ends_ == LineEnds::CrLfOrLf || !after_cr;
    }
    return byte == '\r' && ends_ == LineEnds::CrLfLfOrCr;
  }

 private:
  LineEnds ends_;
  bool after_cr_ = false;
};

bool isLineEndOrMark(char byte) { return byte == '\r' || byte == '\n' || byte == kEndOfFileByte; }

}  // namespace

std::string readTextHead(FileSystem& files, const std::string& path, std::size_t max_lines,
                         LineEnds ends, EndOfFileMark mark) {
  const std::unique_ptr<FileReader> reader = files.openFile(path);
  LineEndCounter counter(ends);
  std::string head;
  std::size_t lines = 0;
  std::string_view part;
  while (lines < max_lines && reader->nextPart(part)) {
    std::size_t taken = 0;
    while (taken < part.size() && lines < max_lines) {
      if (counter.ends(part[taken++])) {
        ++lines;
      }
    }
    if (head.size() + taken > kLongestTextHead) {
      throw DoorError(ErrorNumber::OutOfMemory,
                      "read " + path + ": its first " + std::to_string(max_lines) +
                          " lines run past " + std::to_string(kLongestTextHead >> 20) + " MiB");
    }
    head.append(part.substr(0, taken));
    part.remove_prefix(taken);
  }
  if (lines < max_lines || mark != EndOfFileMark::AtTheEnd) {
    return head;
  }
  // The rest of the part the last line ended in comes first.
  do {
    for (char byte : part) {
      if (!isLineEndOrMark(byte)) {
        head += byte;
        return head;
      }
    }
  } while (reader->nextPart(part));
  return head;
}

}  // namespace mirvando
