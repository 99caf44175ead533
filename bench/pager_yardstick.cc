// The least any pager can do to show a list file over a modem line: the
// yardstick the door's display is measured against.
//
// Usage: pager_yardstick LIST MODEM_TTY [LOCAL_TTY]
//
// It reads the file whole, opens the line as the door does (raw mode), and
// sends the file as it is stored, page by page: one write of the first 29
// lines and the MORE prompt, then one of every further 21 lines and the
// prompt, each followed by a wait for one key, then the end-of-list prompt
// and a wait for its key. With LOCAL_TTY each page and prompt also goes to
// the sysop's screen, translated from code page 437 to UTF-8, in one write.
// No line is copied or allocated on its own; the only copy is the
// translation of a page for the mirror.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kMorePrompt[] = "\rMORE;(S)top,  or Continue.. ";
constexpr char kEndPrompt[] = "\n\r                 End of list,  Press Any Key to Continue.. ";
constexpr int kFirstPage = 29;
constexpr int kPage = 21;

// Unicode code points of the code page 437 bytes 0x80 to 0xFF.
constexpr std::uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "pager_yardstick: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

void writeAll(int fd, iovec* parts, int count) {
  while (count > 0) {
    ssize_t written = writev(fd, parts, count);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      fail("write");
    }
    while (count > 0 && static_cast<std::size_t>(written) >= parts->iov_len) {
      written -= static_cast<ssize_t>(parts->iov_len);
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + written;
      parts->iov_len -= static_cast<std::size_t>(written);
    }
  }
}

void waitKey(int fd) {
  char key;
  while (read(fd, &key, 1) < 0) {
    if (errno != EINTR && errno != EAGAIN) {
      fail("read");
    }
  }
}

class Mirror {
 public:
  explicit Mirror(int fd) : fd_(fd) {}

  void send(const char* bytes, std::size_t length, const char* prompt) {
    if (fd_ < 0) {
      return;
    }
    out_.resize(3 * (length + std::strlen(prompt)));
    char* put = out_.data();
    put = translate(put, bytes, length);
    put = translate(put, prompt, std::strlen(prompt));
    iovec part{out_.data(), static_cast<std::size_t>(put - out_.data())};
    writeAll(fd_, &part, 1);
  }

 private:
  static char* translate(char* put, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte < 0x80) {
        *put++ = static_cast<char>(byte);
        continue;
      }
      const std::uint16_t code = kUpperHalf[byte - 0x80];
      if (code < 0x800) {
        *put++ = static_cast<char>(0xC0 | (code >> 6));
      } else {
        *put++ = static_cast<char>(0xE0 | (code >> 12));
        *put++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      }
      *put++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return put;
  }

  int fd_;
  std::vector<char> out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: pager_yardstick LIST MODEM_TTY [LOCAL_TTY]\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (file < 0 || fstat(file, &info) != 0) {
    fail(argv[1]);
  }
  std::vector<char> text(static_cast<std::size_t>(info.st_size));
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = read(file, text.data() + have, text.size() - have);
    if (got <= 0) {
      fail(argv[1]);
    }
    have += static_cast<std::size_t>(got);
  }
  close(file);

  const int line = open(argv[2], O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (line < 0 || tcgetattr(line, &settings) != 0) {
    fail(argv[2]);
  }
  cfmakeraw(&settings);
  if (tcsetattr(line, TCSANOW, &settings) != 0) {
    fail("tcsetattr");
  }
  int local = -1;
  if (argc == 4 && (local = open(argv[3], O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0) {
    fail(argv[3]);
  }
  Mirror mirror(local);

  const char* position = text.data();
  const char* const end = text.data() + text.size();
  int lines_wanted = kFirstPage;
  for (;;) {
    const char* page_end = position;
    int lines = 0;
    while (lines < lines_wanted && page_end < end) {
      const void* newline = std::memchr(page_end, '\n', static_cast<std::size_t>(end - page_end));
      page_end = newline == nullptr ? end : static_cast<const char*>(newline) + 1;
      ++lines;
    }
    const bool full_page = lines == lines_wanted;
    const char* prompt = full_page ? kMorePrompt : kEndPrompt;
    const std::size_t length = static_cast<std::size_t>(page_end - position);
    iovec parts[2] = {{const_cast<char*>(position), length},
                      {const_cast<char*>(prompt), std::strlen(prompt)}};
    writeAll(line, parts, 2);
    mirror.send(position, length, prompt);
    waitKey(line);
    position = page_end;
    if (!full_page) {
      break;
    }
    lines_wanted = kPage;
  }
  return 0;
}
