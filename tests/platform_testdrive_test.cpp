// The test-drive scene on the Bullet world: the bus drives, turns, stops and stands still when
// frozen, deterministically; zone labels follow the bus in and out; the chase camera and the
// on-screen pedals do their part.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/physics.h"
#include "engine/ui.h"
#include "platform/bullet_physics.h"
#include "platform/chase_camera.h"
#include "platform/onscreen_controls.h"
#include "platform/platform_components.h"
#include "test_support.h"

namespace busline::testing {
namespace {

class TestDrive : public GameFixture {
 protected:
  void SetUp() override {
    link_platform_components();
    GameFixture::SetUp();
    start();
  }
  /// A fresh engine on the Bullet world with the test-drive scene loaded.
  void start() {
    EngineServices s = base_services();
    s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
    restart_engine(std::move(s));
    load(scenes::TestDrive);
    bus = find("/Bus");
    ASSERT_TRUE(bus);
    vehicle = bus->get_component<Vehicle>();
    ASSERT_TRUE(vehicle);
    vehicle->autopilot = true;  // the keyboard reader leaves `input` to the test
  }
  void drive(DriveInput in, double seconds) {
    vehicle->input = in;
    wait(seconds);
  }
  /// Runs frames until `done` or `seconds` pass; whether `done` came true.
  bool until(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }
  float heading_deg() const {
    Vec3 f = bus->forward();
    return std::atan2(f.x, f.z) / kDegToRad;
  }
  GameObject* bus = nullptr;
  Vehicle* vehicle = nullptr;
};

TEST_F(TestDrive, AcceleratesStraightTurnsRightAndStops) {
  const Vec3 start_pos = bus->position();
  wait(0.5);  // settle on the springs
  drive({.throttle = 1}, 3);
  EXPECT_GT(vehicle->speed_kmh, 15);
  EXPECT_GT(bus->position().z - start_pos.z, 5);
  EXPECT_NEAR(bus->position().x, start_pos.x, 0.5) << "full throttle alone keeps it on its line";
  EXPECT_NEAR(heading_deg(), 0, 2);
  EXPECT_NEAR(bus->up().y, 1, 0.01) << "upright";

  drive({.throttle = 0.3f, .steer = 1}, 2);
  EXPECT_GT(heading_deg(), 20) << "steer +1 turns towards +x, to the right";
  EXPECT_GT(bus->position().x, start_pos.x + 1);

  vehicle->input = {.brake = 1};
  ASSERT_TRUE(until([&] { return vehicle->speed_kmh < 0.5f; }, 8)) << vehicle->speed_kmh;
  Vec3 stopped = bus->position();
  drive({}, 2);
  EXPECT_LT(distance(bus->position(), stopped), 0.3f) << "no pedal: it stays where it stopped";
  EXPECT_LT(vehicle->speed_kmh, 1);
}

TEST_F(TestDrive, SameInputsGiveTheSameDrive) {
  auto run = [&] {
    drive({.throttle = 1}, 2);
    drive({.throttle = 0.5f, .steer = -0.7f}, 1.5);
    drive({.brake = 1, .steer = 0.3f}, 1);
    return std::pair{bus->position(), bus->rotation()};
  };
  auto first = run();
  start();
  auto second = run();
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
  EXPECT_GT(distance(first.first, Vec3{-40, 0, -35}), 5) << "it did drive";
}

TEST_F(TestDrive, KinematicBusStaysPutWhateverThePedals) {
  wait(0.5);
  bus->get_component<Rigidbody>()->set_kinematic(true);
  const Vec3 p = bus->position();
  drive({.throttle = 1, .steer = 1}, 2);
  EXPECT_LT(distance(bus->position(), p), 1e-3f);
  bus->get_component<Rigidbody>()->set_kinematic(false);
  drive({.throttle = 1}, 2);
  EXPECT_GT(distance(bus->position(), p), 2) << "released, it drives again";
}

TEST_F(TestDrive, ZoneLabelShowsWhileTheBusIsInside) {
  ASSERT_TRUE(find("/Hud/BusStopLabel"));
  EXPECT_FALSE(shown("/Hud/BusStopLabel"));
  vehicle->input = {.throttle = 0.6f};
  ASSERT_TRUE(until([&] { return shown("/Hud/BusStopLabel"); }, 10)) << "bus at z " << bus->position().z;
  // The zone spans z -16..-8 and the bus is 11 m long: its front is in when its origin passes -21.5.
  EXPECT_GT(bus->position().z, -23);
  EXPECT_FALSE(shown("/Hud/RampAheadLabel"));
  ASSERT_TRUE(until([&] { return !shown("/Hud/BusStopLabel"); }, 10));
  EXPECT_GT(bus->position().z, -8 + 5.5 - 1.5) << "hidden once its tail has left";
}

TEST_F(TestDrive, ChaseCameraStaysBehindAboveAndLooksAtTheBus) {
  GameObject* cam = find("/ChaseCam");
  ASSERT_TRUE(cam && cam->get_component<ChaseCamera>());
  drive({.throttle = 1}, 2);
  drive({.throttle = 0.5f, .steer = 1}, 3);
  Vec3 to_bus = bus->position() - cam->position();
  EXPECT_LT(dot(cam->position() - bus->position(), bus->forward()), -5) << "behind the bus";
  EXPECT_GE(cam->position().y, 1);
  EXPECT_GT(dot(cam->forward(), normalize(to_bus + Vec3{0, 1.5f, 0})), 0.99f) << "looking at it";
  float d = length(Vec3{to_bus.x, 0, to_bus.z});
  EXPECT_GT(d, 8);
  EXPECT_LT(d, 20);
}

TEST_F(TestDrive, ChaseCameraWithoutATargetFollowsTheDrivenBus) {
  ChaseCamera* chase = find("/ChaseCam")->get_component<ChaseCamera>();
  chase->target = {};
  drive({.throttle = 1}, 3);
  EXPECT_NEAR(distance(find("/ChaseCam")->position(), chase->desired_position()), 0, 2);
  EXPECT_LT(dot(find("/ChaseCam")->position() - bus->position(), bus->forward()), -5);
  // At a stop the controls are taken away; the shown bus is still the one being driven.
  find("/Controls")->set_active(false);
  EXPECT_EQ(chase->followed(), bus);
  bus->set_active(false);
  EXPECT_EQ(chase->followed(), nullptr) << "no bus is shown";
}

TEST_F(TestDrive, ChaseCameraNeverGoesBelowTheGround) {
  // A negative height asks for a place under the road; the ground ray keeps it above.
  ChaseCamera* chase = find("/ChaseCam")->get_component<ChaseCamera>();
  chase->height = -4;
  frames(30);
  EXPECT_GE(find("/ChaseCam")->position().y, 1 - 1e-3);
}

TEST_F(TestDrive, HeldPedalsDriveTheBusAndLettingGoClearsThem) {
  vehicle->autopilot = false;
  InputState& in = engine->input();
  auto centre = [&](const char* path) {
    Rect r = ui_rect(*find(path), static_cast<float>(in.screen_width), static_cast<float>(in.screen_height));
    return std::pair{r.x + r.w / 2, r.y + r.h / 2};
  };
  auto [gx, gy] = centre("/Controls/Accelerator");
  in.pointer_x = gx;
  in.pointer_y = gy;
  in.pointer_down = in.pointer_pressed = true;
  frames(1);
  in.pointer_pressed = false;
  frames(60);
  EXPECT_EQ(vehicle->screen_input.throttle, 1);
  EXPECT_EQ(vehicle->input.throttle, 1);
  EXPECT_GT(vehicle->speed_kmh, 3);

  // A finger on the left arrow steers while the mouse still holds the pedal.
  auto [lx, ly] = centre("/Controls/Left");
  in.touches = {{7, lx, ly, TouchPoint::began}};
  frames(1);
  in.touches[0].phase = TouchPoint::stationary;
  frames(2);
  EXPECT_LT(vehicle->input.steer, -0.05f) << "the wheel starts turning at once";
  frames(40);  // and reaches full lock well within a second
  EXPECT_EQ(vehicle->input.steer, -1);
  in.touches[0].phase = TouchPoint::ended;
  frames(1);
  in.touches.clear();
  in.pointer_down = false;
  frames(2);
  EXPECT_EQ(vehicle->screen_input.throttle, 0);
  EXPECT_EQ(vehicle->screen_input.steer, 0);
  EXPECT_EQ(vehicle->input.throttle, 0);

  // Held off the button, on a greyed-out one, or with the control canvas hidden, it does nothing.
  in.pointer_x = gx - 400;
  in.pointer_down = true;
  frames(2);
  EXPECT_EQ(vehicle->screen_input.throttle, 0);
  in.pointer_x = gx;
  find("/Controls/Accelerator")->get_component<Button>()->interactable = false;
  frames(2);
  EXPECT_EQ(vehicle->screen_input.throttle, 0);
  find("/Controls/Accelerator")->get_component<Button>()->interactable = true;
  frames(2);
  EXPECT_EQ(vehicle->screen_input.throttle, 1);
  in.pointer_x = gx;
  find("/Controls")->set_active(false);
  frames(2);
  EXPECT_EQ(vehicle->input.throttle, 0);
}

TEST_F(TestDrive, OrbitButtonSwitchesTheViewToCircleTheBus) {
  GameObject* cam = find("/ChaseCam");
  ASSERT_NE(cam, nullptr);
  frames(30);
  auto bearing = [&] {
    Vec3 d = cam->position() - bus->position();
    return std::atan2(d.x, d.z) / kDegToRad;
  };
  const float behind = bearing();
  frames(60);
  EXPECT_NEAR(bearing(), behind, 1.0f) << "the chase view stays behind a standing bus";
  ASSERT_EQ(script("press /Controls/Orbit\nframes 1\n"), "");
  const float from = bearing();
  frames(60);  // 20 degrees a second
  float turned = std::fmod(bearing() - from + 540.0f, 360.0f) - 180.0f;
  EXPECT_NEAR(std::fabs(turned), 20.0f, 1.5f);
  Vec3 d = cam->position() - bus->position();
  EXPECT_NEAR(std::hypot(d.x, d.z), 16.0f, 0.1f);
  // Pressed again it stays on: nothing switches it back.
  ASSERT_EQ(script("press /Controls/Orbit\nframes 30\n"), "");
  EXPECT_TRUE(cam->get_component("OrbitCamera")->enabled());
}

}  // namespace
}  // namespace busline::testing
