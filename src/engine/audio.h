#pragma once
// Sound sources and the mixer interface. Headless runs have no mixer: sources
// keep their playing state on the clock alone.
#include <string>

#include "engine/component.h"

namespace busline {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts `clip` for `source_id`; returns the clip's length in seconds.
  virtual double play(int source_id, const std::string& clip, bool loop, float volume) = 0;
  virtual void stop(int source_id) = 0;
  /// Engine tone: 0..1 speed and throttle of the driven bus.
  virtual void set_engine(float speed01, float throttle01) = 0;
};

class AudioSource : public Component {
 public:
  std::string clip = "chime";  ///< one of the clips of engine/sound_clips.h (checked at load)
  bool play_on_awake = true;   ///< plays whenever the source becomes enabled on a shown object
  bool loop = false;
  float volume = 1;            ///< 0..1

  /// Starts the clip; a source that is already playing continues.
  void play();
  void stop();
  bool is_playing() const;
  int play_count() const { return play_count_; }

  void on_enable() override;
  void on_disable() override;

 private:
  double playing_until_ = -1;  ///< real seconds
  int play_count_ = 0;
  int id_ = 0;
};

}  // namespace busline
