#pragma once
// The engine's sound interface on the synthesising mixer: sources play the mixer's built-in
// sounds on their own voice, and the clip "engine" switches the running engine note on.
#include <map>
#include <string>

#include "engine/audio.h"
#include "engine/sound_clips.h"

namespace busline {

class AudioMixer;

class MixerAudioBackend : public AudioBackend {
 public:
  /// Name of the clip that stands for the live engine note rather than a recorded sound.
  static constexpr const char* kEngineClip = sounds::kEngine;

  explicit MixerAudioBackend(AudioMixer& mixer) : mixer_(mixer) {}

  /// Returns the clip's length in seconds (0 for an unknown clip, very long for loops).
  double play(int source_id, const std::string& clip, bool loop, float volume) override;
  void stop(int source_id) override;
  void set_engine(float speed01, float throttle01) override;

 private:
  double clip_seconds(const std::string& clip);

  AudioMixer& mixer_;
  std::map<std::string, double> lengths_;  ///< seconds, per clip, measured once
  int engine_source_ = 0;                  ///< source playing the engine note (0: none)
};

}  // namespace busline
