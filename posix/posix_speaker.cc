#include "posix/posix_speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "posix/posix_stop_request.h"
#include "text/numeric_value.h"

namespace mirvando {

// The kernel reads a tone as its own input_event: the time as two longs,
// then type, code and value. A 32-bit target with a 64-bit time_t must not
// send a timeval of 64-bit fields (the kernel's header sees to it).
static_assert(sizeof(input_event) == 2 * sizeof(long) + 8, "input_event as the kernel reads it");

namespace {

constexpr const char* kInputDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr const char* kConsoles[] = {"/dev/console", "/dev/tty0", "/dev/tty"};

// The programmable interval timer's input clock; KIOCSOUND takes its divisor.
constexpr long kTimerHz = 1193180;

// The text of a file the kernel makes up as it is read (its size is given as
// 0): read to its end, at most 1 MiB; nothing when it cannot be opened.
std::optional<std::string> readProcText(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  constexpr std::size_t kMostBytes = 1 << 20;
  std::string text;
  char part[4096];
  while (text.size() < kMostBytes) {
    const ssize_t got = ::read(fd, part, sizeof part);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    text.append(part, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Every virtual console accepts KIOCSOUND, but the tone only sounds through
// an input device that can beep (pcspkr, some sound cards). Without one the
// speaker counts as missing, so that silent tones take no time.
bool someInputDeviceCanBeep() {
  const std::optional<std::string> devices = readProcText("/proc/bus/input/devices");
  if (!devices) {
    return true;  // cannot tell: trust the console
  }
  constexpr std::string_view kSoundBits = "B: SND=";
  std::string_view rest = *devices;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.starts_with(kSoundBits) &&
        line.find_first_not_of("0 ", kSoundBits.size()) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

PosixSpeaker::~PosixSpeaker() {
  if (fd_ >= 0) {
    sound(0);
    ::close(fd_);
  }
}

void PosixSpeaker::find() {
  kind_ = Kind::None;
  fd_ = ::open(kInputDevice, O_WRONLY | O_CLOEXEC);
  if (fd_ >= 0) {
    kind_ = Kind::InputDevice;
    return;
  }
  if (!someInputDeviceCanBeep()) {
    return;
  }
  for (const char* console : kConsoles) {
    fd_ = ::open(console, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      continue;
    }
    // Only a virtual console accepts KIOCSOUND; silencing it is a safe probe.
    if (::ioctl(fd_, KIOCSOUND, 0) == 0) {
      kind_ = Kind::Console;
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
}

void PosixSpeaker::sound(int frequency_hz) {
  if (kind_ == Kind::InputDevice) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = frequency_hz;
    [[maybe_unused]] const ssize_t ignored = ::write(fd_, &event, sizeof event);
  } else if (kind_ == Kind::Console) {
    const long divisor = frequency_hz > 0 ? kTimerHz / frequency_hz : 0;
    ::ioctl(fd_, KIOCSOUND, divisor);
  }
}

void PosixSpeaker::tone(int frequency_hz, double ticks) {
  if (kind_ == Kind::NotLookedFor) {
    find();
  }
  if (kind_ == Kind::None || !(ticks > 0) || !std::isfinite(ticks) || stopRequested()) {
    return;
  }
  // A frequency outside what the speaker can make is a rest of the same length.
  const bool audible = frequency_hz >= 20 && frequency_hz <= 32767;
  if (audible) {
    sound(frequency_hz);
  }
  // A stop request cuts the tone short; the speaker is silenced all the same.
  constexpr double kLongestToneMs = 24.0 * 3600.0 * 1000.0;
  waitUnlessStopped(
      static_cast<long long>(nearestWhole(std::min(ticks / 18.2 * 1000.0, kLongestToneMs))));
  if (audible) {
    sound(0);
  }
}

}  // namespace mirvando
