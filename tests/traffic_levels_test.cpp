// The street in the real levels, on the real physics: the autopilot drives as a careful driver
// (never touching a vehicle or a person, never through a red light), a bus driven carelessly
// into traffic stops against it, and a level with traffic plays out the same twice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bullet_fixture.h"
#include "engine/physics.h"
#include "game/driving/driving_score.h"
#include "game/level/autopilot.h"
#include "game/traffic/traffic_controller.h"

namespace busline {
namespace {

/// Gap (m) between two boxes on the ground, each centre, forward unit vector and half sizes;
/// negative when they overlap (by the least separating axis).
float box_gap(Vec3 ca, Vec3 fa, float wa, float la, Vec3 cb, Vec3 fb, float wb, float lb) {
  float best = -1e9f;
  for (Vec3 ax : {fa, right_of(fa), fb, right_of(fb)}) {
    const float d = std::fabs(dot(Vec3{ca.x - cb.x, 0, ca.z - cb.z}, ax));
    const float ra = std::fabs(dot(fa, ax)) * la + std::fabs(dot(right_of(fa), ax)) * wa;
    const float rb = std::fabs(dot(fb, ax)) * lb + std::fabs(dot(right_of(fb), ax)) * wb;
    best = std::max(best, d - ra - rb);
  }
  return best;
}

Vec3 flat_forward(const GameObject& o) {
  Vec3 f = o.forward();
  return normalize(Vec3{f.x, 0, f.z});
}

class TrafficLevels : public testing::BulletGameFixture {
 protected:
  GameObject* bus() { return LevelController::instance->buses[0].get(); }
  TrafficController* traffic() { return find("/Traffic")->get_component<TrafficController>(); }

  struct Closest {
    float vehicle = 1e9f, person = 1e9f;
    int red_lights = 0;
    int collisions = 0;
    Vec3 last_bus{};
    std::vector<float> trail;  ///< bus and street positions every second
  };
  /// Plays level `n` with the autopilot to its end (or `seconds`), watching how close the bus comes.
  Closest autopilot(int n, double seconds) {
    load_level(n);
    Autopilot pilot;
    Closest c;
    for (int i = 0; i < seconds * 60 && engine->scene_name() == scenes::Gameplay; ++i) {
      pilot.step();
      engine->frame();
      if (engine->scene_name() != scenes::Gameplay) break;
      GameObject* b = bus();
      if (!b || !b->active_in_hierarchy()) continue;
      c.last_bus = b->position();
      c.red_lights = traffic()->red_lights;
      if (DrivingScore* score = b->get_component<DrivingScore>()) c.collisions = score->collisions;
      const Vec3 bf = flat_forward(*b);
      for (GameObject* o : find("/Traffic")->children()) {
        if (!o->active_self()) continue;
        if (BoxCollider* box = o->get_component<BoxCollider>(); box && o->get_component<Rigidbody>())
          c.vehicle = std::min(c.vehicle, box_gap(b->position(), bf, 1.25f, 5.5f, o->position(), flat_forward(*o),
                                                  box->size.x / 2, box->size.z / 2));
        else if (o->name().rfind("Person_", 0) == 0)
          c.person = std::min(c.person, box_gap(b->position(), bf, 1.25f, 5.5f, o->position(), flat_forward(*o),
                                                0.3f, 0.3f));
      }
      if (i % 60 == 0) {
        c.trail.insert(c.trail.end(), {c.last_bus.x, c.last_bus.z});
        for (const auto& v : traffic()->street()->vehicles()) c.trail.insert(c.trail.end(), {v.position.x, v.position.z});
      }
    }
    return c;
  }
};

TEST_F(TrafficLevels, TheAutopilotKeepsClearOfTrafficPeopleAndRedLights) {
  // A junction with lights (1, 11), one without (3), a parking level with lights (21).
  for (int n : {1, 3, 11, 21}) {
    SCOPED_TRACE("level " + std::to_string(n));
    ProcessFlags::reset_all();
    Closest c = autopilot(n, 240);
    EXPECT_EQ(engine->scene_name(), scenes::FailComplete);
    EXPECT_TRUE(LevelController::complete);
    EXPECT_GT(c.vehicle, 0.3f) << "the bus came this close to a vehicle";
    EXPECT_GT(c.person, 0.3f) << "the bus came this close to a person";
    EXPECT_EQ(c.red_lights, 0);
    EXPECT_EQ(c.collisions, 0);
  }
}

TEST_F(TrafficLevels, ALevelWithTrafficPlaysOutTheSameTwice) {
  Closest a = autopilot(13, 40);
  const int points_a = store->get_int(keys::Points);
  // A fresh game on a fresh save.
  ProcessFlags::reset_all();
  LevelController::instance = {};
  store = std::make_unique<PrefsStore>(dir.path() / "prefs2.txt");
  EngineServices s = base_services();
  s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  restart_engine(std::move(s));
  Closest b = autopilot(13, 40);
  EXPECT_EQ(a.trail, b.trail);
  EXPECT_EQ(a.last_bus, b.last_bus);
  EXPECT_EQ(points_a, store->get_int(keys::Points));
  EXPECT_GT(a.trail.size(), 80u) << "traffic was on the road";
}

TEST_F(TrafficLevels, ABusDrivenIntoOncomingTrafficStopsAgainstIt) {
  load_level(1);
  frames(3);
  // On the wrong side of the road, straight at the oncoming lane's traffic, throttle held.
  GameObject* b = bus();
  b->set_position({-2.25f, 0, 20});
  ASSERT_EQ(script("hold up 25\n"), "");
  float worst = 1e9f;
  bool against = false;
  const Vec3 bf = flat_forward(*b);
  for (GameObject* o : find("/Traffic")->children()) {
    BoxCollider* box = o->get_component<BoxCollider>();
    if (!o->active_self() || !box || !o->get_component<Rigidbody>()) continue;
    const float gap = box_gap(b->position(), bf, 1.25f, 5.5f, o->position(), flat_forward(*o), box->size.x / 2,
                              box->size.z / 2);
    worst = std::min(worst, gap);
    if (gap < 0.5f) against = true;
  }
  EXPECT_TRUE(against) << "the bus met no vehicle";
  EXPECT_GE(b->get_component<DrivingScore>()->collisions, 1) << "the hit counts in the driving score";
  EXPECT_GT(worst, -0.3f) << "the bus went into a vehicle";
  EXPECT_LT(b->get_component<Vehicle>()->speed_kmh, 3.0f);
}

}  // namespace
}  // namespace busline
