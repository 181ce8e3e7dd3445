#pragma once
// A small software mixer on an SDL2 audio device. Every sound is synthesised at start-up, so the
// game ships no audio files; the engine note is generated live from speed and throttle.
#include <memory>
#include <string>
#include <vector>

namespace busline {

/// Names of the built-in sounds.
namespace sounds {
inline constexpr const char* kDoor = "door";        ///< Pneumatic door whoosh and thud.
inline constexpr const char* kChime = "chime";      ///< Two-tone stop chime.
inline constexpr const char* kHorn = "horn";
inline constexpr const char* kAlarm = "alarm";      ///< One period of a two-tone alarm; loops seamlessly.
inline constexpr const char* kCheer = "cheer";      ///< Crowd cheer for a finished level.
inline constexpr const char* kClick = "click";      ///< UI button.
inline constexpr const char* kLeft = "left";        ///< Turn prompt: falling pair of beeps.
inline constexpr const char* kRight = "right";      ///< Turn prompt: rising pair of beeps.
inline constexpr const char* kSuccess = "success";  ///< Rising arpeggio.
inline constexpr const char* kFail = "fail";        ///< Falling three-note phrase.
inline constexpr const char* kMenuMusic = "menu_music";  ///< The menus' quiet tune; loops seamlessly.
inline constexpr const char* kImpact = "impact";    ///< The bus hitting something: a body thud and a rattle.
inline constexpr const char* kReverse = "reverse";  ///< Reversing beeper: one beep and its pause; loops.
inline constexpr const char* kRefuel = "refuel";    ///< The pump's nozzle clunk and the fuel's rush.
}  // namespace sounds

/// Volume groups the settings screen sets apart: tunes and jingles, and everything else.
enum class SoundChannel { music, effects };
/// The group a built-in sound belongs to (the jingles are music; the engine note is an effect).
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
  /// Output rate, frames per second (0 when headless).
  int sample_rate() const;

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
  void stop_all();

  /// Engine note: pitch rises with speed, loudness with throttle; both 0..1 and smoothed.
  void set_engine(float speed01, float throttle01);
  void set_engine_running(bool on);

  /// Loudness of a group, 0..1, applied to its playing and future voices.
  void set_channel_volume(SoundChannel channel, float volume01);
  float channel_volume(SoundChannel channel) const;
  /// Master volume 0..1.
  void set_volume(float volume01);
  float volume() const;
  void set_muted(bool muted);
  bool muted() const;
  /// Holds all sound (voices keep their place), e.g. while the window has no focus.
  void pause(bool paused);
  bool paused() const;

  bool has_sound(const std::string& name) const;
  std::vector<std::string> sound_names() const;
  /// Adds or replaces a sound: mono samples at sample_rate(), -1..1.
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
