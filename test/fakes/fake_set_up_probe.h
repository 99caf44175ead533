#ifndef MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_
#define MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_

// The set-up probe over the fake file system: a file there is a regular
// file anyone may read and write, the folders named in `folders` exist and
// may be written, and `paths` overrides either for a test (a read-only
// folder, a device, a file without permissions). Every other path is missing.

#include <cstdint>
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
    if (auto known = paths.find(path); known != paths.end()) {
      return known->second;
    }
    PathState state;
    if (files_.exists(path)) {
      state.Type = PathState::Kind::File;
    } else if (folders.count(path) != 0) {
      state.Type = PathState::Kind::Folder;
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

  std::map<std::string, PathState> paths;
  std::set<std::string> folders = {"."};
  std::map<std::uint16_t, std::string> uarts;  // control address -> device of COM3/COM4
  std::string folder = "/srv/bbs/door";

 private:
  const FakeFileSystem& files_;
};

}  // namespace mirvando::testing

#endif  // MIRVANDO_TEST_FAKES_FAKE_SET_UP_PROBE_H_
