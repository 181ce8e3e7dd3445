// The small scene behaviours, each on a small inline scene.
#include <cmath>
#include <string>

#include "engine/animator.h"
#include "engine/audio.h"
#include "game/menus/garage_orbit_camera.h"
#include "game/props/bus_lamps.h"
#include "game/props/turn_prompt.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Steps inline JSON scenes by frames or game seconds, then reads back rotations, lamp colours,
// play counts and enabled flags. The time scale, animator parameters and pedal inputs are shared
// engine state that a test changes between steps, so the order of loading, changing and stepping
// matters. A frame stands for a sixtieth of a second, which is what turns the frame counts here
// into angles and blink counts. Rotations are read through one helper that measures about an axis
// the test names.
class PropsTest : public GameFixture {
 protected:
  /// Angle of `o`'s rotation about its own `axis`, degrees in -180..180.
  static float turned(GameObject* o, Vec3 axis) {
    // For a unit quaternion the vector part along a unit axis is the sine of half the angle and w
    // its cosine. A 30 degree turn about z gives s = 0.259 and w = 0.966, and twice their atan2 is
    // 30 again.
    Quat q = o->rotation();
    float s = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    return 2 * std::atan2(s, q.w) / kDegToRad;
  }
};

TEST_F(PropsTest, RotationTurnsTenDegreesPerGameSecondAndNotWhilePaused) {
  load_json("rot", R"({"objects": [{"name": "Sign", "components": [{"type": "rotation"}]}]})");
  set_time_scale(0);
  frames(30);
  EXPECT_FLOAT_EQ(turned(find("/Sign"), {0, 0, 1}), 0);
  set_time_scale(1);
  // Three seconds at ten degrees each make 30. One frame turns about 0.17 degrees, so the
  // tolerance below forgives a single frame more or less.
  wait(3.0);
  EXPECT_NEAR(turned(find("/Sign"), {0, 0, 1}), 30, 0.3);
}

TEST_F(PropsTest, WheelRotationRestoresTimeScaleAndTurnsBothWheels) {
  const char* json = R"({"objects": [
    {"name": "Wheels", "components": [{"type": "wheelrotation", "fl": "/FL", "f2": "/F2"}]},
    {"name": "FL"}, {"name": "F2", "rotation": [0, 90, 0]}]})";
  // Zero has to be set before the load, because loading the component is what puts the scale back
  // to 1. Left at zero, the wheels would not turn in the wait below.
  engine->time().time_scale = 0;
  load_json("wheels", json);
  EXPECT_EQ(time_scale(), 1);
  wait(0.5);
  // 100 degrees in half a second is 200 a second, or 3.3 a frame, so the 0.5 tolerance does not
  // forgive even one frame too many.
  EXPECT_NEAR(turned(find("/FL"), {1, 0, 0}), 100, 0.5);
  // Each about its own x axis: F2's lies along the world z axis, so its up tips sideways.
  Vec3 up = find("/F2")->up();
  // A turn about the world x axis would instead give up.z = sin 100 = 0.98 and up.x = 0, so these
  // three checks tell the wheel's own axis from the world's.
  EXPECT_NEAR(up.z, 0, 1e-3);
  EXPECT_NEAR(std::fabs(up.x), std::sin(100 * kDegToRad), 1e-2);
  EXPECT_NEAR(up.y, std::cos(100 * kDegToRad), 1e-2);
}

TEST_F(PropsTest, WheelRotationStandsStillAtTimeScaleZero) {
  load_json("wheels", R"({"objects": [{"name": "Wheels", "components": [{"type": "wheelrotation", "fl": "/FL", "f2": "/F2"}]}, {"name": "FL"}, {"name": "F2"}]})");
  frames(1);
  // Set after loading, since the component's start would overwrite an earlier zero with 1.
  set_time_scale(0);
  float before = turned(find("/FL"), {1, 0, 0});
  frames(20);
  EXPECT_FLOAT_EQ(turned(find("/FL"), {1, 0, 0}), before);
}

TEST_F(PropsTest, VoicesPlayThePromptOfTheMarkerThatStays) {
  const char* json = R"({"objects": [
    {"name": "Turn", "components": [{"type": "VOICES", "LEFT_TURN": "/Left", "RIGHT_TURN": "/Right"}]},
    {"name": "Left", "components": [{"type": "AudioSource", "clip": "left", "play_on_awake": false}]},
    {"name": "Right", "components": [{"type": "AudioSource", "clip": "right", "play_on_awake": false}]},
    {"name": "MarkL", "tag": "LEFT"}, {"name": "MarkR", "tag": "RIGHT"}, {"name": "Other", "tag": "left"}]})";
  struct Case {
    const char* marker;
    int left_plays, right_plays;
  } cases[] = {{"/MarkL", 1, 0}, {"/MarkR", 0, 1}, {"/Other", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    // Reloading for each case starts both play counts at zero again, so one marker's plays don't
    // leak into the next case. The third marker's tag differs from the left one only in case and
    // must play nothing.
    load_json("voices", json);
    TurnPrompt* v = find("/Turn")->get_component<TurnPrompt>();
    // Several physics steps of the same stay: a playing prompt continues.
    for (int i = 0; i < 5; ++i) v->on_trigger_stay(*find(c.marker));
    EXPECT_EQ(v->left_prompt->play_count(), c.left_plays);
    EXPECT_EQ(v->right_prompt->play_count(), c.right_plays);
    EXPECT_EQ(v->left_prompt->is_playing(), c.left_plays > 0);
  }
  // Once the prompt has ended, a stay asks for it anew.
  load_json("voices", json);
  TurnPrompt* v = find("/Turn")->get_component<TurnPrompt>();
  v->on_trigger_stay(*find("/MarkL"));
  // Has to outlast the prompt: while it still plays, a further stay starts nothing and the count
  // would remain 1.
  wait(1.5);
  v->on_trigger_stay(*find("/MarkL"));
  EXPECT_EQ(v->left_prompt->play_count(), 2);
}

TEST_F(PropsTest, LookatFacesItsTargetWithUpKeptUp) {
  load_json("look", R"({"objects": [
    {"name": "Eye", "position": [0, 2, 0], "components": [{"type": "lookat", "target": "/Goal"}]},
    {"name": "Goal", "position": [10, 2, 10]}]})");
  frames(1);
  Vec3 f = find("/Eye")->forward();
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-3);
  // The goal is now straight behind the eye's first half of the scene. A half turn can also be
  // reached by tipping over backwards, which would leave up pointing down, hence the check on
  // up.y.
  find("/Goal")->set_position({0, 2, -5});
  frames(1);
  EXPECT_NEAR(find("/Eye")->forward().z, -1, 1e-3);
  EXPECT_NEAR(find("/Eye")->up().y, 1, 1e-3);
}

TEST_F(PropsTest, CamchangeEnablesTheOrbitCameraAndLeavesItOn) {
  load_json("cam", R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera"}, {"type": "abc"},
      {"type": "RG_RotateAround", "enabled": false, "target": "/Bus"}]},
    {"name": "Bare", "components": [{"type": "abc"}]},
    {"name": "Bus"}]})");
  Component* orbit = find("/Cam")->get_component("RG_RotateAround");
  EXPECT_FALSE(orbit->enabled());
  // The second call shows that the method switches on and does not toggle: a toggle would leave
  // the orbit camera disabled again. The frame afterwards lets the camera take its distance from
  // the bus.
  ASSERT_EQ(script("call /Cam abc camchange\ncall /Cam abc camchange\nframes 1"), "");
  EXPECT_TRUE(orbit->enabled());
  EXPECT_NEAR(length(find("/Cam")->position() - find("/Bus")->position()), 10, 1e-3);
  // Without an orbit camera on its object it does nothing.
  ASSERT_EQ(script("call /Bare abc camchange\nframes 1"), "");
}


TEST_F(PropsTest, BusLampsLightTheBrakeLampsWhileBrakingAndBlinkTowardsAHardTurn) {
  load_json("lamps", R"({"objects": [
    {"name": "Bus", "components": [{"type": "Vehicle"},
      {"type": "BusLamps", "brake": ["/Bus/Tail"], "left": ["/Bus/L"], "right": ["/Bus/R"]}],
     "children": [{"name": "Tail", "components": [{"type": "MeshRenderer", "emissive": true}]},
                  {"name": "L", "components": [{"type": "MeshRenderer", "emissive": true}]},
                  {"name": "R", "components": [{"type": "MeshRenderer", "emissive": true}]}]}]})");
  Vehicle* v = find("/Bus")->get_component<Vehicle>();
  BusLamps* lamps = find("/Bus")->get_component<BusLamps>();
  ASSERT_TRUE(v && lamps);
  v->autopilot = true;  // the test sets the pedals
  auto colour = [&](const char* path) { return find(path)->get_component<MeshRenderer>()->color; };
  struct Case {
    const char* what;
    float brake, steer, speed;
    bool handbrake, lit;
  };
  // The same 0.8 pedal lights the lamps at 30 km/h but not at a stand, where it means reversing.
  // The handbrake lights them whatever the speed.
  const Case cases[] = {{"rolling", 0, 0, 30, false, false},
                        {"braking", 0.8f, 0, 30, false, true},
                        {"reversing from a stand", 0.8f, 0, 0, false, false},
                        {"handbrake", 0, 0, 0, true, true}};
  for (const Case& c : cases) {
    v->input = {0, c.brake, c.steer, c.handbrake};
    v->speed_kmh = c.speed;
    frames(1);
    EXPECT_EQ(lamps->braking(), c.lit) << c.what;
    EXPECT_EQ(colour("/Bus/Tail"), c.lit ? lamps->brake_on : lamps->brake_off) << c.what;
  }
  // A hard right turn blinks the right side only, on and off about 1.5 times a second.
  v->input = {0.3f, 0, 0.9f, false};
  v->speed_kmh = 20;
  int on = 0, changes = 0;
  bool last = false;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    bool lit = colour("/Bus/R") == lamps->indicator_on;
    on += lit;
    // The first frame has no earlier one to compare with, as last merely starts out false, so it
    // never counts as a change.
    changes += i > 0 && lit != last;
    last = lit;
    EXPECT_EQ(colour("/Bus/L"), lamps->indicator_off);
  }
  // At 1.5 blinks a second, 120 frames hold three blinks of 40 frames, each lit for 20, which
  // makes 60. Three blinks have about six switches, and the bounds of 4 and 7 leave room for where
  // the cycle starts.
  EXPECT_NEAR(on, 60, 6);
  EXPECT_GE(changes, 4);
  EXPECT_LE(changes, 7);
  // Straight again: both off.
  v->input = {0.3f, 0, 0.1f, false};
  // A steer of 0.1 is not zero, so this also shows that a slight correction at the wheel does not
  // set the indicators going.
  frames(1);
  EXPECT_EQ(colour("/Bus/R"), lamps->indicator_off);
}

TEST_F(PropsTest, WalkCycleSwingsLegsAgainstArmsAndStandingSwaysGently) {
  load_json("walk", R"({"objects": [{"name": "P", "components": [{"type": "Animator", "motion": "walk", "parameter": "walk"}],
    "children": [{"name": "Figure", "children": [{"name": "LegL"}, {"name": "LegR"}, {"name": "ArmL"}, {"name": "ArmR"},
                                                  {"name": "Torso"}]}]}]})");
  Animator* a = find("/P")->get_component<Animator>();
  auto swing = [&](const char* limb) { return turned(find(std::string("/P/Figure/") + limb), {1, 0, 0}); };
  // Standing: legs still, arms and figure only drift by a degree or two.
  float most_arm = 0, most_sway = 0;
  // The drift swings back and forth, so one frame could catch it near zero. The largest value over
  // four seconds is kept instead, and its bounds ask for a movement that is there but small.
  for (int i = 0; i < 240; ++i) {
    frames(1);
    EXPECT_FLOAT_EQ(swing("LegL"), 0);
    most_arm = std::max(most_arm, std::fabs(swing("ArmL")));
    most_sway = std::max(most_sway, std::fabs(turned(find("/P/Figure"), {0, 0, 1})));
  }
  EXPECT_GT(most_arm, 0.5f);
  EXPECT_LT(most_arm, 3);
  EXPECT_GT(most_sway, 0.3f);
  EXPECT_LT(most_sway, 2);
  // Walking: each leg swings against the other, each arm against its own side's leg.
  a->set_bool("walk", true);
  float most_leg = 0;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    EXPECT_NEAR(swing("LegL"), -swing("LegR"), 1e-3f);
    // Near the middle of a swing leg and arm both pass through zero, where the sign of their
    // product means nothing, so only clear swings are compared.
    if (std::fabs(swing("LegL")) > 5) {
      EXPECT_LT(swing("LegL") * swing("ArmL"), 0);
    }
    most_leg = std::max(most_leg, std::fabs(swing("LegL")));
  }
  EXPECT_GT(most_leg, 20);
  EXPECT_FLOAT_EQ(turned(find("/P/Figure/Torso"), {1, 0, 0}), 0) << "other parts are left alone";
}

}  // namespace
}  // namespace busline::testing
