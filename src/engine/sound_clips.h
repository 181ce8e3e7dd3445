#pragma once
// Every sound a scene's audio source may name, in one table: its name, its volume group and what
// it sounds like. The platform's mixer synthesises each one (src/platform/audio_mixer.cpp, one
// synthesiser a row); the scene loader refuses a source naming a clip that is not here, so a
// misspelt name is an error at load time instead of a silent source.
#include <string_view>

namespace busline {

/// Volume groups the settings screen sets apart: tunes and jingles, and everything else.
enum class SoundChannel { music, effects };

struct SoundClip {
  const char* name;
  SoundChannel channel;
  const char* sound;  ///< what the player hears
};

/// Names code uses to play the built-in sounds.
namespace sounds {
inline constexpr const char* kDoor = "door";
inline constexpr const char* kChime = "chime";
inline constexpr const char* kHorn = "horn";
inline constexpr const char* kAlarm = "alarm";
inline constexpr const char* kCheer = "cheer";
inline constexpr const char* kClick = "click";
inline constexpr const char* kLeft = "left";
inline constexpr const char* kRight = "right";
inline constexpr const char* kSuccess = "success";
inline constexpr const char* kFail = "fail";
inline constexpr const char* kMenuMusic = "menu_music";
inline constexpr const char* kImpact = "impact";
inline constexpr const char* kReverse = "reverse";
inline constexpr const char* kRefuel = "refuel";
/// Not a recording: switches the driven bus's live engine note on while its source plays.
inline constexpr const char* kEngine = "engine";
}  // namespace sounds

inline constexpr SoundClip kSoundClips[] = {
    {sounds::kDoor, SoundChannel::effects, "pneumatic door whoosh and thud"},
    {sounds::kChime, SoundChannel::effects, "two-tone stop chime"},
    {sounds::kHorn, SoundChannel::effects, "the bus's horn"},
    {sounds::kAlarm, SoundChannel::effects, "one period of a two-tone alarm; loops seamlessly"},
    {sounds::kCheer, SoundChannel::effects, "crowd cheer for a finished level"},
    {sounds::kClick, SoundChannel::effects, "a UI button"},
    {sounds::kLeft, SoundChannel::effects, "turn prompt: falling pair of beeps"},
    {sounds::kRight, SoundChannel::effects, "turn prompt: rising pair of beeps"},
    {sounds::kSuccess, SoundChannel::music, "rising arpeggio"},
    {sounds::kFail, SoundChannel::music, "falling three-note phrase"},
    {sounds::kMenuMusic, SoundChannel::music, "the menus' quiet tune; loops seamlessly"},
    {sounds::kImpact, SoundChannel::effects, "the bus hitting something: a body thud and a rattle"},
    {sounds::kReverse, SoundChannel::effects, "reversing beeper: one beep and its pause; loops"},
    {sounds::kRefuel, SoundChannel::effects, "the pump's nozzle clunk and the fuel's rush"},
    {sounds::kEngine, SoundChannel::effects, "the live engine note, pitch with speed, loudness with throttle"},
};

/// The row of clip `name`, or null for a name no sound has.
const SoundClip* find_sound_clip(std::string_view name);
/// The names of every clip, comma separated, for messages.
const char* sound_clip_names();

}  // namespace busline
