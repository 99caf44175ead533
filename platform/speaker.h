#ifndef MIRVANDO_PLATFORM_SPEAKER_H_
#define MIRVANDO_PLATFORM_SPEAKER_H_

namespace mirvando {

/// The PC speaker of the local machine. A tone's length is given in clock
/// ticks of 1/18.2 s; `tone` returns once the tone has ended, so tones play
/// one after another. Where the machine has no speaker the tone is silent.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void tone(int frequency_hz, double ticks) = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_PLATFORM_SPEAKER_H_
