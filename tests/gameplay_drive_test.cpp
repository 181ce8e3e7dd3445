// Driving the real bus through a level with the real physics: the layout lets it reach its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/physics.h"
#include "game/level/autopilot.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/passengers/seated_pose.h"
#include "game/progress/saved_keys.h"
#include "platform/bullet_physics.h"
#include "bullet_fixture.h"

namespace busline {
namespace {

// Notes which objects touch the object it is on, each step.
struct TouchNotes : Component {
  std::vector<std::string> stays;
  void on_trigger_stay(GameObject& other) override { stays.push_back(other.name()); }
};

class GameplayDrive : public testing::BulletGameFixture {
 protected:
  void start_level(int n) {
    load_level(n);
    frames(2);
  }
  /// Full throttle straight ahead until `done` holds or `seconds` of game time pass.
  template <class F>
  void drive(double seconds, F done) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) {
      if (engine->scene_name() == "gameplay")
        if (GameObject* bus = find("/Buses/Bus0"))
          if (auto* v = bus->get_component<Vehicle>()) {
            v->autopilot = true;
            v->input = DriveInput{1, 0, 0, false};
          }
      frames(1);
    }
  }
};

TEST_F(GameplayDrive, StartsAtRestOnTheGroundClearOfEveryVolume) {
  start_level(5);
  wait(3);
  GameObject* bus = find("/Buses/Bus0");
  EXPECT_NEAR(bus->position().z, find("/StartPoints/S5")->position().z, 0.5);
  EXPECT_NEAR(bus->position().y, 0, 0.3);  // the bus object stands where its wheels meet the ground
  EXPECT_FALSE(LevelController::fail || LevelController::complete);
}

TEST_F(GameplayDrive, StraightRunReachesTheFinish) {
  start_level(5);
  drive(60, [&] { return engine->scene_name() == "failcomplete"; });
  EXPECT_EQ(engine->scene_name(), "failcomplete");
  EXPECT_TRUE(LevelController::complete);
  EXPECT_FALSE(LevelController::fail);
  EXPECT_EQ(store->get_int(keys::level_unlock(5)), 1);
}

TEST_F(GameplayDrive, ParkingLevelShowsTheParkButtonInTheBay) {
  start_level(23);
  ASSERT_EQ(script("press /Intro/d3/OK"), "");  // the intro panel holds the bus until it is closed
  drive(60, [&] { return shown("/HUD/parkbtn/Park_23"); });
  EXPECT_TRUE(shown("/HUD/parkbtn/Park_23"));
  EXPECT_FALSE(LevelController::fail);
}

TEST_F(GameplayDrive, TurnPromptsPlayBeforeEachBendOnTheWayThrough) {
  for (int level : {4, 18}) {
    SCOPED_TRACE("level " + std::to_string(level));
    start_level(level);
    // The prompts the road asks for, in order (neighbours with the same side merge, as heard).
    std::vector<std::string> want;
    GameObject* prompts = find("/Levels/Level_" + std::to_string(level) + "/TurnPrompts");
    ASSERT_NE(prompts, nullptr);
    for (size_t i = 0; prompts->child(i); ++i)
      if (want.empty() || want.back() != prompts->child(i)->tag()) want.push_back(prompts->child(i)->tag());
    ASSERT_GE(want.size(), 2u);
    auto* left = find("/Sounds/TurnLeft")->get_component<AudioSource>();
    auto* right = find("/Sounds/TurnRight")->get_component<AudioSource>();
    std::vector<std::string> heard;
    int l = 0, r = 0;
    // The autopilot follows the route as a player would (the helper above only drives straight on).
    Autopilot pilot;
    for (int i = 0; i < 400 * 60 && engine->scene_name() == "gameplay"; ++i) {
      if (left->play_count() > l && (heard.empty() || heard.back() != "LEFT")) heard.push_back("LEFT");
      if (right->play_count() > r && (heard.empty() || heard.back() != "RIGHT")) heard.push_back("RIGHT");
      l = left->play_count();
      r = right->play_count();
      pilot.step();
      frames(1);
    }
    EXPECT_EQ(heard, want) << engine->scene_name() << " " << (find("/Buses/Bus0") ? find("/Buses/Bus0")->position().z : -1)
                           << " t=" << game_time();
    *LevelSelection::level_flag(level) = false;
  }
}

TEST_F(GameplayDrive, StopsTwoToTenHoldTheBusUntilTheirPassengerBoards) {
  struct Case {
    int level, stop;
    const char* camera;  ///< the stop's pick-up camera
  } cases[] = {{6, 2, "/StopRig/rcam"}, {7, 3, "/StopRig/lcam"}, {8, 4, "/StopRig/rcam"},
               {9, 5, "/StopRig/lcam"}, {10, 6, "/StopRig/lcam"}, {16, 7, "/StopRig/lcam"},
               {17, 8, "/StopRig/lcam"}, {18, 9, "/StopRig/lcam"}, {19, 10, "/StopRig/rcam"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", stop " + std::to_string(c.stop));
    start_level(c.level);
    const std::string stop = "/Levels/Level_" + std::to_string(c.level) + "/Stop" + std::to_string(c.stop);
    const ObjRef pick = find(stop + "/PickPoint" + std::to_string(c.stop));
    ASSERT_TRUE(pick);
    LevelController* g = LevelController::instance.get();
    const ObjRef rider = g->tourists[static_cast<size_t>(c.stop - 1)];
    ASSERT_TRUE(rider);
    ASSERT_TRUE(rider.active_in_hierarchy()) << "the stop's passenger waits in its level";
    GameObject* camera = find(c.camera);
    const ObjRef at_drop = find(stop + "/Tourist" + std::to_string(c.stop) + "AtDestination");
    ASSERT_TRUE(at_drop);
    auto* bus = find("/Buses/Bus0");
    auto* rb = bus->get_component<Rigidbody>();
    bool held = false, seen = false, boarded = false, released = false, dropped = false;
    int release_frame = 0;
    Vec3 held_at{};
    Autopilot pilot;
    for (int i = 0; i < 300 * 60 && engine->scene_name() == "gameplay"; ++i) {
      if (!pick && !held) {
        held = rb->is_kinematic();
        held_at = bus->position();
      }
      if (held && !released) {
        seen = seen || camera->active_in_hierarchy();
        // Brought to rest: the bus stands where it touched the stop until the boarding answer frees it.
        if (rb->is_kinematic()) {
          EXPECT_LT(distance(bus->position(), held_at), 0.01f);
        } else {
          released = find("/rcccam")->active_in_hierarchy() && !camera->active_in_hierarchy();
          release_frame = i;
        }
      }
      // The passenger who boarded is taken away 0.7 s after it reached the door.
      if (released && !boarded && !rider) boarded = i - release_frame <= 45;
      dropped = dropped || at_drop.active_self();
      pilot.step();
      frames(1);
    }
    EXPECT_TRUE(held);
    EXPECT_TRUE(seen) << c.camera << " never showed the stop";
    EXPECT_TRUE(boarded);
    EXPECT_TRUE(released);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(LevelController::complete);
    EXPECT_FALSE(LevelController::fail);
    *LevelSelection::level_flag(c.level) = false;
  }
}

TEST_F(GameplayDrive, LevelOneStopsBoardsTheTouristAndCompletesAfterTheDropOff) {
  start_level(1);
  // A handle: it empties when the boarding answer removes the passenger, wherever it then stands.
  const ObjRef tourist = find("/Levels/Level_1/Civilian_Female02");
  ASSERT_TRUE(tourist);
  bool stopped = false, boarded = false;
  drive(120, [&] {
    if (shown("/StopRig/rcam")) stopped = true;
    if (stopped && !tourist) boarded = true;
    return engine->scene_name() == "failcomplete";
  });
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(boarded);
  EXPECT_TRUE(LevelController::complete);
  EXPECT_FALSE(LevelController::fail);
  EXPECT_EQ(store->get_int(keys::level_unlock(1)), 1);
}

}  // namespace
}  // namespace busline

namespace busline {
namespace {

// A stop's volume reaches from wall to wall: whichever line the bus takes past it, it stops there.
TEST_F(GameplayDrive, PickUpCatchesTheBusOnAnyLineAcrossTheRoad) {
  struct Line {
    const char* name;
    float right;  // m right of the level's start point (the right-hand lane)
  };
  const Line lines[] = {{"own lane", 0}, {"far lane", -4.5f}, {"far pavement", -8.5f}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    start_level(1);
    // The volume's reach is what counts here: no street traffic to stop a bus on the wrong side.
    find("/Traffic")->set_active(false);
    GameObject* bus = find("/Buses/Bus0");
    bus->set_position(bus->position() + bus->rotation().rotate(Vec3{l.right, 0, 0}));
    drive(60, [&] { return find("/Levels/Level_1/PickPoint1") == nullptr; });
    EXPECT_EQ(find("/Levels/Level_1/PickPoint1"), nullptr) << "the pick-up never fired";
    EXPECT_TRUE(bus->get_component<Rigidbody>()->is_kinematic());
    EXPECT_FALSE(LevelController::fail);
  }
}

// Before a stop the bus is slowed to walking pace, smoothly, with a word on the screen why.
TEST_F(GameplayDrive, ApproachBrakesSmoothlyToWalkingPaceBeforeTheStop) {
  start_level(1);
  GameObject* bus = find("/Buses/Bus0");
  Vehicle* v = bus->get_component<Vehicle>();
  Rigidbody* rb = bus->get_component<Rigidbody>();
  float top = 0, last = 0, hardest = 0, at_stop = -1;
  bool prompted = false;
  for (int i = 0; i < 60 * 60 && at_stop < 0; ++i) {
    v->autopilot = true;
    v->input = DriveInput{1, 0, 0, false};
    frames(1);
    prompted = prompted || shown("/HUD/StopPrompt");
    if (rb->is_kinematic()) at_stop = last;
    else {
      if (i > 0) hardest = std::max(hardest, (last - v->speed_kmh) / 3.6f * 60);  // m/s²
      last = v->speed_kmh;
      top = std::max(top, last);
    }
  }
  ASSERT_GE(at_stop, 0) << "the bus never reached the stop";
  EXPECT_GT(top, 20) << "flat out to the approach";
  EXPECT_LT(at_stop, 10) << "km/h when the stop holds the bus";
  EXPECT_LT(hardest, 5.5f) << "m/s² at the hardest";
  EXPECT_TRUE(prompted);
  frames(2);
  EXPECT_FALSE(shown("/HUD/StopPrompt")) << "the prompt goes once the stop has the bus";
  EXPECT_EQ(v->speed_cap_kmh, 0) << "pulling away is the player's again";
}

// A passenger who boards rides as a child of the bus, inside its body: from then on the two are
// never paired, so the bus hears nothing of the riders it carries (and physics spends nothing).
TEST_F(GameplayDrive, SeatedRidersAreNotTouchingTheBusTheyRideIn) {
  start_level(40);
  GameObject* bus = find("/Buses/Bus0");
  ASSERT_TRUE(bus);
  auto* notes = bus->add_component<TouchNotes>();
  Autopilot pilot;
  auto seated = [&] {
    int n = 0;
    for (int i = 0; i < bus->child_count(); ++i)
      if (auto* p = bus->child(i)->get_component<SeatedPose>(); p && p->seated()) ++n;
    return n;
  };
  for (int i = 0; i < 200 * 60 && engine->scene_name() == "gameplay" && seated() < 2; ++i) {
    pilot.step();
    frames(1);
  }
  ASSERT_GE(seated(), 2) << "the riders never sat down";
  frames(2);  // the pair goes at the step after the rider moved under the bus
  notes->stays.clear();
  for (int i = 0; i < 120; ++i) {
    pilot.step();
    frames(1);
  }
  const auto riders = std::count_if(notes->stays.begin(), notes->stays.end(),
                                    [](const std::string& s) { return s.rfind("Walker", 0) == 0; });
  EXPECT_EQ(riders, 0) << "touches with seated riders in two seconds";
}

}  // namespace
}  // namespace busline
