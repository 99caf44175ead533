#ifndef MIRVANDO_TEST_NETWORK_JAM_AREA_CHECKS_H_
#define MIRVANDO_TEST_NETWORK_JAM_AREA_CHECKS_H_

// What the tests of a JAM area over real files share: the files' bytes,
// nodes that post at once in processes of their own, and the check that the
// index and the headers agree.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "posix/posix_message_base_files.h"

namespace mirvando::testing {

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int n = 3; n >= 0; --n) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(n)));
  }
  return value;
}

/// A call of node `node`, its `n`th post: the alias tells them apart.
inline LastCallPost nodePost(int node, int n) {
  return LastCallPost{{"Caller " + std::to_string(node) + "-" + std::to_string(n), "Board",
                       "09/30/26", "07:04a", "Here", "Linux", "bbs.example"},
                      {21, 1, 100, 0},
                      "Board",
                      "MIRVANDO 3.2",
                      {2026, 9, 30, 7, 4, 0, 0}};
}

/// The network's example call, posted by 21:1/100 at 2026-09-30 07:04 on a
/// clock `utc_offset_minutes` east of UTC.
inline LastCallPost xBitPost(int utc_offset_minutes) {
  return LastCallPost{{"Osiron", "The X-Bit BBS", "09/30/26", "07:04a", "Buena Park, CA",
                       "Linux", "x-bit.org"},
                      {21, 1, 100, 0},
                      "The X-Bit BBS",
                      "MIRVANDO 3.2",
                      {2026, 9, 30, 7, 4, 0, utc_offset_minutes}};
}

/// Forks `nodes` processes that each post `posts_each` calls to `area`, and
/// one more running `extra` (0: none) as its exit status; all start at once
/// and each must end with status 0.
inline void postAtOnce(const std::string& area, int nodes, int posts_each,
                       const std::function<int()>& extra = {}) {
  int start[2];
  ASSERT_EQ(0, ::pipe(start));
  std::vector<pid_t> children;
  const int count = nodes + (extra ? 1 : 0);
  for (int node = 0; node < count; ++node) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char byte;
      (void)!::read(start[0], &byte, 1);  // returns for all at the parent's close
      if (node == nodes) {
        ::_exit(extra());
      }
      PosixMessageBaseFiles files;
      JamBase base(files, area);
      try {
        for (int n = 0; n < posts_each; ++n) {
          postLastCall(base, nodePost(node, n), 60000);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

/// The index holds `count` entries, each leading to a header with JAM's
/// signature and the number of its place.
inline void expectEveryEntryLeadsToItsHeader(const std::string& area, std::uint32_t count) {
  const std::string jhr = fileBytes(area + ".jhr");
  const std::string jdx = fileBytes(area + ".jdx");
  ASSERT_EQ(count * 8, jdx.size());
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint32_t offset = le32(jdx, n * 8 + 4);
    ASSERT_LT(offset + 76, jhr.size());
    EXPECT_EQ(std::string("JAM\0", 4), jhr.substr(offset, 4));
    EXPECT_EQ(n + 1, le32(jhr, offset + 48));
  }
}

}  // namespace mirvando::testing

#endif  // MIRVANDO_TEST_NETWORK_JAM_AREA_CHECKS_H_
