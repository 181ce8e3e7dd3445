/*
 * Synthesises the game's sounds as mono float buffers and mixes them with a live engine note into
 * stereo output. The generators fill a Track and scale it to a fixed peak; build_library stores
 * the results by clip name at the output rate, so mixing needs no resampling. Game calls add,
 * change or remove voices under a mutex, and Impl::mix takes the same mutex when the SDL callback
 * or an offline caller asks for frames. The rate must be known before the library is built, and
 * the device is unpaused only after that. Without a device the mixer stays inactive, and requests
 * to play or stop return at once.
 */
#include "platform/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "engine/log.h"
#include "platform/menu_music.h"

namespace busline {
namespace {

constexpr float kTau = 6.28318530718f;
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 1024;  // ~21 ms: low enough latency for a horn press
// Voices with this id can't be addressed: stop, is_playing and play_voice refuse to match it, so
// any number of them can overlap.
constexpr int kAnonymousVoice = -1;

// Deterministic noise so every run synthesises identical sounds.
struct Noise {
  uint32_t state = 0x12345678u;
  float next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just under 2, so the
    // result lies in [-1, 1).
    return static_cast<float>(state >> 8) / static_cast<float>(1 << 23) - 1.0f;
  }
};

struct Track {
  int rate;
  std::vector<float> s;
  Track(int r, float seconds) : rate(r), s(static_cast<size_t>(seconds * static_cast<float>(r)), 0.0f) {}
  float t(size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }
  // Clamped to the track's length, so a tone that runs past the end is cut off instead of writing
  // out of bounds.
  size_t at(float seconds) const { return std::min(s.size(), static_cast<size_t>(seconds * static_cast<float>(rate))); }
  // A tone with a few harmonics, short attack and release so it starts and ends without a click.
  void tone(float start, float len, float freq, float gain, std::initializer_list<float> harmonics = {1.0f},
            float decay = 0.0f) {
    size_t a = at(start), b = at(start + len);
    for (size_t i = a; i < b; ++i) {
      float lt = t(i - a);
      // Rises over the first 8 ms and falls over the last 20 ms; the smallest of the three terms
      // wins. At 48 kHz the attack takes 384 samples.
      float env = std::min({1.0f, lt / 0.008f, (len - lt) / 0.02f});
      if (decay > 0) env *= std::exp(-lt * decay);
      float v = 0;
      int h = 1;
      // The n-th weight drives n times the base frequency, and a weight of 0 skips that harmonic:
      // {1, 0, 0.25} sounds freq and 3 * freq. Samples are added, so tones may overlap.
      for (float w : harmonics) v += w * std::sin(kTau * freq * static_cast<float>(h++) * lt);
      s[i] += gain * env * v;
    }
  }
  void normalise(float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // A silent track is left as it is, which avoids dividing by zero.
    if (m > 0)
      for (float& v : s) v *= peak / m;
  }
};

std::vector<float> make_door(int rate) {
  Track tr(rate, 1.1f);
  Noise n;
  float lp = 0;
  for (size_t i = 0; i < tr.s.size(); ++i) {
    float t = tr.t(i);
    // Air rushes out (bright), then fades as the leaf swings (darker).
    float cutoff = 300.0f + 2500.0f * std::exp(-t * 3.0f);
    // One-pole low-pass coefficient for the current cutoff. At 48 kHz the opening 2800 Hz gives k
    // of about 0.31, and it shrinks towards 0.04 as the cutoff nears 300 Hz, so lp follows the
    // noise ever more slowly.
    float k = 1.0f - std::exp(-kTau * cutoff / static_cast<float>(rate));
    lp += k * (n.next() - lp);
    float env = t < 0.05f ? t / 0.05f : std::exp(-(t - 0.05f) * 3.5f);
    // This assigns rather than adds, so the thud below has to come after the loop or it would be
    // overwritten.
    tr.s[i] = lp * env;
  }
  // The leaf meets its stop.
  tr.tone(0.85f, 0.25f, 70.0f, 0.8f, {1.0f, 0.4f}, 18.0f);
  tr.normalise(0.7f);
  return tr.s;
}

std::vector<float> make_chime(int rate) {
  Track tr(rate, 1.8f);
  // Bell-like partials, the classic falling "ding-dong".
  tr.tone(0.0f, 1.2f, 659.25f, 0.5f, {1.0f, 0.0f, 0.25f, 0.0f, 0.1f}, 3.0f);
  // Starts at 0.45 s while the first note rings on until 1.2 s, and ends exactly with the 1.8 s
  // track.
  tr.tone(0.45f, 1.35f, 523.25f, 0.5f, {1.0f, 0.0f, 0.25f, 0.0f, 0.1f}, 2.5f);
  tr.normalise(0.6f);
  return tr.s;
}

std::vector<float> make_horn(int rate) {
  Track tr(rate, 0.7f);
  // Two reedy notes a third apart, like a vehicle's dual horn.
  std::initializer_list<float> reed = {1.0f, 0.6f, 0.45f, 0.3f, 0.2f, 0.12f};
  tr.tone(0.0f, 0.7f, 349.0f, 0.5f, reed);
  tr.tone(0.0f, 0.7f, 440.0f, 0.45f, reed);
  tr.normalise(0.7f);
  return tr.s;
}

std::vector<float> make_alarm(int rate) {
  Track tr(rate, 1.0f);
  std::initializer_list<float> square = {1.0f, 0.0f, 0.33f, 0.0f, 0.2f};
  // Four notes of 0.25 s fill the second: 880, 660, 880, 660 Hz. Ending on the low note means a
  // repeat carries on the alternation.
  for (int k = 0; k < 4; ++k) tr.tone(0.25f * static_cast<float>(k), 0.25f, k % 2 ? 660.0f : 880.0f, 0.5f, square);
  tr.normalise(0.55f);
  return tr.s;
}

std::vector<float> make_cheer(int rate) {
  Track tr(rate, 2.2f);
  Noise n;
  // Many voices: band-limited noise with a slow, uneven swell.
  float lp1 = 0, lp2 = 0;
  float k1 = 1.0f - std::exp(-kTau * 2500.0f / static_cast<float>(rate));
  float k2 = 1.0f - std::exp(-kTau * 400.0f / static_cast<float>(rate));
  for (size_t i = 0; i < tr.s.size(); ++i) {
    float t = tr.t(i);
    float x = n.next();
    lp1 += k1 * (x - lp1);
    lp2 += k2 * (lp1 - lp2);
    // Subtracting the 400 Hz low-pass from the 2500 Hz one leaves roughly the band between them.
    float band = lp1 - lp2;
    // Rises for 0.3 s, holds until 0.9 s, then decays to about 6% at 2.2 s. The flutter factor
    // below stays between 0.5 and 1.
    float swell = std::min(1.0f, t / 0.3f) * std::exp(-std::max(0.0f, t - 0.9f) * 2.2f);
    float flutter = 0.75f + 0.25f * std::sin(kTau * 5.3f * t) * std::sin(kTau * 3.1f * t + 1.0f);
    tr.s[i] = band * swell * flutter * 3.0f;
  }
  // A couple of whistles gliding up.
  for (int w = 0; w < 2; ++w) {
    float start = 0.25f + 0.45f * static_cast<float>(w), len = 0.5f;
    size_t a = tr.at(start), b = tr.at(start + len);
    float phase = 0;
    for (size_t i = a; i < b; ++i) {
      float lt = tr.t(i - a);
      float f = 1600.0f + 900.0f * (lt / len) + 30.0f * std::sin(kTau * 7.0f * lt);
      // The frequency changes with each sample, so phase is accumulated; sin(kTau * f * lt) would
      // bend the pitch away from f.
      phase += kTau * f / static_cast<float>(rate);
      // The first sine covers half a cycle over the whistle, so its loudness is zero at both ends
      // and it doesn't click.
      tr.s[i] += 0.12f * std::sin(kTau * lt / len * 0.5f) * std::sin(phase);
    }
  }
  tr.normalise(0.6f);
  return tr.s;
}

std::vector<float> make_click(int rate) {
  Track tr(rate, 0.04f);
  Noise n;
  for (size_t i = 0; i < tr.s.size(); ++i) {
    float t = tr.t(i);
    // The decay alone ends the sound: after 0.04 s it is down to about 0.2%, so no release is
    // needed.
    tr.s[i] = (0.6f * std::sin(kTau * 1800.0f * t) + 0.4f * n.next()) * std::exp(-t * 160.0f);
  }
  tr.normalise(0.5f);
  return tr.s;
}

std::vector<float> make_beeps(int rate, std::initializer_list<float> freqs, float beep, float gap) {
  // Each beep is followed by a gap, the last one too, so a looped clip keeps an even rhythm. One
  // 0.45 s beep with a 0.45 s gap makes a 0.9 s clip.
  Track tr(rate, static_cast<float>(freqs.size()) * (beep + gap));
  float t = 0;
  for (float f : freqs) {
    tr.tone(t, beep, f, 0.5f, {1.0f, 0.2f});
    t += beep + gap;
  }
  tr.normalise(0.55f);
  return tr.s;
}

std::vector<float> make_success(int rate) {
  Track tr(rate, 1.1f);
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int k = 0; k < 4; ++k)
    tr.tone(0.12f * static_cast<float>(k), k == 3 ? 0.7f : 0.3f, notes[k], 0.4f, {1.0f, 0.3f, 0.1f}, 3.0f);
  tr.normalise(0.55f);
  return tr.s;
}

std::vector<float> make_fail(int rate) {
  Track tr(rate, 1.2f);
  const float notes[] = {392.0f, 311.13f, 261.63f};
  for (int k = 0; k < 3; ++k) {
    float len = k == 2 ? 0.7f : 0.25f;
    tr.tone(0.25f * static_cast<float>(k), len, notes[k], 0.4f, {1.0f, 0.5f, 0.3f}, 1.5f);
    // A copy 0.6% sharp beats against the note above: 392 Hz against about 394.4 Hz wavers roughly
    // 2.4 times a second.
    tr.tone(0.25f * static_cast<float>(k), len, notes[k] * 1.006f, 0.25f, {1.0f, 0.5f});
  }
  tr.normalise(0.55f);
  return tr.s;
}

std::vector<float> make_impact(int rate) {
  Track tr(rate, 0.7f);
  Noise n;
  // The panel's thud: noise through a low, falling filter with a hard attack.
  float lp = 0, lp2 = 0;
  for (size_t i = 0; i < tr.s.size(); ++i) {
    float t = tr.t(i);
    float cutoff = 140.0f + 900.0f * std::exp(-t * 18.0f);
    float k = 1.0f - std::exp(-kTau * cutoff / static_cast<float>(rate));
    lp += k * (n.next() - lp);
    // A second pass with the same coefficient steepens the filter. The factor of 6 below sets the
    // noise's level against the tones added later, since normalise rescales the whole mix.
    lp2 += k * (lp - lp2);
    float env = std::min(1.0f, t / 0.003f) * std::exp(-t * 9.0f);
    tr.s[i] = lp2 * env * 6.0f;
  }
  // The body's low boom and a short metallic rattle of glass and fittings.
  tr.tone(0.0f, 0.45f, 55.0f, 0.6f, {1.0f, 0.5f, 0.2f}, 8.0f);
  tr.tone(0.01f, 0.25f, 310.0f, 0.12f, {1.0f, 0.0f, 0.6f, 0.0f, 0.4f}, 22.0f);
  tr.tone(0.03f, 0.2f, 467.0f, 0.08f, {1.0f, 0.0f, 0.5f}, 26.0f);
  tr.normalise(0.8f);
  return tr.s;
}

std::vector<float> make_refuel(int rate) {
  Track tr(rate, 3.0f);
  Noise n;
  // The nozzle's metal clunk, then fuel rushing in: low noise that swells and settles.
  tr.tone(0.0f, 0.12f, 180.0f, 0.6f, {1.0f, 0.5f, 0.3f}, 12.0f);
  float lp = 0;
  const float k = 1.0f - std::exp(-kTau * 500.0f / static_cast<float>(rate));
  for (size_t i = tr.at(0.15f); i < tr.s.size(); ++i) {
    const float t = tr.t(i) - 0.15f;
    lp += k * (n.next() - lp);
    // Time here counts from 0.15 s, after the clunk has ended at 0.12 s. The level is full from
    // 0.3 s to 2.45 s and reaches zero at 2.85 s, the end of the 3 s track.
    const float level = std::min(1.0f, t / 0.3f) * std::min(1.0f, (2.85f - t) / 0.4f);
    tr.s[i] += 1.6f * lp * std::max(0.0f, level) * (0.85f + 0.15f * std::sin(kTau * 6.0f * t));
  }
  tr.normalise(0.45f);
  return tr.s;
}

/// How each clip of engine/sound_clips.h sounds (all but the live engine note).
struct Synthesiser {
  const char* clip;
  std::vector<float> (*make)(int rate);
};
const Synthesiser kSynthesisers[] = {
    {sounds::kDoor, make_door},
    {sounds::kChime, make_chime},
    {sounds::kHorn, make_horn},
    {sounds::kAlarm, make_alarm},
    {sounds::kCheer, make_cheer},
    {sounds::kClick, make_click},
    {sounds::kLeft, [](int rate) { return make_beeps(rate, {784.0f, 523.25f}, 0.14f, 0.07f); }},
    {sounds::kRight, [](int rate) { return make_beeps(rate, {523.25f, 784.0f}, 0.14f, 0.07f); }},
    {sounds::kSuccess, make_success},
    {sounds::kFail, make_fail},
    {sounds::kMenuMusic, synthesise_menu_music},
    {sounds::kImpact, make_impact},
    {sounds::kReverse, [](int rate) { return make_beeps(rate, {1046.5f}, 0.45f, 0.45f); }},
    {sounds::kRefuel, make_refuel},
};

}  // namespace

// Generates a fresh buffer on each call, without a mixer or its library. An unknown name gives an
// empty vector.
std::vector<float> synthesise_sound(const std::string& name, int rate) {
  for (const Synthesiser& s : kSynthesisers)
    if (name == s.clip) return s.make(rate);
  return {};
}

struct AudioMixer::Impl {
  using Samples = std::shared_ptr<const std::vector<float>>;
  struct Voice {
    int id;
    std::string name;
    Samples samples;  // shared, so replacing a sound never pulls data from under a voice
    size_t pos = 0;
    bool loop = false;
    float gain = 1;                              // the source's own volume
    SoundChannel channel = SoundChannel::effects;
  };

  bool active = false;
  int rate = 0;
  SDL_AudioDeviceID device = 0;
  mutable std::mutex mutex;  // the device thread mixes while the game thread changes voices
  std::map<std::string, Samples> library;
  std::vector<Voice> voices;
  // Names already reported as missing, so a sound requested again and again logs one warning.
  std::set<std::string> warned;
  float volume = 1;
  float music_volume = 1, effects_volume = 1;
  bool muted = false;
  bool paused = false;
  // Engine note state.
  bool engine_on = false;
  float engine_speed = 0, engine_throttle = 0;  // targets
  float eng_freq = 40, eng_amp = 0, eng_phase = 0, eng_lp = 0;

  void build_library() {
    for (const Synthesiser& s : kSynthesisers) library[s.clip] = std::make_shared<const std::vector<float>>(s.make(rate));
  }

  // The caller must hold the mutex. Returns null for an unknown name, and callers then add no
  // voice.
  Samples find(const std::string& name) {
    auto it = library.find(name);
    if (it != library.end()) return it->second;
    if (warned.insert(name).second) log_warn("audio: no sound named \"" + name + "\"");
    return nullptr;
  }

  void mix(float* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    // The buffer is already zeroed, so returning here yields silence. Pausing freezes voice
    // positions, whereas muting only zeroes the gain and lets the voices run on.
    if (!active || paused) return;
    const float gain = muted ? 0.0f : volume;
    const float fr = static_cast<float>(rate);
    // One-pole smoothing so abrupt input changes glide (about 0.15 s).
    const float smooth = 1.0f - std::exp(-1.0f / (0.15f * fr));
    const float lp_k = 1.0f - std::exp(-kTau * 900.0f / fr);
    // Runs from 38 Hz at idle to 145 Hz at full speed and throttle. The amplitude target below
    // spans 0.12 to 0.33 while the engine is on.
    const float target_f = 38.0f + 95.0f * engine_speed + 12.0f * engine_throttle;
    const float target_a = engine_on ? 0.12f + 0.16f * engine_throttle + 0.05f * engine_speed : 0.0f;
    for (int i = 0; i < frames; ++i) {
      float v = 0;
      // Keeps going after the engine is switched off until the amplitude has faded, about 1.2 s
      // from full level, so the note doesn't cut out.
      if (engine_on || eng_amp > 1e-4f) {
        eng_freq += smooth * (target_f - eng_freq);
        eng_amp += smooth * (target_a - eng_amp);
        eng_phase += eng_freq / fr;
        // Phase is a fraction of a cycle; wrapping it keeps float precision over long runs.
        if (eng_phase >= 1) eng_phase -= 1;
        float p = kTau * eng_phase;
        // Rich low note with a firing-rate throb; low-passed so it sits under the other sounds.
        float raw = std::sin(p) + 0.6f * std::sin(2 * p) + 0.35f * std::sin(3 * p) + 0.2f * std::sin(5 * p);
        // Half a sine per cycle is zero at both ends of the phase range, so the level swings
        // between 0.75 and 1 without a jump at the wrap.
        raw *= 0.75f + 0.25f * std::sin(0.5f * p);
        eng_lp += lp_k * (raw - eng_lp);
        v += eng_amp * eng_lp * effects_volume;
      }
      // Only the left slots are used as a mono sum until the last loop copies the result to both
      // channels.
      out[2 * i] = v;
    }
    for (Voice& vc : voices) {
      const std::vector<float>& s = *vc.samples;
      // Position 0 already counts as finished for an empty clip, so the erase below removes this
      // voice even if it loops.
      if (s.empty()) {
        vc.pos = 0;
        continue;
      }
      const float g = vc.gain * (vc.channel == SoundChannel::music ? music_volume : effects_volume);
      for (int i = 0; i < frames && vc.pos < s.size(); ++i) {
        out[2 * i] += g * s[vc.pos++];
        // Looping voices wrap before they can reach the end, so the erase below spares them. A
        // 3-sample loop over 4 frames plays 0, 1, 2, 0 and stops at position 1.
        if (vc.pos == s.size() && vc.loop) vc.pos = 0;
      }
    }
    std::erase_if(voices, [](const Voice& vc) { return vc.pos >= vc.samples->size(); });
    for (int i = 0; i < frames; ++i) {
      // Gentle limiter: several loud sounds at once saturate instead of wrapping.
      float v = std::tanh(out[2 * i] * gain);
      out[2 * i] = v;
      out[2 * i + 1] = v;
    }
  }
};

AudioMixer::AudioMixer() : impl_(std::make_unique<Impl>()) {}

// On headless or failed start-up the object remains valid but inactive, with no device and an
// empty library.
AudioMixer::AudioMixer(bool headless) : AudioMixer() {
  if (headless) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_warn(std::string("audio: no sound: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.userdata = impl_.get();
  want.callback = [](void* user, Uint8* stream, int len) {
    // A frame is two floats, so 8192 bytes make 1024 frames.
    static_cast<Impl*>(user)->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
  };
  impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!impl_->device) {
    log_warn(std::string("audio: no sound: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The device may have chosen another rate than requested; clips made for the wrong one would
  // play at the wrong pitch.
  impl_->rate = have.freq;
  impl_->build_library();
  impl_->active = true;
  // SDL opens devices paused, so the callback can't run before this, which is why the library is
  // filled without the lock.
  SDL_PauseAudioDevice(impl_->device, 0);
}

// Builds a mixer without a device; the caller pulls the audio through mix().
std::unique_ptr<AudioMixer> AudioMixer::offline(int sample_rate) {
  std::unique_ptr<AudioMixer> m(new AudioMixer());
  m->impl_->rate = sample_rate;
  m->impl_->build_library();
  m->impl_->active = true;
  return m;
}

AudioMixer::~AudioMixer() {
  if (impl_->device) {
    SDL_CloseAudioDevice(impl_->device);  // stops the callback before the state goes
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool AudioMixer::active() const { return impl_->active; }

void AudioMixer::play(const std::string& name) {
  if (!impl_->active) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (auto s = impl_->find(name)) impl_->voices.push_back({kAnonymousVoice, name, s, 0, false, 1, channel_of(name)});
}

// Repeating a call with the same id and name adjusts loop and gain without restarting the sound,
// so it can be made continuously. Another name under that id replaces the voice and starts from
// the beginning.
void AudioMixer::play_voice(int id, const std::string& name, bool loop, float gain) {
  gain = std::clamp(gain, 0.0f, 1.0f);
  if (!impl_->active) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto& vs = impl_->voices;
  auto it = std::find_if(vs.begin(), vs.end(), [&](const Impl::Voice& v) { return v.id == id && id != kAnonymousVoice; });
  if (it != vs.end()) {
    if (it->name == name) {
      it->loop = loop;
      it->gain = gain;
      return;
    }
    // The old voice goes even if the new name turns out to be unknown, leaving the id silent.
    vs.erase(it);
  }
  if (auto s = impl_->find(name)) vs.push_back({id, name, s, 0, loop, gain, channel_of(name)});
}

void AudioMixer::stop(int id) {
  if (!impl_->active) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::erase_if(impl_->voices, [&](const Impl::Voice& v) { return v.id == id && id != kAnonymousVoice; });
}

bool AudioMixer::is_playing(int id) const {
  if (!impl_->active) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::any_of(impl_->voices.begin(), impl_->voices.end(),
                     [&](const Impl::Voice& v) { return v.id == id && id != kAnonymousVoice; });
}

// Anonymous one-shots on the music channel count too, unless id is itself the anonymous one.
bool AudioMixer::plays_music_besides(int id) const {
  if (!impl_->active) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::any_of(impl_->voices.begin(), impl_->voices.end(),
                     [&](const Impl::Voice& v) { return v.id != id && v.channel == SoundChannel::music; });
}

// Only sets targets; mix glides the pitch and loudness towards them.
void AudioMixer::set_engine(float speed01, float throttle01) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->engine_speed = std::clamp(speed01, 0.0f, 1.0f);
  impl_->engine_throttle = std::clamp(throttle01, 0.0f, 1.0f);
}

void AudioMixer::set_engine_running(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->engine_on = on;
}

void AudioMixer::set_volume(float v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->volume = std::clamp(v, 0.0f, 1.0f);
}

void AudioMixer::set_channel_volume(SoundChannel channel, float v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  (channel == SoundChannel::music ? impl_->music_volume : impl_->effects_volume) = std::clamp(v, 0.0f, 1.0f);
}

// Names without a clip entry, such as custom ones passed to add_sound, count as effects.
SoundChannel channel_of(const std::string& name) {
  const SoundClip* clip = find_sound_clip(name);
  return clip ? clip->channel : SoundChannel::effects;
}

void AudioMixer::set_muted(bool m) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->muted = m;
}

void AudioMixer::pause(bool p) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->paused = p;
  }
  // Called after the mutex is released: SDL holds its device lock while the callback waits for our
  // mutex, so holding both here could deadlock. Offline mixers rely on the flag alone.
  if (impl_->device) SDL_PauseAudioDevice(impl_->device, p ? 1 : 0);
}

// Samples must already be at the mixer's rate. Voices now playing keep the old buffer; later plays
// get the new one.
void AudioMixer::add_sound(const std::string& name, std::vector<float> mono) {
  if (!impl_->active) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->library[name] = std::make_shared<const std::vector<float>>(std::move(mono));
  impl_->warned.erase(name);
}

// The buffer must hold 2 * frames floats, interleaved left and right.
void AudioMixer::mix(float* out, int frames) { impl_->mix(out, frames); }

}  // namespace busline
