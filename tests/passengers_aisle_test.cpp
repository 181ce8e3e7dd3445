// Riders in a bus with a saloon: up the door's steps, down the aisle to a seat each (one a row
// further back than the one before), and back to the door one after another when they get off.
#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "game/passengers/seated_pose.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::GameFixture;

std::string rider(int i) {
  // Standing outside the door until the test walks it in.
  return std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [1.9, 0, 4.0],
      "components": [{"type": "SeatedPose", "aisle_speed": 1.2, "aisle_x": 0.4, "first": [0.4, 0, -1.55],
                      "aisle": 1.6, "row": 0.85, "rows": 8, "row_each": true, "door_side": 1.25}],
      "children": [{"name": "Figure"}, {"name": "Head", "position": [0, 1.9, 0]}]})";
}

class AisleTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    load_json("aisle", R"({"objects": [{"name": "Bus", "children": [
        {"name": "Seat", "position": [0.4, 0.55, 4.25]}, )" + rider(0) + rider(1) + "]}]}");
  }
  SeatedPose* pose(int i) const { return find("/Bus/P" + std::to_string(i))->get_component<SeatedPose>(); }
  GameObject* walker(int i) const { return find("/Bus/P" + std::to_string(i)); }
  /// The figure's feet in the bus.
  Vec3 feet(int i) const { return find("/Bus/P" + std::to_string(i) + "/Figure")->position(); }
};

TEST_F(AisleTest, RidersClimbTheStepsAndSitDownOneAfterAnother) {
  // Half-way through the doorway the rider is drawn on the step, whatever height its walk is at.
  walker(0)->set_local_position({1.2f, 0.2f, 4.1f});
  frames(1);
  EXPECT_NEAR(feet(0).y, 0.275f, 1e-3f) << "on the door's step";
  walker(0)->set_local_position({2.3f, 0, 4.0f});
  frames(1);
  EXPECT_NEAR(feet(0).y, 0, 1e-3f) << "on the kerb outside";
  // Both reach the seat point; neither is seated until it has walked the aisle to its own seat.
  walker(0)->set_local_position({0.4f, 0.55f, 4.25f});
  walker(1)->set_local_position({0.4f, 0.55f, 4.25f});
  frames(1);
  EXPECT_FALSE(pose(0)->seated());
  EXPECT_FALSE(pose(1)->seated());
  int first_sat = -1, second_sat = -1;
  for (int f = 0; f < 6 * 60; ++f) {
    frames(1);
    if (first_sat < 0 && pose(0)->seated()) first_sat = f;
    if (second_sat < 0 && pose(1)->seated()) second_sat = f;
  }
  ASSERT_GE(first_sat, 0);
  ASSERT_GE(second_sat, 0);
  EXPECT_GT(second_sat - first_sat, 30) << "the second walks a row further, so sits down later";
  // Each in a seat of its own: the first on the door's side, the second across the aisle a row back.
  EXPECT_NEAR(feet(0).x, 0.8f, 0.02f);
  EXPECT_NEAR(feet(0).z, 4.25f - 1.55f, 0.02f);
  EXPECT_NEAR(feet(1).x, -0.8f, 0.02f);
  EXPECT_NEAR(feet(1).z, 4.25f - 1.55f - 0.85f, 0.02f);
  EXPECT_TRUE(pose(0)->aboard());
}

TEST_F(AisleTest, GettingOffTheFrontRiderIsBackAtTheDoorFirst) {
  walker(0)->set_local_position({0.4f, 0.55f, 4.25f});
  walker(1)->set_local_position({0.4f, 0.55f, 4.25f});
  frames(6 * 60);
  ASSERT_TRUE(pose(0)->seated() && pose(1)->seated());
  // Both walkers head out at once; the figures stand and walk back up the aisle.
  walker(0)->set_local_position({2.5f, 0, 4.0f});
  walker(1)->set_local_position({2.5f, 0, 4.0f});
  int first_off = -1, second_off = -1;
  for (int f = 0; f < 6 * 60; ++f) {
    frames(1);
    if (first_off < 0 && !pose(0)->aboard()) first_off = f;
    if (second_off < 0 && !pose(1)->aboard()) second_off = f;
  }
  EXPECT_FALSE(pose(0)->seated());
  ASSERT_GE(first_off, 0);
  ASSERT_GE(second_off, 0);
  EXPECT_GT(second_off, first_off) << "the one a row further back comes after";
  EXPECT_NEAR(feet(0).x, 2.5f, 0.05f) << "the figure is back with its walker, out on the kerb";
  EXPECT_NEAR(feet(0).y, 0, 1e-3f);
}

}  // namespace
}  // namespace busline
