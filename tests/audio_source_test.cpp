// A sound's object going away: a one-shot rings out to its end, a loop stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/scene_loader.h"
#include "engine/sound_clips.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

// Tests sound through a backend that makes none: Recorder notes the clips started and the voice
// ids stopped, and the AudioSourceLife fixture restarts the engine with it before a test runs. The
// tests empty the relevant list just ahead of the event they study, let some frames pass, then
// read what was added. The clip-name check needs no backend, as it loads scene text directly and
// compares the loader's errors.
struct Recorder : AudioBackend {
  std::vector<int> stopped;
  std::vector<std::string> played;
  double play(int, const std::string& clip, bool, float) override {
    played.push_back(clip);
    return 1.8;
  }
  void stop(int id) override { stopped.push_back(id); }
  void set_engine(float, float) override {}
};

TEST(SoundClipCheck, AClipNoSoundHasIsRefusedNamingFileObjectAndField) {
  struct Case {
    // Matching is exact: a misspelling, a different capital and an empty name are each refused.
    const char* clip;
    bool loads;
  } cases[] = {{"chime", true}, {"engine", true}, {"menu_music", true}, {"chme", false}, {"Chime", false}, {"", false}};
  for (const Case& c : cases) {
    // Horn sits under Bus so that the expected message has a nested path, /Bus/Horn, to name.
    const std::string scene = std::string(R"({"objects": [{"name": "Bus", "children": [{"name": "Horn",
        "components": [{"type": "AudioSource", "clip": ")") + c.clip + R"("}]}]}]})";
    const SceneLoadResult r = SceneLoader::load_text("clips.json", scene, "clips");
    if (c.loads) {
      EXPECT_TRUE(r.errors.empty()) << c.clip << ": " << ::testing::PrintToString(r.errors);
      continue;
    }
    // Asserted, not merely expected, because errors[0] is read next.
    ASSERT_EQ(r.errors.size(), 1u) << c.clip;
    EXPECT_EQ(r.errors[0], std::string("clips.json: /Bus/Horn: AudioSource.clip: no sound clip \"") + c.clip +
                               "\" (the clips: " + sound_clip_names() + ")");
  }
  EXPECT_NE(std::string(sound_clip_names()).find("door, chime"), std::string::npos);
}

class AudioSourceLife : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Runs after the base SetUp: the base services are kept and just the audio is swapped before
    // the engine restarts.
    EngineServices s = base_services();
    s.audio = &recorder;
    restart_engine(std::move(s));
  }
  // The services hold its address, so it is a fixture member and not a local of SetUp.
  Recorder recorder;
};

TEST_F(AudioSourceLife, OneShotsRingOutWhenTheirObjectGoesAndLoopsStop) {
  struct Case {
    const char* name;
    bool loop, destroy;
    bool stopped;
  };
  const Case cases[] = {
      {"chime, object destroyed", false, true, false},
      {"chime, object hidden", false, false, false},
      {"loop, object destroyed", true, true, true},
      {"loop, object hidden", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.stopped.clear();
    load_json("sound", std::string(R"({"objects": [{"name": "P", "components": [
      {"type": "AudioSource", "clip": "chime", "play_on_awake": true, "loop": )") +
                               (c.loop ? "true" : "false") + "}]}]}");
    // Gives the play_on_awake source a frame to start before its object goes.
    frames(1);
    GameObject* p = find("/P");
    if (c.destroy) p->destroy();
    else p->set_active(false);
    // The list is read after one more frame, so a stop sent during that frame counts too.
    frames(1);
    EXPECT_EQ(!recorder.stopped.empty(), c.stopped);
  }
}

int count(const std::vector<std::string>& v, const std::string& clip) {
  return static_cast<int>(std::count(v.begin(), v.end(), clip));
}

// The game answers in sound: a click for every button, a jingle on each result, the horn on H.
TEST_F(AudioSourceLife, ButtonsClickResultsPlayTheirJingleAndHIsTheHorn) {
  load("mainmenu");
  wait(1);
  // Cleared once the menu has run for a while, so the click counted below comes from the press.
  recorder.played.clear();
  ASSERT_EQ(script("press /Canvas/menupanel/Play"), "");
  EXPECT_EQ(count(recorder.played, "click"), 1);
  frames(2);  // the garage the press asked for

  for (bool won : {true, false}) {
    SCOPED_TRACE(won ? "won" : "failed");
    // Reset first, or complete from the won round could carry over into the failed one. The
    // conditional then picks which of the two flags is set.
    ProcessFlags::reset_all();
    (won ? LevelController::complete : LevelController::fail) = true;
    load("failcomplete");
    // Emptied after loading but before the wait, so the jingle has to start in those two seconds.
    recorder.played.clear();
    wait(2);
    EXPECT_TRUE(shown(won ? "/Canvas/complete" : "/Canvas/fail"));
    EXPECT_EQ(count(recorder.played, "success"), won ? 1 : 0);
    EXPECT_EQ(count(recorder.played, "fail"), won ? 0 : 1);
  }

  ProcessFlags::reset_all();
  *LevelSelection::level_flag(1) = true;
  // Level 1 is given both as the selection flag and as the saved key, before the gameplay scene
  // loads.
  store->set_int(keys::Level, 1);
  load("gameplay");
  frames(2);
  recorder.played.clear();
  engine->input().keys_held.insert("h");
  frames(10);  // held: one blast
  engine->input().keys_held.clear();
  frames(1);
  // Counted after ten held frames and one released, so a horn retriggered per frame or on release
  // would show up as more than one.
  EXPECT_EQ(count(recorder.played, "horn"), 1);
}

}  // namespace
}  // namespace busline
