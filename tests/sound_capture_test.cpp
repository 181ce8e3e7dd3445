// What the player hears, measured: the menus' tune on its own (offline mixer), and the real
// program's window loop recorded through SDL's disk audio driver (the file holds exactly what
// the device was given): music in the main menu, a click for every press, the engine idling
// while the bus waits at a stop, and the boarding chime played out to its full length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "game/game_setup.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/audio_mixer.h"
#include "platform/desktop_app.h"
#include "platform/menu_music.h"
#include "platform/sdl_window.h"
#include "platform_xvfb.h"
#include "test_support.h"

namespace busline::testing {
namespace {

constexpr int kRate = 48000;

float rms(const std::vector<float>& s, size_t from, size_t to) {
  to = std::min(to, s.size());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

/// Amplitude of the `freq` component over s[from, from + n) (Goertzel).
float tone_level(const std::vector<float>& s, size_t from, size_t n, double freq) {
  const double k = 2 * std::cos(2 * M_PI * freq / kRate);
  double a = 0, b = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) {
    const double c = s[i] + k * a - b;
    b = a;
    a = c;
  }
  return static_cast<float>(2 * std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) / static_cast<double>(n));
}

std::vector<float> mix_seconds(AudioMixer& m, double seconds) {
  std::vector<float> stereo(static_cast<size_t>(seconds * kRate) * 2);
  m.mix(stereo.data(), static_cast<int>(stereo.size() / 2));
  std::vector<float> left(stereo.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

TEST(MenuTune, IsQuietAudibleAndLoopsWithoutASeam) {
  const std::vector<float> s = synthesise_menu_music(kRate);
  ASSERT_EQ(s.size(), static_cast<size_t>(menu_music_seconds() * kRate));
  float peak = 0, largest_step = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    peak = std::max(peak, std::fabs(s[i]));
    if (i > 0) largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
  }
  EXPECT_LE(peak, 0.35f);                    // under the game's effects
  EXPECT_GT(rms(s, 0, s.size()), 0.03f);     // but there
  // Looping from the last sample to the first is no larger a step than the tune takes itself.
  EXPECT_LE(std::fabs(s.front() - s.back()), largest_step * 1.01f);
  // Every second of it sounds: no gap in the loop.
  for (size_t sec = 0; sec + 1 < s.size() / kRate; ++sec)
    EXPECT_GT(rms(s, sec * kRate, (sec + 1) * kRate), 0.02f) << "second " << sec;
}

TEST(MenuTune, PlaysInMenusFadesOutInLevelsAndFollowsTheMusicVolume) {
  auto mixer = AudioMixer::offline(kRate);
  MenuMusic music({"mainmenu", "levelselection"});
  struct Step {
    const char* scene;
    double seconds;  // frames of 1/60 s in that scene
    float music_volume;
    bool heard;
  };
  const Step steps[] = {
      {"mainmenu", 1.5, 1, true},     {"levelselection", 1.0, 1, true}, {"gameplay", 1.0, 1, false},
      {"failcomplete", 0.5, 1, false}, {"mainmenu", 1.5, 1, true},       {"mainmenu", 0.5, 0, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.scene) + " at music volume " + std::to_string(st.music_volume));
    mixer->set_channel_volume(SoundChannel::music, st.music_volume);
    std::vector<float> heard;
    for (int f = 0; f < static_cast<int>(st.seconds * 60); ++f) {
      music.update(*mixer, st.scene, 1.0 / 60);
      const std::vector<float> part = mix_seconds(*mixer, 1.0 / 60);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    // The last quarter of a second: faded in fully, or out to nothing.
    const float level = rms(heard, heard.size() - kRate / 4, heard.size());
    if (st.heard) {
      EXPECT_GT(level, 0.03f);
      EXPECT_TRUE(mixer->is_playing(MenuMusic::kVoice));
    } else {
      EXPECT_LT(level, 1e-4f);
    }
  }
  // Out of the menus the voice is let go, not kept playing silently.
  music.update(*mixer, "gameplay", 1.0);
  EXPECT_FALSE(mixer->is_playing(MenuMusic::kVoice));
}

/// The real window loop with its audio device on SDL's disk driver, for `seconds` of real time;
/// `at` lists script lines (steps that act at once: press, enter, set, load) and when they run.
class DiskAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  void SetUp() override {
    if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
    ProcessFlags::reset_all();
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ProcessFlags::reset_all();
  }
  struct Cue {
    double at;  ///< real seconds since the first frame
    std::string steps;
    std::string hide = {};  ///< an object taken out of the scene then (before the steps)
  };
  /// Runs and returns the left channel as written to the device, from the first sound on
  /// (the device runs while the scene loads; that silence is cut).
  std::vector<float> record(const std::string& scene, double seconds, std::vector<Cue> cues,
                            const std::function<void(PrefsStore&)>& prepare = {}) {
    const std::string file = (dir.path() / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    PrefsStore store(dir.path() / "prefs.txt");
    if (prepare) prepare(store);
    DesktopOptions o;
    o.scene_dir = scene_directory();
    o.catalogue = scenes::catalogue();
    o.scene = scene;
    o.music_scenes = {scenes::MainMenu, scenes::LevelSelection};
    o.music_after_jingle = {scenes::FailComplete};  // as the game has it
    o.hidden = true;
    o.vsync = false;
    o.width = 320;
    o.height = 180;
    size_t next = 0;
    std::string failure;
    o.before_frame = [&](Engine& engine) {
      const double now = engine.time().real_time;
      while (next < cues.size() && now >= cues[next].at) {
        if (!cues[next].hide.empty()) {
          if (GameObject* o = engine.scene().find(cues[next].hide)) o->set_active(false);
          else failure += "no " + cues[next].hide + "\n";
        }
        ScriptRunner runner(engine);
        add_game_script_steps(runner);
        if (runner.run_text(cues[next].steps, "cue") != 0) failure += runner.failure() + "\n";
        ++next;
      }
      return now < seconds;
    };
    DesktopApp app(store, o);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(failure, "");
    std::ifstream in(file, std::ios::binary);
    std::vector<float> stereo;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) stereo.push_back(frame[0]);
    size_t first = 0;
    while (first < stereo.size() && std::fabs(stereo[first]) < 1e-5f) ++first;
    return std::vector<float>(stereo.begin() + static_cast<std::ptrdiff_t>(first), stereo.end());
  }
  static inline PrivateDisplay display_;
  TempDir dir;
};

TEST_F(DiskAudio, TheMainMenuPlaysItsTuneAndEveryPressClicks) {
  const std::vector<float> s = record(scenes::MainMenu, 3.0,
                                      {{1.2, "press /Canvas/menupanel/Exit"}, {1.8, "press /Canvas/exitpanel/Box/No"}});
  ASSERT_GT(s.size(), static_cast<size_t>(2.0 * kRate)) << "no sound was written";
  for (float v : s) ASSERT_LE(std::fabs(v), 1.0f);  // float samples, as the mixer asked
  // Music from the start (after its fade-in), never silent for a tenth of a second.
  for (size_t t = kRate; t + kRate / 10 < s.size(); t += kRate / 10) ASSERT_GT(rms(s, t, t + kRate / 10), 0.005f) << t;
  // Clicks are the sharp edges: sample-to-sample jumps the soft tune never makes.
  std::vector<double> clicks;
  for (size_t i = 1; i < s.size(); ++i)
    if (std::fabs(s[i] - s[i - 1]) > 0.12f && (clicks.empty() || i / double(kRate) - clicks.back() > 0.1))
      clicks.push_back(i / double(kRate));
  std::printf("main menu: tune %.4f rms, clicks at", rms(s, kRate, s.size()));
  for (double c : clicks) std::printf(" %.3f", c);
  std::printf(" s\n");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_NEAR(clicks[1] - clicks[0], 0.6, 0.2);
}

TEST_F(DiskAudio, AtAStopTheEngineIdlesAndTheBoardingChimeSoundsInFull) {
  // The stop holds the bus and opens its doors; a passenger steps in and goes at once (its chime
  // rings on). The other passenger is kept away, so the one chime heard is that passenger's.
  const std::vector<float> s = record(scenes::Gameplay, 5.5,
                                      {{0.5, "", "/Levels/Level_1/Civilian_Male02"},
                                       {1.0, "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_1/PickPoint1"},
                                       {2.0, "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_1/Civilian_Female02"},
                                       {2.05, "", "/Levels/Level_1/Civilian_Female02"}},
                                      [](PrefsStore& store) {
                                        store.set_int(keys::Level, 1);
                                        *LevelSelection::level_flag(1) = true;
                                      });
  ASSERT_GT(s.size(), static_cast<size_t>(4.0 * kRate)) << "no sound was written";
  // The chime: its two bell notes, 659 and 523 Hz, in 20 ms windows.
  const size_t win = kRate / 50;
  std::vector<float> bell;
  for (size_t t = 0; t + win < s.size(); t += win)
    bell.push_back(std::max(tone_level(s, t, win, 659.25), tone_level(s, t, win, 523.25)));
  size_t peak = 0;
  for (size_t i = 0; i < bell.size(); ++i)
    if (bell[i] > bell[peak]) peak = i;
  const float loudest = bell[peak];
  ASSERT_GT(loudest, 0.1f) << "no chime";
  // Its onset: back from the peak to where it rises out of the quiet. Earlier sounds with some
  // energy at these pitches (the doors a second before) are not part of it.
  size_t onset = peak;
  while (onset > 0 && bell[onset - 1] >= loudest * 0.1f) --onset;
  // Its end: the last window within 30 dB of its peak before it falls quiet for good.
  size_t end = onset;
  for (size_t i = onset; i < bell.size() && i < onset + 150; ++i)
    if (bell[i] > loudest * 0.03f) end = i;
  const double chime_seconds = static_cast<double>(end + 1 - onset) * win / kRate;
  RecordProperty("chime_seconds", std::to_string(chime_seconds));
  std::printf("chime %.3f s\n", chime_seconds);
  EXPECT_GT(chime_seconds, 1.5);
  EXPECT_LT(chime_seconds, 2.1);
  // After the chime, the held bus idles: well above silence for the whole second.
  const size_t from = (onset + 100) * win;  // 2 s after the chime began
  ASSERT_LT(from + kRate, s.size());
  std::printf("held at the stop: engine %.4f rms\n", rms(s, from, from + kRate));
  for (size_t t = from; t < from + kRate; t += kRate / 10) {
    const float level = rms(s, t, t + kRate / 10);
    EXPECT_GT(level, 0.01f) << "silent at a stop, " << (t - onset * win) / double(kRate) << " s after the chime";
  }
}

TEST_F(DiskAudio, TheResultScreenKeepsTheTuneUnderItsPanelAfterTheJingle) {
  // The win: the panel comes after 1.5 s with its jingle (about 2.5 s), then the quiet tune.
  const std::vector<float> s = record(scenes::MainMenu, 9.0, {{0.5, "set flag gameplay.complete true\nload failcomplete"}},
                                      [](PrefsStore& store) { store.set_int(keys::Level, 3); });
  ASSERT_GT(s.size(), static_cast<size_t>(8.0 * kRate)) << "no sound was written";
  std::printf("result screen after the jingle: %.4f rms\n", rms(s, 6 * kRate, 8 * kRate));
  for (size_t t = 6 * kRate; t + kRate / 10 <= 8 * kRate; t += kRate / 10)
    EXPECT_GT(rms(s, t, t + kRate / 10), 0.005f) << "silent " << t / double(kRate) << " s in";
}

}  // namespace
}  // namespace busline::testing
