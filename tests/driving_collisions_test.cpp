// A solid world: the bus driven at top speed into what the driving scene draws stops outside it,
// slides along a wall it grazes, and every hit plays, shakes, shows and counts; the chase
// camera keeps the bus in view on its side of a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio.h"
#include "engine/physics.h"
#include "game/driving/driving_score.h"
#include "game/level/level_controller.h"
#include "platform/bullet_physics.h"
#include "bullet_fixture.h"

namespace busline {
namespace {

constexpr float kTopSpeed = 60 / 3.6f;  // m/s: the buses' top speed

class SolidWorld : public testing::BulletGameFixture {
 protected:
  GameObject* bus() const { return find("/Buses/Bus0"); }
  Vehicle* vehicle() const { return bus()->get_component<Vehicle>(); }
  DrivingScore* score() const { return bus()->get_component<DrivingScore>(); }

  /// Stands the bus `gap` metres short of `face` (a point on the target's near side) on the line
  /// along `dir`, facing it, already at top speed.
  void launch(Vec3 face, Vec3 dir, float gap) {
    const float half_length = vehicle()->tuning.half_extents.z;
    bus()->set_position(Vec3{face.x, 0, face.z} - dir * (half_length + gap));
    bus()->set_rotation(Quat::look_rotation(dir));
    frames(1);  // the physics takes the bus where it was put
    bus()->get_component<Rigidbody>()->set_velocity(dir * kTopSpeed);
  }
  /// Full throttle straight on for `seconds`, calling `each` after every frame.
  template <class F>
  void floor_it(double seconds, F each) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      vehicle()->autopilot = true;
      vehicle()->input = DriveInput{1, 0, 0, false};
      frames(1);
      each();
    }
  }
};

TEST_F(SolidWorld, TheBusAtTopSpeedStopsOutsideEachKindOfThing) {
  struct Case {
    const char* kind;
    int level;
    const char* target;
    Vec3 dir;     // the way the bus drives into it
    float reach;  // m from the target's origin to its face towards the bus, along dir
    bool over_kerb;  // whether it crosses a kerb on the way (from the road onto the pavement; not in a lot)
  };
  const Case cases[] = {
      {"building", 5, "/Environment/scene1/Around5/B5_8", {1, 0, 0}, 6.0f, true},
      {"shelter", 5, "/Levels/Level_5/Stop/PickShelter", {1, 0, 0}, 0.9f, true},
      {"lamp post", 5, "/Environment/scene1/Around5/L5_8", {1, 0, 0}, 0.15f, true},
      {"tree", 5, "/Environment/scene1/Around5/T5_6_0", {1, 0, 0}, 1.225f, true},
      {"parked car", 23, "/Levels/Level_23/ParkingLot/ParkedCar0", {0, 0, 1}, 2.15f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    load_level(c.level);
    frames(2);
    if (c.level >= 21 && c.level <= 30) {  // the intro panel holds the bus until OK
      ASSERT_EQ(script("press /Intro/d" + std::to_string(c.level - 20) + "/OK"), "");
    }
    // Nothing but the obstacle slows the bus: no stop's approach brakes it on the way.
    if (GameObject* zones = find("/Levels/Level_" + std::to_string(c.level) + "/Approaches")) zones->set_active(false);
    GameObject* target = find(c.target);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(score(), nullptr) << "the driven bus keeps a driving score";
    const Vec3 face = target->position() - c.dir * c.reach;
    launch(face, c.dir, 6.0f);
    const AudioSource* impact = find("/Sounds/Impact")->get_component<AudioSource>();
    const int played = impact->play_count();
    bool noticed = false;
    float deepest = -1e9f;  // how far the bus's front got past the target's face, m
    floor_it(3.0, [&] {
      noticed = noticed || shown("/HUD/CollisionNotice");
      const float front = dot(bus()->position() - face, c.dir) + vehicle()->tuning.half_extents.z;
      deepest = std::max(deepest, front);
    });
    EXPECT_LT(deepest, 0.3f) << "the bus's front went that far into it";
    EXPECT_LT(dot(bus()->position() - target->position(), c.dir), 0.0f) << "still on its side";
    EXPECT_GE(score()->collisions, 1);
    if (c.over_kerb) {
      EXPECT_GE(score()->kerb_hits, 1) << "wheels over the kerb";
    } else {
      EXPECT_EQ(score()->kerb_hits, 0) << "the lot is a carriageway too";
    }
    EXPECT_GT(impact->play_count(), played) << "the impact sounds";
    EXPECT_TRUE(noticed) << "COLLISION shows";
    EXPECT_FALSE(shown("/HUD/CollisionNotice")) << "only for a moment";
    EXPECT_FALSE(LevelController::fail) << "a hit alone never fails a level";
  }
}

TEST_F(SolidWorld, RunningIntoTheSolidFenceStillFailsTheLevelAtTheBoundary) {
  load_level(5);
  frames(2);
  GameObject* fence = find("/Levels/Level_5/Fences/Fence_R");
  ASSERT_NE(fence, nullptr);
  const float face = fence->position().x - fence->lossy_scale().x / 2;
  launch({face, 0, 111}, {1, 0, 0}, 6.0f);  // between two blocks that stand over the boundary
  float furthest = -1e9f;
  for (int i = 0; i < 180 && !LevelController::fail; ++i) {
    vehicle()->autopilot = true;
    vehicle()->input = DriveInput{1, 0, 0, false};
    frames(1);
    if (engine->scene_name() != "gameplay") break;  // failed: the result screen is on its way
    furthest = std::max(furthest, bus()->position().x + vehicle()->tuning.half_extents.z);
  }
  EXPECT_TRUE(LevelController::fail) << "the boundary's wall reaches over its fence";
  EXPECT_LT(furthest, face + 0.3f) << "and the fence holds the bus";
}

TEST_F(SolidWorld, ABusGrazingAWallSlidesAlongItAndCountsOneHit) {
  load_json("graze", R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 100], "scale": [100, 1, 300], "components": [{"type": "BoxCollider"}]},
    {"name": "Wall", "position": [6, 2, 100], "scale": [0.2, 4, 200], "components": [{"type": "BoxCollider"}]},
    {"name": "Bus", "rotation": [0, 10, 0], "components": [{"type": "Rigidbody", "mass": 12000},
      {"type": "Vehicle"}, {"type": "driving_score"}]}
  ]})");
  frames(2);
  GameObject* b = find("/Bus");
  Vehicle* v = b->get_component<Vehicle>();
  b->get_component<Rigidbody>()->set_velocity(b->forward() * kTopSpeed);
  for (int i = 0; i < 240; ++i) {
    v->autopilot = true;
    v->input = DriveInput{1, 0, 0, false};
    frames(1);
  }
  const float half_width = v->tuning.half_extents.x;
  EXPECT_LT(b->position().x, 6.0f - 0.1f - half_width + 0.3f) << "kept on its side of the wall";
  EXPECT_GT(b->position().z, 40.0f) << "slid on along the wall rather than stopping dead";
  EXPECT_EQ(b->get_component<DrivingScore>()->collisions, 1) << "one graze, one hit";
}

TEST_F(SolidWorld, HeadOnIntoAThinWallAtTopSpeedTheBusNeverComesOutBeyond) {
  load_json("thin", R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "scale": [100, 1, 100], "components": [{"type": "BoxCollider"}]},
    {"name": "Fence", "position": [0, 0.8, 12], "scale": [40, 1.6, 0.12], "components": [{"type": "BoxCollider"}]},
    {"name": "Bus", "components": [{"type": "Rigidbody", "mass": 12000}, {"type": "Vehicle"}]}
  ]})");
  frames(2);
  GameObject* b = find("/Bus");
  Vehicle* v = b->get_component<Vehicle>();
  b->get_component<Rigidbody>()->set_velocity({0, 0, kTopSpeed});
  float furthest = -1e9f;
  for (int i = 0; i < 180; ++i) {
    v->autopilot = true;
    v->input = DriveInput{1, 0, 0, false};
    frames(1);
    furthest = std::max(furthest, b->position().z);
  }
  EXPECT_LT(furthest + v->tuning.half_extents.z, 12.0f - 0.06f + 0.3f);
  EXPECT_GT(v->hits, 0);
}

// Level 33 with the throttle held and the wheel left alone: the bus leaves the S-bend across the
// grass and runs into a building. It stops at the wall, and the driving camera, pulled in by the
// same colliders, never ends behind a wall with the bus out of sight.
TEST_F(SolidWorld, TheCameraKeepsTheBusInSightWhenItRunsIntoABuilding) {
  load_level(33);
  frames(2);
  ASSERT_EQ(script("press /InstructionsCanvas/insructions_panel/Close"), "");
  auto* physics = dynamic_cast<BulletPhysics*>(engine->scene().physics());
  ASSERT_NE(physics, nullptr);
  GameObject* cam = find("/rcccam");
  int hidden_frames = 0, frames_seen = 0;
  floor_it(40.0, [&] {
    if (!cam->active_in_hierarchy() || engine->scene_name() != "gameplay") return;
    ++frames_seen;
    const BusVehicle* bv = physics->vehicle_of(*vehicle());
    ASSERT_NE(bv, nullptr);
    // From the camera to the middle of the bus's side, past the bus itself.
    const Vec3 look = bus()->position() + Vec3{0, 1.5f, 0};
    const Vec3 c = cam->position();
    RayHit h = physics->world().raycast({c.x, c.y, c.z}, {look.x, look.y, look.z}, bv->body());
    hidden_frames += h.hit;
  });
  EXPECT_GT(score()->collisions, 0) << "the bus went into something";
  EXPECT_GT(frames_seen, 600);
  EXPECT_EQ(hidden_frames, 0) << "frames with something solid between the camera and the bus";
}

}  // namespace
}  // namespace busline
