// The desktop's services behind the engine interfaces: sound on the mixer, web addresses through
// a spawned opener, and the garage's orbiting camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio_mixer.h"
#include "platform/mixer_audio_backend.h"
#include "platform/orbit_camera.h"
#include "platform/platform_components.h"
#include "platform/xdg_url_opener.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Runs the mixer backend, the address opener and the orbiting camera directly and checks what can
// be seen from outside. The sound test calls mix() by hand on an offline mixer and measures
// loudness from the buffer it fills. The address test tells a launch from a refusal by the return
// value and by opened(), which must grow only on success. The camera test loads a two-object scene
// and steps it frame by frame.
TEST(PlatformSound, SourcesPlayTheMixersSoundsForTheirLength) {
  auto mixer = AudioMixer::offline(8000);
  MixerAudioBackend backend(*mixer);
  double chime = backend.play(1, sounds::kChime, false, 1);
  // The length in seconds is the sample count over the 8000 Hz rate, so the 1e-3 tolerance allows
  // 8 samples.
  EXPECT_NEAR(chime, static_cast<double>(synthesise_sound(sounds::kChime, 8000).size()) / 8000, 1e-3);
  EXPECT_GT(chime, 0.1);
  EXPECT_TRUE(mixer->is_playing(1));
  EXPECT_GT(backend.play(2, sounds::kAlarm, true, 1), 1e6) << "a loop plays until stopped";
  backend.stop(2);
  EXPECT_FALSE(mixer->is_playing(2));
  EXPECT_EQ(backend.play(3, "no such sound", false, 1), 0) << "an unknown clip ends at once";
  EXPECT_FALSE(mixer->is_playing(3));

  // The engine clip runs the live engine note instead of a voice.
  std::vector<float> out(1600);
  backend.play(4, MixerAudioBackend::kEngineClip, true, 1);
  backend.set_engine(0.5f, 1);
  // The chime on source 1 would otherwise still sound and could pass for the engine note.
  mixer->stop(1);
  mixer->mix(out.data(), 800);
  mixer->mix(out.data(), 800);
  float loud = 0;
  for (float v : out) loud = std::fmax(loud, std::fabs(v));
  EXPECT_GT(loud, 0.01f);
  backend.stop(4);
  // Twenty blocks of 800 at 8000 Hz are two seconds, which leaves the note time to fade; only the
  // last block is measured.
  for (int i = 0; i < 20; ++i) mixer->mix(out.data(), 800);
  loud = 0;
  for (float v : out) loud = std::fmax(loud, std::fabs(v));
  EXPECT_LT(loud, 1e-3f) << "stopping the engine source silences it";
}

TEST(PlatformUrls, OpensCheckedAddressesWithAProgramNeverAShell) {
  // "true" stands in for xdg-open: it starts, takes the address as its one argument, and exits.
  XdgUrlOpener ok("true");
  EXPECT_TRUE(ok.open("https://example.org/a?b=c&d=e"));
  ASSERT_EQ(ok.opened().size(), 1u);
  // Refused before any program starts, whatever the program.
  EXPECT_FALSE(ok.open("https://example.org/$(reboot)"));
  EXPECT_FALSE(ok.open("file:///etc/passwd"));
  EXPECT_EQ(ok.opened().size(), 1u);
  XdgUrlOpener missing("/nonexistent/opener");
  EXPECT_FALSE(missing.open("https://example.org/"));
  EXPECT_TRUE(missing.opened().empty());
}

class OrbitTest : public GameFixture {
 protected:
  void SetUp() override {
    // The scene below names OrbitCamera by type, so the platform components must be linked before
    // it loads.
    link_platform_components();
    GameFixture::SetUp();
  }
};

TEST_F(OrbitTest, CirclesItsTargetOnlyWhileEnabled) {
  load_json("orbit", R"({"objects": [
    {"name": "Bus", "position": [5, 0, 5]},
    {"name": "Cam", "position": [5, 3, -5], "components": [{"type": "Camera"},
      {"type": "OrbitCamera", "enabled": false, "target": "/Bus", "distance": 10, "height": 3, "speed": 30}]}]})");
  GameObject* cam = find("/Cam");
  auto* orbit = cam->get_component<OrbitCamera>();
  ASSERT_TRUE(orbit);
  wait(1);
  EXPECT_EQ(cam->position(), (Vec3{5, 3, -5})) << "disabled: it stays";
  orbit->set_enabled(true);
  frames(1);
  // The camera stands 10 behind the bus on z, which is 180 degrees; one frame at 30 degrees a
  // second and 60 frames adds 0.5.
  EXPECT_NEAR(orbit->angle(), 180 + 0.5f, 0.01) << "starts where the camera stands (behind the bus)";
  wait(2);
  EXPECT_NEAR(orbit->angle(), 180 + 0.5f + 60, 0.1);
  Vec3 d = cam->position() - Vec3{5, 0, 5};
  EXPECT_NEAR(std::hypot(d.x, d.z), 10, 1e-3);
  EXPECT_NEAR(d.y, 3, 1e-4);
  // The aim point is 1 above the bus's origin, and 0.9999 allows under one degree of error.
  EXPECT_GT(dot(cam->forward(), normalize(Vec3{5, 1, 5} - cam->position())), 0.9999f) << "looks at the bus";
}

}  // namespace
}  // namespace busline::testing
