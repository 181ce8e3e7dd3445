// The driver's cab: the speedometer's needle follows the speed, the steering wheel the front
// wheels, and the dashboard's arrows the bus's own blinking indicators.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "game/props/cab_dashboard.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::GameFixture;

const char* kCab = R"({"objects": [{"name": "Bus", "components": [
    {"type": "Vehicle"}, {"type": "BusLamps", "blink_hz": 1.5}],
  "children": [{"name": "Cab", "components": [{"type": "cab_dashboard", "needle": "/Bus/Cab/Needle",
      "wheel": "/Bus/Cab/Wheel", "arrow_left": "/Bus/Cab/Left", "arrow_right": "/Bus/Cab/Right",
      "full_scale_kmh": 120, "sweep": 240, "wheel_ratio": 15}],
    "children": [{"name": "Needle"}, {"name": "Wheel"},
                 {"name": "Left", "components": [{"type": "MeshRenderer"}]},
                 {"name": "Right", "components": [{"type": "MeshRenderer"}]}]}]}]})";

/// Signed degrees a local rotation turns about `axis`.
float turned(const GameObject* o, Vec3 axis) {
  const Quat q = o->local_rotation();
  const float angle = 2 * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 57.29578f;
  return dot(Vec3{q.x, q.y, q.z}, axis) * (q.w < 0 ? -1 : 1) < 0 ? -angle : angle;
}

class CabTest : public GameFixture {
 protected:
  /// The bus's vehicle, its input set by the test as the autopilot's would be.
  Vehicle* bus() const {
    Vehicle* v = find("/Bus")->get_component<Vehicle>();
    v->autopilot = true;
    return v;
  }
  bool lit(const char* arrow) const {
    return find(std::string("/Bus/Cab/") + arrow)->get_component<MeshRenderer>()->color.g > 0.5f;
  }
};

TEST_F(CabTest, TheNeedleSweepsFromTheLowerLeftWithTheSpeed) {
  load_json("cab", kCab);
  struct Case {
    float kmh;
    float degrees;  ///< from straight up, towards the driver's left
  };
  for (const Case c : {Case{0, 120}, Case{30, 60}, Case{60, 0}, Case{120, -120}, Case{200, -120}, Case{-15, 90}}) {
    SCOPED_TRACE(c.kmh);
    bus()->forward_kmh = c.kmh;
    frames(1);
    EXPECT_NEAR(turned(find("/Bus/Cab/Needle"), {0, 0, 1}), c.degrees, 0.2f);
  }
}

TEST_F(CabTest, TheSteeringWheelTurnsWithTheFrontWheels) {
  load_json("cab", kCab);
  for (float steer : {0.0f, 10.0f, -10.0f}) {
    SCOPED_TRACE(steer);
    bus()->steer_angle = steer;
    frames(1);
    // Right (positive) turns it clockwise as the driver, facing its hub, sees it.
    EXPECT_NEAR(turned(find("/Bus/Cab/Wheel"), {0, 1, 0}), -15 * steer, 0.5f);
  }
}

TEST_F(CabTest, TheArrowOnTheTurningSideBlinksWithTheIndicators) {
  load_json("cab", kCab);
  bus()->input.steer = 0.9f;
  int lit_frames = 0, right_frames = 0;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    EXPECT_FALSE(lit("Left"));
    right_frames += lit("Right");
    lit_frames += 1;
  }
  // 1.5 blinks a second, lit half of each: about half of two seconds.
  EXPECT_NEAR(right_frames, lit_frames / 2, 8);
  bus()->input.steer = 0;
  frames(1);
  EXPECT_FALSE(lit("Right"));
}

}  // namespace
}  // namespace busline
