// The sound mixer without a device: the built-in sounds, voices that continue or loop, mute,
// pause and the silent headless mixer, and the engine tone's pitch and loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "platform/audio_mixer.h"
#include "platform/reverse_beeper.h"

namespace busline {
namespace {

// Checks the mixer by its output samples: a test sets up voices or the engine tone on an offline
// AudioMixer, pulls a stretch of audio with pull, and judges it by loudness (rms), by is_playing
// or by counted cycles. Pulling is also how a test moves playback on, so the lengths asked for and
// their order are part of what is tested. Settings stay on a mixer between pulls, which lets one
// test compare the sound before and after a change.
constexpr int kRate = 8000;  // low rate keeps the mixer tests quick

// The buffer is interleaved stereo: 0.5 s is 4000 frames and so 8000 floats, while mix is told
// frames. Truncating before doubling keeps the length even.
std::vector<float> pull(AudioMixer& m, float seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
  m.mix(out.data(), static_cast<int>(out.size() / 2));
  return out;
}

float rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += v * v;
  return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

TEST(AudioMixerOffline, BuiltInSoundsAreAudibleAndDistinct) {
  for (const char* n : {sounds::kDoor, sounds::kChime, sounds::kHorn, sounds::kAlarm, sounds::kCheer, sounds::kClick,
                        sounds::kLeft, sounds::kRight, sounds::kSuccess, sounds::kFail, sounds::kImpact,
                        sounds::kReverse, sounds::kRefuel}) {
    std::vector<float> s = synthesise_sound(n, kRate);
    ASSERT_FALSE(s.empty()) << n;
    float peak = 0;
    for (float v : s) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 0.3f) << n;
    EXPECT_LE(peak, 1.0f) << n;
  }
  EXPECT_NE(synthesise_sound(sounds::kLeft, kRate), synthesise_sound(sounds::kRight, kRate));
  EXPECT_TRUE(synthesise_sound("nope", kRate).empty());
}

TEST(AudioMixerOffline, EveryClipButTheEngineNoteIsSynthesisedInItsGroup) {
  const std::string engine = sounds::kEngine;
  for (const SoundClip& c : kSoundClips) {
    // The two sides must agree, so a silent ordinary clip fails just as an engine clip with
    // samples would.
    EXPECT_EQ(synthesise_sound(c.name, kRate).empty(), c.name == engine) << c.name;
    EXPECT_EQ(channel_of(c.name), c.channel) << c.name;
  }
  EXPECT_TRUE(synthesise_sound("chme", kRate).empty());
  EXPECT_EQ(channel_of("chme"), SoundChannel::effects);
}

TEST(AudioMixerOffline, VoiceContinuesWhenPlayedAgainAndLoopsUntilStopped) {
  auto m = AudioMixer::offline(kRate);
  // One sample per 1/kRate second here, unlike the two per frame that pull returns.
  const float horn = static_cast<float>(synthesise_sound(sounds::kHorn, kRate).size()) / kRate;
  m->play_voice(1, sounds::kHorn, false);
  pull(*m, horn * 0.6f);
  m->play_voice(1, sounds::kHorn, false);  // must not restart
  // 0.6 + 0.5 makes 1.1 horn lengths, so a continuing horn has ended; one restarted by the second
  // call would be at 0.5 and still playing.
  pull(*m, horn * 0.5f);
  EXPECT_FALSE(m->is_playing(1));

  m->play_loop(2, sounds::kAlarm);
  std::vector<float> late;
  // Keeps just the third second, so the loudness check below looks at the alarm well after its
  // start.
  for (int i = 0; i < 3; ++i) late = pull(*m, 1.0f);
  EXPECT_TRUE(m->is_playing(2));
  EXPECT_GT(rms(late), 0.1f);
  m->play_voice(2, sounds::kChime, false);  // another sound on the same voice replaces it
  EXPECT_TRUE(m->is_playing(2));
  m->stop(2);
  EXPECT_FALSE(m->is_playing(2));
  EXPECT_EQ(rms(pull(*m, 0.1f)), 0.0f);
}

TEST(AudioMixerOffline, MutePauseAndHeadless) {
  auto m = AudioMixer::offline(kRate);
  m->play_loop(1, sounds::kAlarm);
  m->set_muted(true);
  EXPECT_EQ(rms(pull(*m, 0.2f)), 0.0f);
  m->set_muted(false);
  m->set_volume(0.5f);
  float half = rms(pull(*m, 1.0f));
  m->set_volume(1.0f);
  float full = rms(pull(*m, 1.0f));
  // A purely linear gain would double the level from 0.5 to 1; 1.3 asks for a clear rise without
  // demanding that ratio.
  EXPECT_GT(full, half * 1.3f);
  m->pause(true);
  EXPECT_EQ(rms(pull(*m, 0.2f)), 0.0f);
  m->pause(false);
  EXPECT_GT(rms(pull(*m, 0.2f)), 0.0f);

  AudioMixer headless(true);
  EXPECT_FALSE(headless.active());
  headless.play_loop(1, sounds::kAlarm);
  headless.set_engine_running(true);
  EXPECT_FALSE(headless.is_playing(1));
  // Filled with ones so that silence afterwards proves mix wrote zeros and did not simply leave
  // the buffer alone.
  std::vector<float> out(200, 1.0f);
  headless.mix(out.data(), 100);
  EXPECT_EQ(rms(out), 0.0f);
}

TEST(AudioMixerOffline, EnginePitchFollowsSpeedAndLoudnessThrottle) {
  auto m = AudioMixer::offline(kRate);
  m->set_engine_running(true);
  // The first second is thrown away, so the returned one is measured after the tone has had time
  // to reach the new setting.
  auto settle = [&](float speed, float throttle) {
    m->set_engine(speed, throttle);
    pull(*m, 1.0f);
    return pull(*m, 1.0f);
  };
  // Upward zero crossings count the fundamental's cycles.
  auto cycles = [](const std::vector<float>& s) {
    int n = 0;
    // Steps by two to stay on one channel. A pair such as -0.2 then 0.1 adds one; 0 then 0.1 adds
    // nothing, as the earlier sample must be below zero.
    for (size_t i = 2; i < s.size(); i += 2) n += s[i - 2] < 0 && s[i] >= 0;
    return n;
  };
  // The three run in this order on the same mixer. fast and pushed share a speed, so their
  // loudness differs by throttle alone.
  std::vector<float> idle = settle(0, 0), fast = settle(1, 0), pushed = settle(1, 1);
  EXPECT_GT(cycles(fast), cycles(idle) * 2);
  EXPECT_GT(rms(pushed), rms(fast) * 1.5f);
  m->set_engine_running(false);
  pull(*m, 1.5f);
  EXPECT_LT(rms(pull(*m, 0.5f)), 1e-3f);
}

TEST(AudioMixerOffline, TheBeeperSoundsWhileTheBusBacksUpAndOnlyThen) {
  auto m = AudioMixer::offline(kRate);
  ReverseBeeper beeper;
  Vehicle bus;
  struct Case {
    float forward_kmh;
    bool beeps;
  };
  // Forward, standing, creeping back within the dead band, reversing, forward again.
  for (Case c : {Case{12, false}, Case{0, false}, Case{-0.3f, false}, Case{-6, true}, Case{-1, true}, Case{3, false}}) {
    SCOPED_TRACE(c.forward_kmh);
    bus.forward_kmh = c.forward_kmh;
    beeper.update(*m, &bus);
    EXPECT_EQ(beeper.beeping(), c.beeps);
    EXPECT_EQ(m->is_playing(ReverseBeeper::kVoice), c.beeps);
    // A beep and its pause: sound in the first half of the period, quiet in the second.
    const std::vector<float> s = pull(*m, 0.9f);
    // Half of the 0.9 s pull, about 0.45 s. The beeping cases measure this part, since the pause
    // would dilute the level; the silent cases check the whole pull.
    const std::vector<float> first(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2));
    if (c.beeps) {
      EXPECT_GT(rms(first), 0.05f);
    }
    else EXPECT_LT(rms(s), 1e-4f);
    if (c.beeps) m->stop(ReverseBeeper::kVoice), beeper = ReverseBeeper{};  // each case starts its own beep
  }
  // No bus, no beeper.
  beeper.update(*m, nullptr);
  EXPECT_FALSE(beeper.beeping());
}

}  // namespace
}  // namespace busline
