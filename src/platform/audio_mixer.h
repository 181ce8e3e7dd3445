#pragma once
// A small software mixer on an SDL2 audio device. Every sound is synthesised at start-up, so the
// game ships no audio files; the engine note is generated live from speed and throttle. The
// sounds are the clips of engine/sound_clips.h, one synthesiser each.
#include <memory>
#include <string>
#include <vector>

#include "engine/sound_clips.h"

namespace busline {

/// The group a built-in sound belongs to (engine/sound_clips.h; an unknown name is an effect).
SoundChannel channel_of(const std::string& name);

class AudioMixer {
 public:
  /// headless = true opens no device and every call does nothing. Otherwise opens the default
  /// output device; if none can be opened it logs why and behaves as headless.
  explicit AudioMixer(bool headless);
  /// Synthesises and mixes like a device would, but only when the caller pulls with mix();
  /// for tests and for recording sound to a file.
  static std::unique_ptr<AudioMixer> offline(int sample_rate = 48000);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  /// False when headless (including after a failed device open).
  bool active() const;

  /// Starts a one-shot of `name`; several may overlap. Unknown names are logged once and ignored.
  void play(const std::string& name);
  /// Plays `name` on voice `id`. If that voice is already playing `name` it continues undisturbed;
  /// if it plays something else, that stops first.
  /// `gain` (0..1) is this voice's own loudness, as its sound source asks.
  void play_voice(int id, const std::string& name, bool loop, float gain = 1);
  void play_loop(int id, const std::string& name) { play_voice(id, name, true); }
  void stop(int id);
  bool is_playing(int id) const;
  /// Some voice of the music group other than `id` sounds (a jingle).
  bool plays_music_besides(int id) const;

  /// Engine note: pitch rises with speed, loudness with throttle; both 0..1 and smoothed.
  void set_engine(float speed01, float throttle01);
  void set_engine_running(bool on);

  /// Loudness of a group, 0..1, applied to its playing and future voices.
  void set_channel_volume(SoundChannel channel, float volume01);
  /// Master volume 0..1.
  void set_volume(float volume01);
  void set_muted(bool muted);
  /// Holds all sound (voices keep their place), e.g. while the window has no focus.
  void pause(bool paused);

  /// Adds or replaces a sound: mono samples at the mixer's rate, -1..1.
  void add_sound(const std::string& name, std::vector<float> mono);

  /// Writes `frames` interleaved stereo frames into `out`, advancing every voice. The device
  /// thread calls this; in offline mode the caller does.
  void mix(float* out, int frames);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  AudioMixer();
};

/// The built-in sound `name` synthesised at `sample_rate`; empty for an unknown name.
std::vector<float> synthesise_sound(const std::string& name, int sample_rate);

}  // namespace busline
