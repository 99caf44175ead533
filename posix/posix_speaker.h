#ifndef MIRVANDO_POSIX_POSIX_SPEAKER_H_
#define MIRVANDO_POSIX_POSIX_SPEAKER_H_

// The PC speaker on Linux. On the first tone the speaker is looked for once:
// the pcspkr input device (EV_SND / SND_TONE), else KIOCSOUND on a virtual
// console (/dev/console, /dev/tty0, /dev/tty), provided some input device
// can beep (a console takes KIOCSOUND even with nothing to sound it). A
// tone sounds for ticks / 18.2 seconds and tone() returns when it has ended.
// Where no speaker is found every tone is silent and returns at once,
// without waiting out its length, so a machine without a speaker does not
// slow the door down. A stop request (posix_stop_request.h) cuts a sounding
// tone short and silences the ones after it.

#include "platform/speaker.h"

namespace mirvando {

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
