// Keys and on-screen pedals press the bus's pedals progressively and turn its wheel at a rate that
// falls with speed, so a tap creeps the bus and low-speed manoeuvres work without a gamepad.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics.h"
#include "test_support.h"

namespace busline {
namespace {

class VehicleInput : public testing::GameFixture {
 protected:
  Vehicle* bus() {
    load_json("bus", R"({"objects": [{"name": "Controls"},
      {"name": "Bus", "components": [{"type": "Vehicle", "controls": "/Controls"}]}]})");
    return find("/Bus")->get_component<Vehicle>();
  }
  void hold(const std::string& key, int frames_held) {
    engine->input().keys_held.insert(key);
    frames(frames_held);
    engine->input().keys_held.erase(key);
  }
};

TEST_F(VehicleInput, PedalsRampUpWhileHeldAndLetGoQuickly) {
  struct Case {
    const char* key;
    int frames;
    float throttle, brake;
  };
  const Case cases[] = {
      {"up", 6, 0.125f, 0},  // a tenth of a second: an eighth of the pedal
      {"up", 30, 0.625f, 0},
      {"up", 120, 1, 0},
      {"down", 30, 0, 0.625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.frames));
    Vehicle* v = bus();
    engine->input().keys_held.insert(c.key);
    frames(c.frames);
    EXPECT_NEAR(v->input.throttle, c.throttle, 0.03f);
    EXPECT_NEAR(v->input.brake, c.brake, 0.03f);
    engine->input().keys_held.clear();
    frames(15);
    EXPECT_EQ(v->input.throttle + v->input.brake, 0) << "released within a quarter second";
  }
}

TEST_F(VehicleInput, SteeringTurnsFasterStandingThanAtSpeed) {
  float turned[2];
  for (int k = 0; k < 2; ++k) {
    Vehicle* v = bus();
    v->forward_kmh = k == 0 ? 0 : v->tuning.top_speed_kmh;
    hold("right", 12);  // a fifth of a second
    turned[k] = v->input.steer;
  }
  EXPECT_NEAR(turned[0], 0.6f, 0.03f);
  EXPECT_NEAR(turned[1], 0.2f, 0.03f);
}

TEST_F(VehicleInput, GamepadStaysAnalogueAndHiddenControlsDriveNothing) {
  Vehicle* v = bus();
  engine->input().gamepad_throttle = 0.4f;
  frames(1);
  EXPECT_FLOAT_EQ(v->input.throttle, 0.4f);
  find("/Controls")->set_active(false);
  engine->input().keys_held.insert("up");
  frames(10);
  EXPECT_EQ(v->input.throttle, 0);
}

}  // namespace
}  // namespace busline
