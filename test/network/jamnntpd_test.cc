// The door's messages read back by an independent JAM reader: jamnntpd, a
// news server over JAM areas, asked over NNTP on the loopback. Skipped,
// saying so, where jamnntpd is not installed; CI installs it.
//
// Debian's jamnntpd (1.3 on amd64) takes an index entry for 16 bytes where
// JAM's are 8 (its record holds longs): it counts half the messages and
// finds entry n at byte 16n, so article 1 is the area's first message and
// the others it shows are not the ones their numbers say. The test reads
// the first article, which it finds where JAM puts it.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "posix/platform_test_support.h"
#include "posix/posix_message_base_files.h"
#include "test/network/jam_area_checks.h"

namespace mirvando {
namespace {

const char* const kJamnntpd = "/usr/sbin/jamnntpd";
const char* const kXlat = "/etc/jamnntpd.xlat";

// A port on the loopback that nobody listens on now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return -1;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// jamnntpd serving the one group FSX_DAT from `area`, started in `folder`;
// ready once it has said it runs (the line it prints once it listens).
class NewsServer {
 public:
  NewsServer(const std::string& folder, const std::string& area) : port_(freePort()) {
    std::ofstream(folder + "/groups") << "FSX_DAT A 21:1/100 " << area << "\n";
    std::ofstream(folder + "/allow") << "127.0.0.1 * -\n";
    std::ofstream(folder + "/users");
    int output[2];
    if (port_ < 0 || ::pipe(output) != 0) {
      return;
    }
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(output[1], 1);
      ::close(output[0]);
      const std::string port = std::to_string(port_);
      // Line-buffered, so that its "is running" line reaches the pipe at once.
      ::execl("/usr/bin/stdbuf", "stdbuf", "-oL", kJamnntpd, "-p", port.c_str(), "-g", (folder + "/groups").c_str(), "-a",
              (folder + "/allow").c_str(), "-u", (folder + "/users").c_str(), "-x", kXlat, "-l",
              (folder + "/log").c_str(), "-m", "1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(output[1]);
    std::string said;
    char byte;
    while (said.find("is running on port") == std::string::npos && ::read(output[0], &byte, 1) == 1) {
      said += byte;
    }
    ready_ = said.find("is running on port") != std::string::npos;
    output_ = output[0];  // kept open: the server writes its log lines there too
  }
  ~NewsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
      ::close(output_);
    }
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
  int output_ = -1;
  bool ready_ = false;
};

// A small NNTP client: one command, its answer up to the line asked for.
class NewsClient {
 public:
  explicit NewsClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NewsClient() { ::close(fd_); }
  bool connected() const { return connected_; }

  std::string readUntil(const std::string& end) {
    while (buffer_.find(end) == std::string::npos) {
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        break;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t at = buffer_.find(end);
    const std::size_t taken = at == std::string::npos ? buffer_.size() : at + end.size();
    std::string answer = buffer_.substr(0, taken);
    buffer_.erase(0, taken);
    return answer;
  }
  std::string ask(const std::string& command, const std::string& end = "\r\n") {
    const std::string line = command + "\r\n";
    (void)!::write(fd_, line.data(), line.size());
    return readUntil(end);
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

// The article's body lines, stuffing undone, each ended by CR as in JAM.
std::string bodyOf(const std::string& article) {
  const std::size_t start = article.find("\r\n\r\n");
  std::string body;
  std::size_t at = start == std::string::npos ? article.size() : start + 4;
  while (at < article.size()) {
    const std::size_t end = article.find("\r\n", at);
    std::string line = article.substr(at, end - at);
    at = end == std::string::npos ? article.size() : end + 2;
    if (line == ".") {
      break;
    }
    if (line.rfind("..", 0) == 0 || line.rfind(" ", 0) == 0) {
      line.erase(0, 1);  // dot-stuffing, and the blank format=flowed puts before a blank
    }
    body += line + "\r";
  }
  return body;
}

TEST(Jamnntpd, ServesThePostWithEveryFieldAsWritten) {
  if (::access(kJamnntpd, X_OK) != 0 || ::access(kXlat, R_OK) != 0) {
    GTEST_SKIP() << "jamnntpd is not installed (Debian package jamnntpd): the test of the door "
                    "against an independent JAM reader is skipped";
  }
  testing::ScratchFolder folder;
  PosixMessageBaseFiles files;
  JamBase area(files, folder.file("fsx_dat"));
  LastCallPost post = testing::xBitPost(120);
  const JamMessage written = postLastCall(area, post, 10000);
  post.Call.Alias = "Second";
  postLastCall(area, post, 10000);

  NewsServer server(folder.path(), folder.file("fsx_dat"));
  ASSERT_TRUE(server.ready());
  NewsClient client(server.port());
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(0U, client.readUntil("\r\n").rfind("200 ", 0));
  const std::string group = client.ask("GROUP FSX_DAT");
  ASSERT_EQ(0U, group.rfind("211 ", 0)) << group;
  const std::string article = client.ask("ARTICLE 1", "\r\n.\r\n");
  ASSERT_EQ(0U, article.rfind("220 ", 0)) << article;
  client.ask("QUIT");

  for (const std::string& header :
       {std::string("X-JAM-From: ibbslastcall <21:1/100>"), std::string("X-JAM-To: All"),
        std::string("Subject: ibbslastcall-data"), "X-JAM-MSGID: " + written.MsgId,
        "X-JAM-PID: " + written.Pid, std::string("X-JAM-FTSKLUDGE: CHRS: CP437 2"),
        std::string("X-JAM-FTSKLUDGE: TZUTC: 0200"), std::string("X-JAM-Attributes: Local TypeEcho"),
        // The local seconds of the header, told with the offset of TZUTC.
        std::string("Date: Wed, 30 Sep 2026 07:04:00 +0200")}) {
    EXPECT_NE(std::string::npos, article.find("\r\n" + header + "\r\n")) << header << "\n" << article;
  }
  // The text as format=flowed serves it: a line's trailing blanks (the lines
  // of blanks that pad a post's length) are not kept.
  std::string served = written.Text;
  for (std::size_t blank; (blank = served.find(" \r")) != std::string::npos;) {
    served.erase(blank, 1);
  }
  EXPECT_EQ(served, bodyOf(article));
}

}  // namespace
}  // namespace mirvando
