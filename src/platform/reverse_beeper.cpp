/*
 * Calls the mixer only when the reversing state flips, so a steady beep isn't restarted each
 * frame.
 */
#include "platform/reverse_beeper.h"

#include "engine/physics.h"
#include "platform/audio_mixer.h"

namespace busline {

bool ReverseBeeper::reversing(const Vehicle* driven) {
  // Exactly -0.5 km/h is still silent; null gives false, so losing the bus ends a beep.
  return driven && driven->forward_kmh < -kReversingKmh;
}

void ReverseBeeper::update(AudioMixer& mixer, const Vehicle* driven) {
  const bool on = reversing(driven);
  if (on == beeping_) return;
  beeping_ = on;
  if (on) mixer.play_voice(kVoice, sounds::kReverse, true);
  else mixer.stop(kVoice);
}

}  // namespace busline
