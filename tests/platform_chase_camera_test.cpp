// The driving camera keeps a clear line to the bus: solid bodies and the boundary walls pull it in;
// other volumes do not. Its other views sit in the driver's seat and above the bus.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/bullet_physics.h"
#include "platform/chase_camera.h"
#include "bullet_fixture.h"

namespace busline {
namespace {

class ChaseCameraTest : public testing::BulletGameFixture {
 protected:
  /// A bus stand-in at the origin facing +z, the camera 14 m behind it, and `behind` between them.
  void build(const std::string& behind) {
    load_json("cam", R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]},
      {"name": "Bus", "position": [0, 0, 0]},)" + behind + R"(
      {"name": "Cam", "position": [0, 5, -14], "components": [{"type": "Camera"},
        {"type": "ChaseCamera", "target": "/Bus", "distance": 14, "height": 5, "smoothing": 4,
         "avoid_obstacles": true, "wall_tag": "boundry", "switchable": true}]}
    ]})");
    frames(30);
  }
  Vec3 cam() const { return find("/Cam")->position(); }
};

TEST_F(ChaseCameraTest, PulledInFrontOfWhatStandsBetweenItAndTheBus) {
  struct Case {
    const char* name;
    const char* behind;
    float min_z, max_z;  // where the camera ends up along the bus's axis
  };
  const Case cases[] = {
      {"open ground", "", -14.1f, -13.9f},
      {"a house", R"({"name": "House", "position": [0, 4, -6], "scale": [8, 8, 1], "components": [{"type": "BoxCollider"}]},)",
       -5.6f, -4.0f},
      {"the boundary wall", R"({"name": "Wall", "tag": "boundry", "position": [0, 3, -9], "scale": [40, 6, 1],
         "components": [{"type": "BoxCollider", "isTrigger": true}]},)", -8.6f, -7.0f},
      {"a stop's volume", R"({"name": "Zone", "tag": "approach", "position": [0, 2, -9], "scale": [23, 4, 30],
         "components": [{"type": "BoxCollider", "isTrigger": true}]},)", -14.1f, -13.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.behind);
    EXPECT_GE(cam().z, c.min_z);
    EXPECT_LE(cam().z, c.max_z);
  }
}

TEST_F(ChaseCameraTest, ViewsCycleThroughTheDriversSeatAndAbove) {
  build("");
  auto* cc = find("/Cam")->get_component<ChaseCamera>();
  ASSERT_EQ(script("call /Cam ChaseCamera next_view\nframes 1"), "");
  EXPECT_EQ(cc->view, 1);
  EXPECT_GT(cam().z, 3.0f) << "in the front of the bus";
  EXPECT_LT(cam().y, 3.2f);
  EXPECT_GT(find("/Cam")->forward().z, 0.9f) << "looking down the road";
  engine->input().keys_held.insert("c");  // the key does the same, once per press
  frames(3);
  engine->input().keys_held.clear();
  frames(1);
  EXPECT_EQ(cc->view, 2);
  EXPECT_GT(cam().y, 30.0f);
  EXPECT_LT(find("/Cam")->forward().y, -0.9f) << "looking down on the bus";
  ASSERT_EQ(script("call /Cam ChaseCamera next_view\nframes 60"), "");
  EXPECT_EQ(cc->view, 0);
  EXPECT_NEAR(cam().z, -14.0f, 0.5f);
}

TEST_F(ChaseCameraTest, CoachSeatButtonTogglesTheDriversSeat) {
  *LevelSelection::level_flag(34) = true;
  store->set_int(keys::Level, 34);
  load("gameplay");
  frames(2);
  auto* cc = find("/rcccam")->get_component<ChaseCamera>();
  ASSERT_EQ(script("press /InstructionsCanvas/insructions_panel/Close\npress /HUD/seat_button"), "");
  EXPECT_EQ(cc->view, 1);
  ASSERT_EQ(script("press /HUD/seat_button"), "");
  EXPECT_EQ(cc->view, 0);
}

}  // namespace
}  // namespace busline
