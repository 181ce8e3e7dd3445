// The driving scene's stop camera frames whichever bus the player drives.
#include <gtest/gtest.h>

#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/chase_camera.h"
#include "platform/platform_components.h"
#include "test_support.h"

namespace {

// For each of three bus numbers, saves the choice, loads the gameplay scene, scripts that bus into
// a pick-up point and checks that the stop camera is shown and follows it.
class StopCamera : public busline::testing::GameFixture {
 protected:
  void SetUp() override {
    busline::link_platform_components();
    GameFixture::SetUp();
  }
};

TEST_F(StopCamera, FollowsTheChosenBusAtAPickUp) {
  for (int bus : {0, 3, 6}) {
    // Level, bus and level flag are set before load(), so the scene starts with this round's
    // choice.
    store->set_int(busline::keys::Level, 1);
    store->set_int(busline::keys::BusNo, bus);
    *busline::LevelSelection::level_flag(1) = true;
    load("gameplay");
    std::string bus_path = "/Buses/Bus" + std::to_string(bus);
    // An empty string from the script means it ran without complaint.
    ASSERT_EQ(script("enter " + bus_path + " /Levels/Level_1/PickPoint1\n"), "");
    ASSERT_TRUE(shown("/StopCams/camera_pick_drop"));
    auto* cam = find("/StopCams/camera_pick_drop")->get_component<busline::ChaseCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->followed(), find(bus_path)) << "bus " << bus;
  }
}

// Switched on by the pick-up's trigger in the middle of a frame, the camera already stands over
// the stop looking at the bus when that frame is drawn, not where it waited (over level 1).
TEST_F(StopCamera, StandsOverTheStopInTheFrameItIsSwitchedOn) {
  store->set_int(busline::keys::Level, 38);
  store->set_int(busline::keys::BusNo, 0);
  *busline::LevelSelection::level_flag(38) = true;
  load("gameplay");
  ASSERT_EQ(script("enter /Buses/Bus0 /Levels/Level_38/PickPoint1\n"), "");
  busline::GameObject* cam_obj = find("/StopCams/camera_pick_drop");
  ASSERT_TRUE(shown("/StopCams/camera_pick_drop"));
  auto* cam = cam_obj->get_component<busline::ChaseCamera>();
  busline::GameObject* bus = find("/Buses/Bus0");
  const busline::Vec3 at = cam_obj->position(), want = cam->desired_position();
  EXPECT_LT(busline::length(busline::Vec3{at.x - want.x, 0, at.z - want.z}), 0.01f);
  const busline::Vec3 to_bus = busline::normalize(bus->position() - at);
  EXPECT_GT(busline::dot(cam_obj->rotation().rotate({0, 0, 1}), to_bus), 0.95f) << "looking at the bus";
}

}  // namespace
