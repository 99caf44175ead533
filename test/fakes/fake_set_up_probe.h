#ifndef MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_
#define MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_

// The set-up probe over the fake file system: a file there is a regular
// file anyone may read and write, the folders named in `folders` exist and
// may be written, and `paths` overrides either for a test (a read-only
// folder, a device, a file without permissions). Every other path is missing.
// Paths are compared in full, so "lists" and "/srv/bbs/door/lists" are one.
// A full path is the path taken against `folder`, "." and ".." worked out as
// text (there are no links). The check runs as user bbs unless `user` says
// otherwise; every terminal opens unless `terminal_problems` names it.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/set_up_probe.h"
#include "test/fakes/fake_platform.h"

namespace mirvando::testing {

class FakeSetUpProbe : public SetUpProbe {
 public:
  explicit FakeSetUpProbe(const FakeFileSystem& files) : files_(files) {}

  PathState pathState(const std::string& path) const override {
    // A path may be named relative or in full: both name the same entry.
    const std::string full = fullPath(path);
    for (const auto& [name, state] : paths) {
      if (fullPath(name) == full) {
        return state;
      }
    }
    PathState state;
    const auto named = [&](const std::string& name) { return fullPath(name) == full; };
    if (std::any_of(files_.files.begin(), files_.files.end(),
                    [&](const auto& file) { return named(file.first); })) {
      state.Kind = PathKind::File;
    } else if (std::any_of(folders.begin(), folders.end(), named)) {
      state.Kind = PathKind::Folder;
    } else {
      return state;
    }
    state.Readable = true;
    state.Writable = true;
    return state;
  }

  std::string defaultModemDevice(int port_number, std::uint16_t control_address) const override {
    if (auto found = uarts.find(control_address); port_number >= 3 && found != uarts.end()) {
      return found->second;
    }
    return "/dev/ttyS" + std::to_string(port_number - 1);
  }

  std::string currentFolder() const override { return folder; }

  std::string fullPath(const std::string& path) const override {
    std::string full = (std::filesystem::path(folder) / path).lexically_normal().string();
    while (full.size() > 1 && full.back() == '/') {
      full.pop_back();
    }
    return full;
  }

  bool hasSystemLog() const override { return system_log; }

  CheckingUser checkingUser() const override { return user; }

  std::string terminalOpenProblem(const std::string& device) const override {
    const auto found = terminal_problems.find(device);
    return found == terminal_problems.end() ? std::string() : found->second;
  }

  std::map<std::string, PathState> paths;
  std::set<std::string> folders = {"."};
  std::map<std::uint16_t, std::string> uarts;  // control address -> device of COM3/COM4
  std::string folder = "/srv/bbs/door";
  bool system_log = true;
  CheckingUser user = {"bbs", 1000, false};
  std::map<std::string, std::string> terminal_problems;  // device -> why it does not open

 private:
  const FakeFileSystem& files_;
};

}  // namespace mirvando::testing

#endif  // MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_
