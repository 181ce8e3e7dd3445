#include "platform/menu_music.h"

#include <algorithm>
#include <cmath>

#include "platform/audio_mixer.h"

namespace busline {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kBeat = 0.5;           ///< seconds: 120 beats a minute
constexpr int kBeatsPerChord = 4;
constexpr double kPeak = 0.32;          ///< quiet under the clicks and prompts

/// Adds a note of `len` seconds at `start`, wrapping past the loop's end into its start, so the
/// loop joins without a seam. Sine plus a little octave, shaped by attack, decay and release.
void add_note(std::vector<float>& s, int rate, double start, double len, double freq, double gain, double attack,
              double release, double decay, double octave) {
  const size_t n = s.size();
  const size_t count = static_cast<size_t>(len * rate);
  const size_t first = static_cast<size_t>(start * rate);
  // A rotating phasor: one multiply a sample instead of a sine.
  const double step = kTau * freq / rate;
  const double c = std::cos(step), sn = std::sin(step);
  double x = 1, y = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double env = std::min({1.0, t / attack, (len - t) / release});
    if (decay > 0) env *= std::exp(-t * decay);
    // sin(2a) = 2 sin a cos a: the octave for free.
    const double v = y + octave * 2 * x * y;
    s[(first + i) % n] += static_cast<float>(gain * env * v);
    const double nx = x * c - y * sn;
    y = x * sn + y * c;
    x = nx;
  }
}

double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace

double menu_music_seconds() { return 8 * kBeatsPerChord * kBeat; }

std::vector<float> synthesise_menu_music(int rate) {
  std::vector<float> s(static_cast<size_t>(menu_music_seconds() * rate), 0.0f);
  // C, A minor, F, G, C, A minor, D minor, G: root, third and fifth as MIDI notes.
  const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                            {60, 64, 67}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62}};
  const double bar = kBeatsPerChord * kBeat;
  for (int k = 0; k < 8; ++k) {
    const double at = k * bar;
    // The pad swells in and lingers a little into the next chord.
    for (int note : chords[k]) add_note(s, rate, at, bar + 0.5, midi(note), 0.16, 0.45, 0.6, 0, 0.25);
    // Bass on the first and third beat.
    for (int b : {0, 2}) add_note(s, rate, at + b * kBeat, 0.9, midi(chords[k][0] - 12), 0.22, 0.01, 0.2, 2.5, 0.3);
    // A plucked arpeggio in eighths, up and back down the chord an octave higher.
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 2 * kBeatsPerChord; ++e) {
      const int note = chords[k][pattern[e]] + 12 + (e == 5 ? 12 : 0);
      add_note(s, rate, at + e * kBeat / 2, 0.7, midi(note), 0.09, 0.004, 0.15, 5.0, 0.15);
    }
  }
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= static_cast<float>(kPeak / m);
  return s;
}

bool MenuMusic::wanted(const std::string& scene) const {
  return std::find(scenes_.begin(), scenes_.end(), scene) != scenes_.end();
}

void MenuMusic::update(AudioMixer& mixer, const std::string& scene, double seconds) {
  if (scene != scene_) {
    scene_ = scene;
    scene_seconds_ = 0;
  }
  scene_seconds_ += std::max(0.0, seconds);
  bool want = wanted(scene);
  if (!want && std::find(after_jingle_.begin(), after_jingle_.end(), scene) != after_jingle_.end())
    want = scene_seconds_ >= kJingleWaitSeconds && (playing_ || !mixer.plays_music_besides(kVoice));
  const double fade = want ? kFadeInSeconds : kFadeOutSeconds;
  const float step = static_cast<float>(std::max(0.0, seconds) / fade);
  gain_ = std::clamp(gain_ + (want ? step : -step), 0.0f, 1.0f);
  if (gain_ > 0) {
    // Playing the same tune on its voice again only sets its loudness: it goes on where it was.
    mixer.play_voice(kVoice, sounds::kMenuMusic, true, gain_);
    playing_ = true;
  } else if (playing_) {
    mixer.stop(kVoice);
    playing_ = false;
  }
}

}  // namespace busline
