#include "posix/posix_speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "posix/posix_stop_request.h"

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

// Every virtual console accepts KIOCSOUND, but the tone only sounds through
// an input device that can beep (pcspkr, some sound cards). Without one the
// speaker counts as missing, so that silent tones take no time.
bool someInputDeviceCanBeep() {
  std::ifstream devices("/proc/bus/input/devices");
  if (!devices) {
    return true;  // cannot tell: trust the console
  }
  const std::string sound_bits = "B: SND=";
  std::string line;
  while (std::getline(devices, line)) {
    if (line.rfind(sound_bits, 0) == 0 &&
        line.find_first_not_of("0 ", sound_bits.size()) != std::string::npos) {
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
  waitUnlessStopped(std::llround(std::min(ticks / 18.2 * 1000.0, kLongestToneMs)));
  if (audible) {
    sound(0);
  }
}

}  // namespace mirvando
