// A JAM area whose files hold anything: what a damaged disk, a broken tool
// or a hostile uplink left. The input is cut into the three files the
// reading uses: two little-endian 16-bit lengths, then that many bytes of
// .jhr, that many of .jdt, and the rest is .jdx. Reading the newest
// messages fails, if at all, only with the area's own failures (53, 57);
// it looks at no more index entries than allowed, asks for no read longer
// than the limits, and gives only messages within them. A post to the same
// area either fails with a DoorError or is read back whole as the newest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "network/jam_base.h"

namespace mirvando::fuzz {
namespace {

// The area's files in memory; each read's length is kept.
class MemoryFiles : public MessageBaseFiles {
 public:
  class File : public MessageBaseFile {
   public:
    File(MemoryFiles& owner, std::string& bytes) : owner_(owner), bytes_(bytes) {}
    std::uint64_t size() override { return bytes_.size(); }
    std::string readAt(std::uint64_t offset, std::size_t length) override {
      owner_.longest_read = std::max(owner_.longest_read, length);
      return offset >= bytes_.size() ? std::string()
                                     : bytes_.substr(static_cast<std::size_t>(offset), length);
    }
    void writeAt(std::uint64_t offset, std::string_view bytes) override {
      FUZZ_CHECK(offset <= bytes_.size() + 16);  // a write never leaves a wide gap
      if (bytes_.size() < offset + bytes.size()) {
        bytes_.resize(static_cast<std::size_t>(offset + bytes.size()), '\0');
      }
      bytes_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    }
    std::uint64_t append(std::string_view bytes) override {
      const std::uint64_t at = bytes_.size();
      bytes_.append(bytes);
      return at;
    }
    void flush() override {}
    std::unique_ptr<FileRangeLock> lockRange(std::uint64_t, std::uint64_t, int) override {
      return std::make_unique<FileRangeLock>();
    }

   private:
    MemoryFiles& owner_;
    std::string& bytes_;
  };

  std::unique_ptr<MessageBaseFile> open(const std::string& path, BaseFileAccess access) override {
    if (files.count(path) == 0 && access != BaseFileAccess::ReadWriteCreate) {
      throw DoorError(ErrorNumber::FileNotFound, path);
    }
    return std::make_unique<File>(*this, files[path]);
  }

  std::map<std::string, std::string> files;
  std::size_t longest_read = 0;
};

std::size_t length16(std::string_view& input) {
  if (input.size() < 2) {
    input = {};
    return 0;
  }
  const std::size_t value =
      static_cast<unsigned char>(input[0]) | static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 8;
  input.remove_prefix(2);
  return value;
}

void readNewest(MemoryFiles& files, JamBase& base) {
  JamReadLimits limits;
  limits.MaxExamined = 64;
  limits.MaxSubfieldBytes = 1024;
  limits.MaxTextBytes = 4096;
  try {
    const JamReadCounts counts = base.visitNewest(
        limits, [](const JamMessage&) { return true; },
        [&](JamMessage& message) {
          FUZZ_CHECK(message.Text.size() <= limits.MaxTextBytes);
          FUZZ_CHECK((message.Attributes & jam_attribute::kDeleted) == 0);
          return JamVisit::Continue;
        });
    FUZZ_CHECK(counts.Examined <= limits.MaxExamined);
    FUZZ_CHECK(counts.Deleted + counts.Damaged <= counts.Examined);
  } catch (const DoorError& error) {
    FUZZ_CHECK(error.number() == ErrorNumber::FileNotFound ||
               error.number() == ErrorNumber::DeviceIoError);
  }
  FUZZ_CHECK(files.longest_read <= 65536);
}

void postAndReadBack(JamBase& base) {
  JamMessage message;
  message.From = "ibbslastcall";
  message.To = "All";
  message.MsgId = "21:1/100 00000001";
  message.Text = "text\r";
  try {
    base.append(message, 0, 0);
  } catch (const DoorError&) {
    return;  // an area that is no JAM base is left as it is
  }
  const auto newest = base.newest(1);
  FUZZ_CHECK(newest.size() == 1);
  FUZZ_CHECK(newest[0].MsgId == message.MsgId && newest[0].Text == message.Text);
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t header_size = fuzz::length16(input);
  const std::size_t text_size = fuzz::length16(input);
  fuzz::MemoryFiles files;
  const std::string_view header = input.substr(0, std::min(header_size, input.size()));
  input.remove_prefix(header.size());
  const std::string_view text = input.substr(0, std::min(text_size, input.size()));
  input.remove_prefix(text.size());
  files.files["a.jhr"] = std::string(header);
  files.files["a.jdt"] = std::string(text);
  files.files["a.jdx"] = std::string(input);
  files.files["a.jlr"] = "";
  JamBase base(files, "a");
  fuzz::readNewest(files, base);
  fuzz::postAndReadBack(base);
  return 0;
}
