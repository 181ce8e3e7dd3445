// A sound's object going away: a one-shot rings out to its end, a loop stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "test_support.h"

namespace busline {
namespace {

struct Recorder : AudioBackend {
  std::vector<int> stopped;
  double play(int, const std::string&, bool, float) override { return 1.8; }
  void stop(int id) override { stopped.push_back(id); }
  void set_engine(float, float) override {}
};

class AudioSourceLife : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    EngineServices s;
    s.prefs = store.get();
    s.ads = &ad_service;
    s.urls = &opener;
    s.audio = &recorder;
    engine.reset();
    engine = std::make_unique<Engine>(std::move(s), scene_directory(), scenes::catalogue());
  }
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
    frames(1);
    GameObject* p = find("/P");
    if (c.destroy) p->destroy();
    else p->set_active(false);
    frames(1);
    EXPECT_EQ(!recorder.stopped.empty(), c.stopped);
  }
}

}  // namespace
}  // namespace busline
