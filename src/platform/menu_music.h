#pragma once
// The menus' quiet background tune, synthesised like every other sound, and the small controller
// that plays it in the menu scenes and fades it out where the bus is driven.
#include <string>
#include <vector>

namespace busline {

class AudioMixer;

/// One seamless loop of the tune (soft chords, a plucked arpeggio and a bass), mono at `rate`.
std::vector<float> synthesise_menu_music(int rate);
/// Seconds of one loop.
double menu_music_seconds();

class MenuMusic {
 public:
  /// The mixer voice the tune plays on (sources count up from 1, the UI click is -2).
  static constexpr int kVoice = -3;
  static constexpr double kFadeInSeconds = 1.0;
  static constexpr double kFadeOutSeconds = 0.6;

  /// A scene of `after_jingle` first lets its own jingle play out: the tune comes in once the
  /// scene has run this long and no other music sounds.
  static constexpr double kJingleWaitSeconds = 2.0;

  /// Scenes the tune plays in; anywhere else it fades out and stops. `after_jingle` scenes (the
  /// result screen) play it under their panels after their jingle.
  explicit MenuMusic(std::vector<std::string> scenes, std::vector<std::string> after_jingle = {})
      : scenes_(std::move(scenes)), after_jingle_(std::move(after_jingle)) {}

  /// Once a frame: `scene` is the scene running now, `seconds` the frame's real length.
  void update(AudioMixer& mixer, const std::string& scene, double seconds);
  /// The tune's own loudness now, 0..1 (the settings' music volume comes on top in the mixer).
  float gain() const { return gain_; }
  bool wanted(const std::string& scene) const;

 private:
  std::vector<std::string> scenes_;
  std::vector<std::string> after_jingle_;
  std::string scene_;        ///< the scene of the last update
  double scene_seconds_ = 0;  ///< how long it has run
  float gain_ = 0;
  bool playing_ = false;
};

}  // namespace busline
