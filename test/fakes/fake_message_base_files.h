#ifndef MIRVANDO_TEST_FAKES_FAKE_MESSAGE_BASE_FILES_H_
#define MIRVANDO_TEST_FAKES_FAKE_MESSAGE_BASE_FILES_H_

// Message-base files in memory: every open of a path sees the same bytes, as
// opens of one file do. A range lock is granted at once when nobody holds an
// overlapping one; a range held by "another process" (`held_elsewhere`) or
// through another open of this one makes the lock fail with 70 at once, as
// the real lock does when its wait runs out: a holder the test never lets go.
// Writes can be made to fail from a chosen one on (61, disk full), writing
// the part that fits first, as a full disk does.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/door_error.h"
#include "platform/message_base_files.h"

namespace mirvando::testing {

class FakeMessageBaseFiles : public MessageBaseFiles {
 public:
  struct Range {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
  };

  std::unique_ptr<MessageBaseFile> open(const std::string& path, BaseFileAccess access) override;

  bool exists(const std::string& path) const { return files.count(path) != 0; }

  std::map<std::string, std::string> files;
  std::map<std::string, ErrorNumber> open_errors;     // an open of the path fails so
  std::map<std::string, std::vector<Range>> held_elsewhere;
  // Counting every writeAt and append from 1: the one numbered so and all
  // after it fail with 61, the first writing `partial_bytes` of its bytes.
  std::optional<int> fail_from_write;
  std::size_t partial_bytes = 0;
  int writes = 0;
  // Every readAt, and the longest length any asked for: what reading costs.
  int reads = 0;
  std::size_t longest_read = 0;
  // Called before each write, with the path: another process's doing at that
  // moment.
  std::function<void(const std::string&)> before_write;
  // "open PATH read|write|create", "lock PATH OFFSET+LENGTH",
  // "unlock PATH", "write PATH OFFSET+LENGTH", "flush PATH"
  std::vector<std::string> log;
  // Ranges held now, by path, through this process's opens.
  std::map<std::string, std::vector<Range>> held;
};

}  // namespace mirvando::testing

#endif  // MIRVANDO_TEST_FAKES_FAKE_MESSAGE_BASE_FILES_H_
