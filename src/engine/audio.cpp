#include "engine/audio.h"

#include <string>

#include "engine/engine.h"
#include "engine/sound_clips.h"

namespace busline {

namespace {
int next_source_id() {
  static int id = 0;
  return ++id;
}
constexpr double kHeadlessClipSeconds = 1.0;  ///< length of every clip when there is no mixer
}  // namespace

const SoundClip* find_sound_clip(std::string_view name) {
  for (const SoundClip& c : kSoundClips)
    if (name == c.name) return &c;
  return nullptr;
}

const char* sound_clip_names() {
  static const std::string names = [] {
    std::string out;
    for (const SoundClip& c : kSoundClips) out += (out.empty() ? "" : ", ") + std::string(c.name);
    return out;
  }();
  return names.c_str();
}

void AudioSource::play() {
  if (is_playing()) return;  // a playing source continues
  if (!id_) id_ = next_source_id();
  ++play_count_;
  double length = kHeadlessClipSeconds;
  if (AudioBackend* a = audio()) length = a->play(id_, clip, loop, volume);
  playing_until_ = loop ? 1e300 : real_time() + length;
}

void AudioSource::stop() {
  if (AudioBackend* a = audio(); a && id_) a->stop(id_);
  playing_until_ = -1;
}

bool AudioSource::is_playing() const { return playing_until_ > real_time(); }

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() {
  // A one-shot rings out when its object goes (the boarding chime outlives the passenger it sat on,
  // who is removed 0.7 s in); only a loop would go on for ever.
  if (is_playing() && loop) stop();
}

}  // namespace busline
