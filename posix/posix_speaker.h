#ifndef MIRVANDO_POSIX_POSIX_SPEAKER_H_
#define MIRVANDO_POSIX_POSIX_SPEAKER_H_

#include "platform/speaker.h"

namespace mirvando {

/// The PC speaker on Linux: the pcspkr input device, else KIOCSOUND on a
/// virtual console, looked for once at the first tone. A tone lasts ticks /
/// 18.2 seconds; where no speaker is found it is silent and takes no time.
/// A stop request cuts a sounding tone short and silences the ones after it.
class PosixSpeaker : public Speaker {
 public:
  PosixSpeaker() = default;
  ~PosixSpeaker() override;
  PosixSpeaker(const PosixSpeaker&) = delete;
  PosixSpeaker& operator=(const PosixSpeaker&) = delete;

  void tone(int frequency_hz, double ticks) override;

 private:
  enum class Kind { NotLookedFor, None, InputDevice, Console };

  void find();
  void sound(int frequency_hz);

  Kind kind_ = Kind::NotLookedFor;
  int fd_ = -1;
};

}  // namespace mirvando

#endif  // MIRVANDO_POSIX_POSIX_SPEAKER_H_
