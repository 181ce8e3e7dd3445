#include "platform/mixer_audio_backend.h"

#include "platform/audio_mixer.h"

namespace busline {

namespace {
constexpr double kLoopSeconds = 1e9;  ///< a looping clip plays until stopped
}

double MixerAudioBackend::clip_seconds(const std::string& clip) {
  auto it = lengths_.find(clip);
  if (it != lengths_.end()) return it->second;
  // The length does not depend on the device, so a fixed rate measures it even when silent.
  constexpr int kRate = 8000;
  double seconds = static_cast<double>(synthesise_sound(clip, kRate).size()) / kRate;
  lengths_[clip] = seconds;
  return seconds;
}

double MixerAudioBackend::play(int source_id, const std::string& clip, bool loop, float volume) {
  if (clip == kEngineClip) {
    engine_source_ = source_id;
    mixer_.set_engine_running(true);
    return kLoopSeconds;
  }
  double seconds = clip_seconds(clip);
  if (seconds <= 0) return 0;  // unknown: the mixer logs it once
  mixer_.play_voice(source_id, clip, loop, volume);
  return loop ? kLoopSeconds : seconds;
}

void MixerAudioBackend::stop(int source_id) {
  if (source_id == engine_source_ && engine_source_ != 0) {
    engine_source_ = 0;
    mixer_.set_engine_running(false);
    return;
  }
  mixer_.stop(source_id);
}

void MixerAudioBackend::set_engine(float speed01, float throttle01) { mixer_.set_engine(speed01, throttle01); }

}  // namespace busline
