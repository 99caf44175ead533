/*
 * Prepares in the parent what a child process needs, then forks and runs it. The strings from
 * doorEnvironment go into an Exec, which keeps them beside the pointer arrays execve takes, and
 * startInSession only uses that finished Exec in the child. listenOnLoopback stands apart and
 * gives a test a port of its own. A failed fork or socket call throws through fail, while the
 * child can only report by its exit status.
 */
#include "test/e2e/door_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace mirvando::e2e {

void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string> doorEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::pair<std::string, std::string>> vars = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"TZ", "UTC"},
      {"LANG", "C"},
      {"LC_ALL", "C"},
      {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
  };
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) {
    vars.emplace_back("UBSAN_OPTIONS", ubsan);
  }
  for (const auto& [name, value] : extra) {
    auto same = std::find_if(vars.begin(), vars.end(),
                             [&name = name](const auto& var) { return var.first == name; });
    if (same != vars.end()) {
      same->second = value;
    } else {
      vars.emplace_back(name, value);
    }
  }
  std::vector<std::string> environment;
  for (const auto& [name, value] : vars) {
    environment.push_back(name + "=" + value);
  }
  return environment;
}

Exec::Exec(std::vector<std::string> words, std::vector<std::string> environment)
    : words_(std::move(words)), environment_(std::move(environment)) {
  // The pointers must lead into the members, not the moved-from parameters; in a copied Exec they
  // would still lead into the first one's strings.
  for (std::string& word : words_) {
    argv_.push_back(word.data());
  }
  argv_.push_back(nullptr);
  for (std::string& entry : environment_) {
    envp_.push_back(entry.data());
  }
  envp_.push_back(nullptr);
}

void Exec::run() const {
  execve(argv_[0], argv_.data(), envp_.data());
  // Unlike exit, _exit runs none of the test's exit handlers and does not flush its copied buffers
  // a second time.
  _exit(127);
}

pid_t startInSession(const Exec& exec, const std::string& folder,
                     const std::function<void()>& prepare) {
  const pid_t pid = fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid != 0) {
    return pid;
  }
  setsid();
  prepare();
  if (chdir(folder.c_str()) != 0) {
    _exit(126);
  }
  exec.run();
}

int listenOnLoopback(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0, from the zeroed address, lets the kernel choose; getsockname then reads the choice
  // back.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    fail("loopback listener");
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace mirvando::e2e
