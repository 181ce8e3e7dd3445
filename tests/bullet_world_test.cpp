/*
 * Steps a physics world, and a bus driven in it, at a fixed rate and compares the results with
 * places, times and event logs worked out by hand. The trigger cases script a TriggerHarness,
 * which turns each step's events into a short text log and checks their order and completeness on
 * the way. The body and query tests use a bare BulletWorld and read poses, velocities and ray hits
 * back by body id. The bus tests set an input, then update the bus before each world step; their
 * road has its top at y = 0, so heights are heights above ground.
 */
#include "platform/bullet_world.h"
#include "platform/bus_vehicle.h"

#include "engine/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace busline {
namespace {

// Sixty steps make one second, so step numbers in the logs divide by 60 to give seconds: step 24
// ends at 0.4 s.
constexpr double kDt = 1.0 / 60;

Pose at(float x, float y, float z) { return {{x, y, z}, {}}; }

// A turn about the y axis, written as a quaternion from half the angle. A positive angle swings +z
// toward +x: a quarter turn makes a body that faced +z face +x.
Pose yawed(float x, float y, float z, float radians) {
  return {{x, y, z}, {0, std::sin(radians / 2), 0, std::cos(radians / 2)}};
}

// Turns a vector by a quaternion that must have unit length, since nothing is normalised here.
// With a quarter turn about y, q.y = q.w = 0.707, the vector {0, 0, 1} gives t = {1.414, 0, 0} and
// comes out as {1, 0, 0}.
Vec3f rotate(Quatf q, Vec3f v) {
  // v + 2w(u × v) + 2u × (u × v)
  Vec3f u{q.x, q.y, q.z};
  auto cross = [](Vec3f a, Vec3f b) {
    return Vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  Vec3f t = cross(u, v);
  // Doubling once is enough for both terms of the formula, because the second cross product is
  // taken with the doubled t.
  t = {2 * t.x, 2 * t.y, 2 * t.z};
  Vec3f c = cross(u, t);
  return {v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z};
}

// Steps a world and keeps a compact log of trigger transitions ("3 T+S": step 3, trigger T,
// other S, enter; '-' is exit), user values being single letters. Every step it also checks
// what a log cannot show: events are sorted, and each pair inside gets a stay on every step
// between its enter and its exit.
struct TriggerHarness {
  BulletWorld world;
  int steps = 0;
  std::string log;
  // Handed to each step and read as that step's events alone; an enter left over from the step
  // before would fail as a second enter.
  std::vector<TriggerEvent> events;
  // The pairs now inside, keyed by user letters and not by body ids, so two bodies in one case
  // must not share a letter. It lives across calls to step, which lets a script move bodies
  // between calls.
  std::set<std::pair<uint64_t, uint64_t>> inside;

  void step(int n = 1) {
    for (int k = 0; k < n; ++k) {
      ++steps;
      world.step(kDt, events);
      // The order is by body id, trigger first and then the other body, which is what makes the
      // log text predictable: bodies added earlier are expected first. An exit and an enter of the
      // same pair compare equal here, so their order is checked through `inside` instead.
      EXPECT_TRUE(std::is_sorted(events.begin(), events.end(), [](const TriggerEvent& a, const TriggerEvent& b) {
        return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
      })) << "step " << steps;
      // Rebuilt for each step: the pairs that got an enter or a stay in it.
      std::set<std::pair<uint64_t, uint64_t>> seen;
      for (const TriggerEvent& e : events) {
        auto key = std::make_pair(e.trigger_user, e.other_user);
        std::string name = std::string(1, char(e.trigger_user)) + (e.kind == TriggerEvent::exit ? "-" : "+") +
                           std::string(1, char(e.other_user));
        switch (e.kind) {
          case TriggerEvent::enter:
            EXPECT_FALSE(inside.count(key)) << "second enter " << name << " at step " << steps;
            // Entering before the next event is read lets a pair leave and come back within one
            // step, as long as the exit comes first.
            inside.insert(key);
            // The step of the enter carries no separate stay, so the enter itself counts as the
            // sign of life for that step.
            seen.insert(key);
            log += (log.empty() ? "" : " ") + std::to_string(steps) + " " + name;
            break;
          case TriggerEvent::stay:
            EXPECT_TRUE(inside.count(key)) << "stay without enter " << name << " at step " << steps;
            seen.insert(key);
            break;
          case TriggerEvent::exit:
            // erase returns how many keys it removed, so this one call both ends the pair and
            // fails with 0 if the pair was not inside.
            EXPECT_TRUE(inside.erase(key)) << "exit without enter " << name << " at step " << steps;
            log += (log.empty() ? "" : " ") + std::to_string(steps) + " " + name;
            break;
        }
      }
      // Pairs that left in this step are already erased, so whatever remains must have been seen.
      for (const auto& key : inside)
        EXPECT_TRUE(seen.count(key)) << "no stay for " << char(key.first) << char(key.second) << " at step " << steps;
    }
  }

  // The letter becomes the trigger's user value, which the events hand back. Sizes are half
  // extents: the default box is 2 m wide on each axis, so one at y = 10 spans 9 to 11.
  BodyId trigger(char name, Pose p, Vec3f half = {1, 1, 1}) { return world.add_trigger({box_shape(half)}, p, name); }
  BodyId fixed(char name, Pose p, Vec3f half = {0.5f, 0.5f, 0.5f}) { return world.add_static({box_shape(half)}, p, name); }
  // Added as a dynamic body of mass 1 and then switched, so it hangs where it is put and the
  // script moves it with set_pose.
  BodyId kinematic(char name, Pose p, float half = 0.25f) {
    BodyId id = world.add_dynamic({box_shape({half, half, half})}, p, 1, name);
    world.set_kinematic(id, true);
    return id;
  }
  BodyId sphere(char name, Pose p, float radius = 0.25f) { return world.add_dynamic({sphere_shape(radius)}, p, 1, name); }
  // A slab 1 m thick centred at y = -0.5, which puts its top at y = 0.
  BodyId ground() { return fixed('G', at(0, -0.5f, 0), {20, 0.5f, 20}); }
  /// A trigger at `p` carried by a small kinematic body `carrier` 5 m behind it along x, which
  /// touches nothing itself; moving the carrier moves the trigger. Returns the carrier.
  BodyId carried(char name, char carrier, Pose p, Vec3f half = {1, 1, 1}) {
    // The carrier's half size of 0.25 m leaves 3.75 m of air between it and a trigger of the
    // default size, so its own contacts do not disturb the log.
    BodyId c = kinematic(carrier, at(p.pos.x - 5, p.pos.y, p.pos.z));
    BodyId t = trigger(name, p, half);
    // The local offset of 5 m undoes the carrier's shift: for a trigger wanted at x = 10 the
    // carrier stands at 5. To move the trigger to x, a script puts the carrier at x - 5.
    world.attach_trigger(t, c, at(5, 0, 0));
    return c;
  }
};

// `run` scripts one case on a new harness and `expected` is the whole log, not a part of it, so an
// empty string demands that nothing at all is reported.
struct TriggerCase {
  const char* name;
  std::function<void(TriggerHarness&)> run;
  const char* expected;
};

TEST(BulletWorldTriggers, TableOfCases) {
  const TriggerCase cases[] = {
      {"kinematic body teleported in, then out",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId k = h.kinematic('K', at(10, 10, 0));
         h.step(2);
         // Two steps have passed with K 10 m away. From here step 3 enters, steps 4 and 5 are
         // stays that the log leaves out, and the move back shows as an exit in step 6.
         h.world.set_pose(k, at(0, 10, 0));
         h.step(3);
         h.world.set_pose(k, at(10, 10, 0));
         h.step(2);
       },
       "3 T+K 6 T-K"},
      {"resting sphere disabled, then enabled again",
       [](TriggerHarness& h) {
         h.ground();
         // Spans y 0.2 to 2.2, clear of the ground, while the resting sphere reaches up to 0.5 and
         // so overlaps it by 0.3 m.
         h.trigger('T', at(0, 1.2f, 0));
         BodyId s = h.sphere('S', at(0, 0.25f, 0));
         h.step(3);
         h.world.set_enabled(s, false);
         h.step(2);
         h.world.set_enabled(s, true);
         h.step(2);
       },
       "1 T+S 4 T-S 6 T+S"},
      {"hidden and shown again between two steps",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId k = h.kinematic('K', at(0, 10, 0));
         h.step(2);
         // No step runs between the two calls, yet the pair must not go on as a plain stay: step 3
         // reports the exit and then a new enter.
         h.world.set_enabled(k, false);
         h.world.set_enabled(k, true);
         h.step(2);
       },
       "1 T+K 3 T-K 3 T+K"},
      {"switching kinematic and back while inside keeps the contact",
       [](TriggerHarness& h) {
         h.ground();
         h.trigger('T', at(0, 1.2f, 0));
         BodyId s = h.sphere('S', at(0, 0.25f, 0));
         h.step(2);
         // Unlike disabling, the change of kind must not break the pair. An exit with a new enter
         // in steps 3 to 6 would show in the log.
         h.world.set_kinematic(s, true);
         h.step(2);
         h.world.set_kinematic(s, false);
         h.step(2);
       },
       "1 T+S"},
      {"capsule height counts end to end",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));  // top at y = 11
         // The height of 1.8 m includes the round ends, so the lowest point is 11.95 - 0.9 =
         // 11.05, just above the trigger. If the ends came on top, it would be 10.75 and the enter
         // would come in step 1. At 11.8 the lowest point is 10.9, hence the enter in step 3.
         BodyId c = h.world.add_dynamic({capsule_shape(0.3f, 1.8f)}, at(0, 11.95f, 0), 70, 'C');
         h.world.set_kinematic(c, true);
         h.step(2);
         h.world.set_pose(c, at(0, 11.8f, 0));
         h.step(1);
       },
       "3 T+C"},
      {"body removed while inside",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId k = h.kinematic('K', at(0, 10, 0));
         h.step(2);
         // The exit arrives in the next step and must still carry K's user value, although the
         // body is gone by then.
         h.world.remove(k);
         h.step(2);
       },
       "1 T+K 3 T-K"},
      {"one body inside two triggers",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         // T ends at x = 1 and U begins at 1.2, so the triggers are apart; K spans 0.85 to 1.35
         // and reaches 0.15 m into each.
         h.trigger('U', at(1.7f, 10, 0), {0.5f, 0.5f, 0.5f});
         h.kinematic('K', at(1.1f, 10, 0));
         h.step(2);
       },
       "1 T+K 1 U+K"},
      {"carried trigger moved into a level trigger",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId c = h.carried('U', 'C', at(10, 10, 0));
         h.step(1);
         // Puts U at x = 1.5, where it spans 0.5 to 2.5 and overlaps T, while the carrier itself
         // stays outside T at -3.5.
         h.world.set_pose(c, at(-3.5f, 10, 0));
         h.step(2);
         h.world.set_pose(c, at(5, 10, 0));
         h.step(1);
       },
       "2 T+U 4 T-U"},
      {"of two triggers the lower id reports, whichever moved",
       [](TriggerHarness& h) {
         // Added first, U has the lower id and must be the reporting side even though T is the one
         // that moves. With the carrier at 4, T stands at x = 9 and its far side reaches 10, past
         // U's near side at 9.
         h.trigger('U', at(10, 10, 0));
         BodyId c = h.carried('T', 'C', at(0, 10, 0));
         h.step(1);
         h.world.set_pose(c, at(4, 10, 0));
         h.step(1);
       },
       "2 U+T"},
      {"trigger removed while another trigger touches it",
       [](TriggerHarness& h) {
         BodyId t = h.trigger('T', at(0, 10, 0));
         h.carried('U', 'C', at(1.5f, 10, 0));
         h.step(1);
         h.world.remove(t);
         h.step(1);
       },
       "1 T+U 2 T-U"},
      {"level triggers see neither static bodies nor each other",
       [](TriggerHarness& h) {
         h.ground();
         h.trigger('T', at(0, 0.9f, 0));  // dips into the ground
         h.trigger('U', at(1.5f, 0.9f, 0));
         h.fixed('W', at(0, 1, 0));
         h.step(3);
       },
       ""},
      {"a trigger left behind by its removed carrier becomes a level trigger",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId c = h.carried('U', 'C', at(1.5f, 10, 0));
         h.step(1);
         // U stays where it was and still overlaps T, but two level triggers do not pair, so the
         // contact ends in step 2 without anything having moved.
         h.world.remove(c);
         h.step(1);
       },
       "1 T+U 2 T-U"},
      {"trigger disabled while a body is inside",
       [](TriggerHarness& h) {
         BodyId t = h.trigger('T', at(0, 10, 0));
         h.kinematic('K', at(0, 10, 0));
         h.step(1);
         // Disabling the trigger itself ends its pairs as well: exit in step 2, silence in step 3,
         // and a new enter in step 4 for a body that never moved.
         h.world.set_enabled(t, false);
         h.step(2);
         h.world.set_enabled(t, true);
         h.step(1);
       },
       "1 T+K 2 T-K 4 T+K"},
      {"static bodies far away or touching each other",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         h.ground();
         h.fixed('W', at(50, 0.5f, 0));
         // W ends at x = 50.5 and X begins at 50, so the two overlap by half a metre, beyond the
         // ground's edge at 20.
         h.fixed('X', at(50.5f, 0.5f, 0));
         h.step(5);
       },
       ""},
      {"bounds overlap at a corner without the shapes touching",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         // The trigger's nearest corner is {1, 11, 1}, 0.45 m off on each axis, so the distance is
         // 0.78 m against a radius of 0.5, although the bounding boxes overlap by 0.05 m. At x =
         // 1.3 the sphere is 0.3 m from the side face and does touch.
         BodyId s = h.world.add_dynamic({sphere_shape(0.5f)}, at(1.45f, 11.45f, 1.45f), 1, 'S');
         h.world.set_kinematic(s, true);
         h.step(2);
         h.world.set_pose(s, at(1.3f, 10, 0));
         h.step(1);
       },
       "3 T+S"},
      {"level trigger moved onto a static body",
       [](TriggerHarness& h) {
         h.fixed('W', at(0, 0.5f, 0));
         BodyId t = h.trigger('T', at(20, 10, 0));
         h.step(1);
         h.world.set_pose(t, at(0, 1, 0));
         h.step(1);
       },
       ""},
      {"carried trigger moved onto a static body",
       [](TriggerHarness& h) {
         h.fixed('W', at(0, 0.5f, 0));
         BodyId c = h.carried('T', 'C', at(20, 10, 0));
         h.step(1);
         h.world.set_pose(c, at(-5, 1, 0));
         h.step(1);
       },
       ""},
      {"carried trigger on a falling body meets a level trigger, not the ground",
       [](TriggerHarness& h) {
         h.ground();
         h.trigger('T', at(0, 0.9f, 0));
         BodyId s = h.sphere('S', at(0, 3, 4));
         BodyId u = h.trigger('U', at(0, 0, 0), {0.4f, 0.4f, 0.4f});
         // The offset puts U at z = 0.8, over T, while the sphere falls at z = 4 outside it. U's
         // underside starts at 2.6 and T's top is at 1.9; falling those 0.7 m takes about 23
         // steps, and the enter is logged in step 24.
         h.world.attach_trigger(u, s, at(0, 0, -3.2f));
         h.step(90);  // it comes to rest inside T with the ground below
       },
       "24 T+U"},
      {"static body moved into a level trigger",
       [](TriggerHarness& h) {
         h.trigger('T', at(0, 10, 0));
         BodyId w = h.fixed('W', at(20, 0.5f, 0));
         h.step(1);
         h.world.set_pose(w, at(0, 10, 0));
         h.step(1);
       },
       ""},
      {"carried triggers ignore their carrier and each other",
       [](TriggerHarness& h) {
         // Spans z 0.7 to 2.7. Once the carrier is at z = 0 its own body reaches 0.5 and misses T,
         // while U reaches 1.0 and V 0.9. U and V also overlap each other and the carrier, which
         // must stay out of the log.
         h.trigger('T', at(0, 10, 1.7f));
         BodyId c = h.kinematic('C', at(10, 10, 0), 0.5f);
         BodyId u = h.trigger('U', at(0, 0, 0), {0.5f, 0.5f, 0.5f});
         BodyId v = h.trigger('V', at(0, 0, 0), {0.5f, 0.5f, 0.5f});
         h.world.attach_trigger(u, c, at(0, 0, 0.5f));
         h.world.attach_trigger(v, c, at(0, 0, 0.4f));
         h.step(1);
         h.world.set_pose(c, at(0, 10, 0));
         h.step(2);
       },
       "2 T+U 2 T+V"},
      {"a trigger riding inside a body stops seeing it and what it carries, and sees them again once off",
       [](TriggerHarness& h) {
         BodyId t = h.trigger('T', at(0, 10, 0), {0.5f, 0.5f, 0.5f});
         BodyId k = h.kinematic('K', at(0, 10, 0), 1.0f);
         h.kinematic('J', at(0.6f, 10, 0), 0.2f);  // beside K, never ridden with
         BodyId c = h.trigger('C', at(0, 10, 0.3f), {0.3f, 0.3f, 0.3f});
         // C rides on K, so when T later rides with K, C drops out of T's reports along with K.
         // The log lists K, J, C in the order they were added.
         h.world.attach_trigger(c, k, at(0, 0, 0.3f));
         h.step(2);
         h.world.ride_with(t, k);  // K and its C no longer reported; J, beside it, still is
         h.step(3);
         h.world.ride_with(t, kNoBody);
         h.step(2);
       },
       "1 T+K 1 T+J 1 T+C 3 T-K 3 T-C 6 T+K 6 T+C"},
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world and step counter for each case, so logs count from 1 and letters can be used
    // again.
    TriggerHarness h;
    c.run(h);
    EXPECT_EQ(h.log, c.expected);
  }
}

TEST(BulletWorldTriggers, FallingSphereEntersStaysAndLeaves) {
  TriggerHarness h;
  h.trigger('T', at(0, 5, 0));  // spans y 4..6, in the air
  BodyId s = h.sphere('S', at(0, 10, 0));
  std::vector<float> ys;
  // Two seconds of fall. ys[i] is the height after step i + 1, which is why the step numbers read
  // from the log are reduced by one below.
  while (h.steps < 120) {
    h.step();
    ys.push_back(h.world.get_pose(s).pos.y);
  }
  // Enter near where the sphere's bottom crosses the top, exit where its top crosses the bottom.
  ASSERT_EQ(h.log.size() > 0, true);
  int enter_step = 0, exit_step = 0;
  ASSERT_EQ(std::sscanf(h.log.c_str(), "%d T+S %d T-S", &enter_step, &exit_step), 2) << h.log;
  // The sphere leaves after falling 6.25 m, at about 11 m/s, so 12 m/s over one step, 0.2 m,
  // bounds its travel. The checks allow twice that around centre heights of 6.25 at the enter and
  // 3.75 at the exit.
  float travel = 12.0f * static_cast<float>(kDt);  // more than one step's fall at these speeds
  EXPECT_NEAR(ys[size_t(enter_step - 1)] - 0.25f, 6.0f, 2 * travel);
  EXPECT_NEAR(ys[size_t(exit_step - 1)] + 0.25f, 4.0f, 2 * travel);
}

TEST(BulletWorldTriggers, SleepingBodyOnGroundKeepsStaying) {
  TriggerHarness h;
  h.ground();
  h.trigger('T', at(0, 0.9f, 0));  // dips 0.1 m into the ground
  h.sphere('S', at(0, 3, 0));
  h.step(300);  // long enough for the sphere to fall asleep
  // The ground itself is never reported: a level trigger does not pair with static bodies.
  EXPECT_EQ(h.log.find("T+G"), std::string::npos) << h.log;
  EXPECT_NE(h.log.find("T+S"), std::string::npos) << h.log;
  // The letters used contain no '-', so its absence means there was no exit. Missing stays while
  // the sphere sleeps would already have failed inside the harness.
  EXPECT_EQ(h.log.find('-'), std::string::npos) << h.log;
  EXPECT_EQ(h.inside.size(), 1u);
}

TEST(BulletWorldBodies, CarriedTriggerFollowsFallingBody) {
  BulletWorld world;
  BodyId body = world.add_dynamic({box_shape({0.5f, 0.5f, 0.5f})}, yawed(0, 20, 0, 0.5f), 10, 1);
  BodyId trig = world.add_trigger({sphere_shape(0.3f)}, at(0, 0, 0), 2);
  // The body is turned by 0.5 rad so that an offset applied without its rotation would be caught:
  // {0, 1, 2} becomes about {0.96, 1, 1.76} in the world.
  world.attach_trigger(trig, body, at(0, 1, 2));
  std::vector<TriggerEvent> events;
  for (int i = 0; i < 30; ++i) world.step(kDt, events);
  Pose b = world.get_pose(body), t = world.get_pose(trig);
  Vec3f offset = rotate(b.rot, {0, 1, 2});
  EXPECT_LT(b.pos.y, 19.0f);
  EXPECT_NEAR(t.pos.x, b.pos.x + offset.x, 1e-4);
  EXPECT_NEAR(t.pos.y, b.pos.y + offset.y, 1e-4);
  EXPECT_NEAR(t.pos.z, b.pos.z + offset.z, 1e-4);
  // The carrier is the only other body in this world, and a carried trigger does not report it.
  EXPECT_TRUE(events.empty());
}

TEST(BulletWorldBodies, KinematicHoldsAndDynamicFallsAgain) {
  BulletWorld world;
  BodyId s = world.add_dynamic({sphere_shape(0.5f)}, at(0, 10, 0), 1, 1);
  std::vector<TriggerEvent> events;
  world.set_kinematic(s, true);
  for (int i = 0; i < 30; ++i) world.step(kDt, events);
  EXPECT_EQ(world.get_pose(s).pos.y, 10.0f);
  world.set_kinematic(s, false);
  for (int i = 0; i < 30; ++i) world.step(kDt, events);
  // Half a second of free fall from rest is 1.23 m. Falling in steps gives a few centimetres more,
  // about 1.27 m, which the tolerance covers.
  EXPECT_NEAR(world.get_pose(s).pos.y, 10.0f - 0.5f * 9.81f * 0.25f, 0.1f);
}

TEST(BulletWorldBodies, DisabledBodyKeepsItsStateAndResumes) {
  BulletWorld world;
  BodyId s = world.add_dynamic({sphere_shape(0.5f)}, at(0, 10, 0), 1, 1);
  world.set_velocity(s, {3, 0, 0});
  std::vector<TriggerEvent> events;
  for (int i = 0; i < 10; ++i) world.step(kDt, events);
  Pose before = world.get_pose(s);
  Vec3f v = world.get_velocity(s);
  world.set_enabled(s, false);
  for (int i = 0; i < 10; ++i) world.step(kDt, events);
  EXPECT_EQ(world.get_pose(s).pos.y, before.pos.y);
  world.set_enabled(s, true);
  // The speed of the fall is kept exactly while disabled, so the body neither restarts from rest
  // nor gathers speed for the time it was out.
  EXPECT_EQ(world.get_velocity(s).y, v.y);
  world.step(kDt, events);
  // One step at 3 m/s is 0.05 m; had the ten disabled steps counted, it would be 0.55 m.
  EXPECT_NEAR(world.get_pose(s).pos.x, before.pos.x + 3 * kDt, 1e-4);
  EXPECT_LT(world.get_pose(s).pos.y, before.pos.y);
}

// More resting contacts than the world's contact pools hold: the rest come from the heap.
TEST(BulletWorldBodies, CrowdBeyondTheContactPoolsStillRests) {
  BulletWorld world;
  world.add_static({box_shape({40, 0.5f, 40})}, at(0, -0.5f, 0), 1);
  std::vector<BodyId> crates;
  // Two layers of 30 by 10 crates. The 0.6 m crates stand 0.62 m apart, so neighbours start
  // without touching, and the upper layer starts 0.01 m above the lower. Crate 330, for example,
  // is at x = -9, y = 0.91, z = 0.62.
  for (int i = 0; i < 600; ++i)
    crates.push_back(world.add_dynamic({box_shape({0.3f, 0.3f, 0.3f})},
                                       at(float(i % 30) * 0.62f - 9, 0.3f + float(i / 300) * 0.61f, float(i / 30 % 10) * 0.62f), 5, 2));
  std::vector<TriggerEvent> events;
  for (int i = 0; i < 60; ++i) world.step(kDt, events);
  for (BodyId c : crates) {
    Pose p = world.get_pose(c);
    // Resting centres lie near 0.3 and 0.9, so the limits leave 0.1 m for sinking and 0.4 m for
    // being pushed up.
    ASSERT_GT(p.pos.y, 0.2f) << "crate " << c << " sank";
    ASSERT_LT(p.pos.y, 1.3f) << "crate " << c << " was thrown";
  }
}

TEST(BulletWorldBodies, FrozenRotationIgnoresSpinAndContacts) {
  BulletWorld world;
  world.add_static({box_shape({10, 0.5f, 10})}, at(0, -0.5f, 0), 1);
  // A box dropped on its edge would tip over unless its rotation is frozen.
  Pose tilted{{0, 2, 0}, {0, 0, std::sin(0.3f), std::cos(0.3f)}};
  BodyId b = world.add_dynamic({box_shape({0.5f, 0.5f, 0.5f})}, tilted, 1, 2);
  world.freeze_rotation(b, true);
  // Set after the freeze: a spin of 5 rad/s over two seconds would turn the box far from its tilt
  // if it were let through.
  world.set_angular_velocity(b, {0, 5, 0});
  std::vector<TriggerEvent> events;
  for (int i = 0; i < 120; ++i) world.step(kDt, events);
  Quatf q = world.get_pose(b).rot;
  EXPECT_NEAR(q.z, tilted.rot.z, 1e-5);
  EXPECT_NEAR(q.w, tilted.rot.w, 1e-5);
  EXPECT_LT(world.get_pose(b).pos.y, 1.0f);  // it still fell
}

TEST(BulletWorldQueries, RaycastSkipsTriggersAndIgnoredBody) {
  BulletWorld world;
  BodyId ground = world.add_static({box_shape({10, 0.5f, 10})}, at(0, -0.5f, 0), 7);
  // Spans y 2 to 4, right in the ray's way, so a ray that met triggers would stop at 4 and not at
  // the ground.
  world.add_trigger({box_shape({1, 1, 1})}, at(0, 3, 0), 8);
  BodyId crate = world.add_static({box_shape({0.5f, 0.5f, 0.5f})}, at(30, 0.5f, 0), 9);

  RayHit hit = world.raycast({0, 10, 0}, {0, -10, 0});
  ASSERT_TRUE(hit.hit);
  EXPECT_EQ(hit.body, ground);
  EXPECT_EQ(hit.user, 7u);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4);
  // The ray is 20 m long and meets the ground after 10 m.
  EXPECT_NEAR(hit.fraction, 0.5f, 1e-4);
  // With the ground ignored there is nothing left on this line, as the crate still stands at x =
  // 30.
  EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -10, 0}, ground).hit);

  // A static body moved by set_pose is found at its new place without any step in between.
  world.set_pose(crate, at(0, 2, 0));
  hit = world.raycast({0, 10, 0}, {0, -10, 0});
  EXPECT_EQ(hit.body, crate);
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-4);
}

// A moving body placed by set_pose is met at its new place by a ray cast before the next step
// (its bounds are refreshed lazily, for the rays or by the step), and no longer at its old one.
TEST(BulletWorldQueries, AMovedBodyIsMetAtItsNewPlaceBeforeAndAfterTheNextStep) {
  for (bool kinematic : {false, true}) {
    SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
    BulletWorld world;
    world.add_static({box_shape({40, 0.5f, 40})}, at(0, -0.5f, 0), 1);
    BodyId car = world.add_dynamic({box_shape({1, 0.5f, 2})}, at(30, 0.5f, 0), 1500, 2);
    world.set_kinematic(car, kinematic);
    std::vector<TriggerEvent> events;
    world.step(kDt, events);
    ASSERT_EQ(world.raycast({30, 10, 0}, {30, -10, 0}).body, car);
    for (int move = 0; move < 2; ++move) {
      // The car goes from 30 to 0 and then to -12; `from` is the place it has just left, where the
      // ray must now pass it by and meet the ground.
      const float x = move == 0 ? 0.0f : -12.0f, from = move == 0 ? 30.0f : 0.0f;
      world.set_pose(car, at(x, 2, 0));
      RayHit hit = world.raycast({x, 10, 0}, {x, -10, 0});
      EXPECT_EQ(hit.body, car) << "move " << move;
      EXPECT_NEAR(hit.point.y, 2.5f, 1e-4);
      EXPECT_NE(world.raycast({from, 10, 0}, {from, -10, 0}).body, car) << "move " << move;
      world.step(kDt, events);
      // A dynamic car has started to fall by now, so the ray is aimed at its present x and only
      // the body is compared, not the height.
      EXPECT_EQ(world.raycast({world.get_pose(car).pos.x, 10, 0}, {world.get_pose(car).pos.x, -10, 0}).body, car);
    }
  }
}

// Boxes are met exactly whatever their size or turn; the nearest of several shapes wins; a ray
// that starts inside a box, and shapes other than boxes, are still answered.
TEST(BulletWorldQueries, RaycastMeetsTurnedBoxesExactlyAndTheNearestShapeWins) {
  struct Case {
    const char* name;
    Vec3f from, to;
    bool hit;
    char body;  // 'R' road, 'W' turned wall, 'S' sphere, 'C' compound, 'B' box the ray starts in
    Vec3f point, normal;
  };
  BulletWorld world;
  const float c = std::cos(0.3926991f), s = std::sin(0.3926991f);  // 45 degrees about y, halved
  world.add_static({box_shape({500, 0.5f, 500})}, at(0, -0.5f, 0), 'R');
  world.add_static({box_shape({0.1f, 2, 3})}, {{10, 2, 0}, {0, s, 0, c}}, 'W');
  world.add_static({sphere_shape(1)}, at(-10, 1, 0), 'S');
  world.add_static({box_shape({0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}), sphere_shape(0.5f, {0, 2, 0})}, at(0, 0, 20), 'C');
  world.add_static({box_shape({1, 1, 1})}, at(0, 1, -20), 'B');
  // The cosine of 45 degrees. The wall's half thickness of 0.1 m, met at that angle, brings its
  // face 0.1 / r2 = 0.141 m before its centre, at x = 9.859.
  const float r2 = std::sqrt(0.5f);
  const Case cases[] = {
      {"far across a large road", {431.7f, 50, -377.3f}, {431.7f, -50, -377.3f}, true, 'R', {431.7f, 0, -377.3f}, {0, 1, 0}},
      {"a wall turned 45 degrees", {0, 1, 0}, {20, 1, 0}, true, 'W', {10 - 0.1f / r2, 1, 0}, {-r2, 0, r2}},
      {"the wall in front of the road beyond", {0, 1, -0.5f}, {40, -1, -0.5f}, true, 'W', {}, {-r2, 0, r2}},
      {"a sphere", {-10, 10, 0}, {-10, -10, 0}, true, 'S', {-10, 2, 0}, {0, 1, 0}},
      {"the top of a compound", {0, 10, 20}, {0, -10, 20}, true, 'C', {0, 2.5f, 20}, {0, 1, 0}},
      {"the side of a compound's box", {-5, 0.5f, 20}, {5, 0.5f, 20}, true, 'C', {-0.5f, 0.5f, 20}, {-1, 0, 0}},
      {"the sky", {0, 5, 0}, {0, 50, 0}, false, 0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const RayHit h = world.raycast(k.from, k.to);
    ASSERT_EQ(h.hit, k.hit);
    if (!h.hit) continue;
    EXPECT_EQ(h.user, static_cast<uint64_t>(k.body));
    // A point of all zeros in the table means that it is not compared. The wall in front of the
    // road uses this: the ray would reach the road at x = 20, but the wall stands near 9.4, and
    // the body and normal tell them apart.
    if (k.point.x != 0 || k.point.y != 0 || k.point.z != 0) {
      EXPECT_NEAR(h.point.x, k.point.x, 2e-3f);
      EXPECT_NEAR(h.point.y, k.point.y, 2e-3f);
      EXPECT_NEAR(h.point.z, k.point.z, 2e-3f);
    }
    EXPECT_NEAR(h.normal.x, k.normal.x, 1e-3f);
    EXPECT_NEAR(h.normal.y, k.normal.y, 1e-3f);
    EXPECT_NEAR(h.normal.z, k.normal.z, 1e-3f);
    auto span = [](Vec3f a, Vec3f b) { return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z); };
    // The fraction is the share of the whole ray up to the hit: 50 m of 100 m in the first case
    // gives 0.5.
    EXPECT_NEAR(h.fraction, span(k.from, h.point) / span(k.from, k.to), 1e-4f);
  }
  // From inside a box the ray is not lost: Bullet's own test answers it.
  EXPECT_TRUE(world.raycast({0, 1, -20}, {0, -5, -20}).hit);
}

// ---- The bus ----

class BusVehicleTest : public ::testing::Test {
 protected:
  BulletWorld world;
  BusDefinition tuning;
  std::vector<TriggerEvent> events;

  BusVehicleTest() { world.add_static({box_shape({500, 0.5f, 500})}, at(0, -0.5f, 0), 1); }

  // `start` gives the place on the road; the ride height is added here, plus 5 cm from which the
  // bus drops. It is returned after one second without input.
  std::unique_ptr<BusVehicle> make_bus(Pose start = {}) {
    start.pos.y += tuning.ride_height() + 0.05f;
    auto bus = std::make_unique<BusVehicle>(world, tuning, start, 99);
    drive(*bus, {}, 1.0);  // settle on its springs
    return bus;
  }

  // The input fields are throttle, brake, steering and handbrake, in that order. The input stays
  // set on the bus afterwards. Rounding the step count matters because a quotient just under a
  // whole number would otherwise lose a step.
  void drive(BusVehicle& bus, DriveInput in, double seconds) {
    bus.set_input(in);
    for (int i = 0, n = int(std::lround(seconds / kDt)); i < n; ++i) {
      bus.update(kDt);
      world.step(kDt, events);
    }
  }
};

TEST_F(BusVehicleTest, RestsOnItsWheelsAtRideHeight) {
  auto bus = make_bus();
  drive(*bus, {}, 1.0);
  EXPECT_NEAR(bus->chassis_pose().pos.y, tuning.ride_height(), 0.03f);
  EXPECT_NEAR(bus->forward_speed(), 0.0f, 0.02f);
  ASSERT_EQ(bus->wheel_count(), 4);
  // Wheels: front left, front right, rear left, rear right, standing on the ground.
  const float xs[4] = {-1, 1, -1, 1}, zs[4] = {1, 1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    Pose w = bus->wheel_pose(i);
    EXPECT_GT(w.pos.x * xs[i], 0.5f) << i;
    EXPECT_GT(w.pos.z * zs[i], 2.0f) << i;
    EXPECT_NEAR(w.pos.y, tuning.wheel_radius, 0.02f) << i;
  }
}

TEST_F(BusVehicleTest, FullThrottleDrivesForwardAlongZ) {
  auto bus = make_bus();
  Pose start = bus->chassis_pose();
  Quatf wheel_before = bus->wheel_pose(2).rot;
  drive(*bus, {1, 0, 0, false}, 3.0);
  Pose end = bus->chassis_pose();
  EXPECT_GT(end.pos.z - start.pos.z, 3.0f);
  EXPECT_NEAR(end.pos.x, start.pos.x, 0.1f);
  EXPECT_GT(bus->forward_speed(), 2.5f);
  EXPECT_NEAR(bus->speed_kmh(), bus->forward_speed() * 3.6f, 1e-3);
  // The wheels roll: the rear left wheel's orientation changed.
  Quatf wheel_after = bus->wheel_pose(2).rot;
  // Rolling turns the wheel about its x axle, which for a bus heading along +z shows in the x and
  // w parts of the quaternion.
  EXPECT_GT(std::fabs(wheel_after.x - wheel_before.x) + std::fabs(wheel_after.w - wheel_before.w), 0.01f);
}

TEST_F(BusVehicleTest, SteeringTurnsTowardThatSide) {
  for (float steer : {1.0f, -1.0f}) {
    SCOPED_TRACE(steer);
    auto bus = make_bus(at(steer * 100, 0, 0));
    drive(*bus, {0.6f, 0, steer, false}, 4.0);
    Pose end = bus->chassis_pose();
    Vec3f fwd = rotate(end.rot, {0, 0, 1});
    // Steering of +1 bends the path toward +x. Multiplying by `steer` folds both directions into
    // the same bounds.
    EXPECT_GT((end.pos.x - steer * 100) * steer, 1.0f);
    EXPECT_GT(fwd.x * steer, 0.2f);
    EXPECT_GT(bus->steer_angle() * steer, 0.1f);
    // The front left wheel points the way the bus turns: its axle swings back on that side.
    // (The axle, not the wheel's forward axis, since that one spins with the wheel.)
    Vec3f axle = rotate(bus->wheel_pose(0).rot, {1, 0, 0});
    float axle_along_bus = axle.x * fwd.x + axle.y * fwd.y + axle.z * fwd.z;
    // With a wheel turned by an angle a toward the steered side, its axle has a part of -sin(a)
    // along the bus, so the bound asks for about 3 degrees. The rear axle must stay square to the
    // bus.
    EXPECT_LT(axle_along_bus * steer, -0.05f);
    Vec3f rear_axle = rotate(bus->wheel_pose(2).rot, {1, 0, 0});
    EXPECT_NEAR(rear_axle.x * fwd.x + rear_axle.y * fwd.y + rear_axle.z * fwd.z, 0.0f, 1e-3);
  }
}

TEST_F(BusVehicleTest, BrakeStopsThenReversesWithinLimits) {
  auto bus = make_bus();
  drive(*bus, {1, 0, 0, false}, 6.0);
  ASSERT_GT(bus->forward_speed(), 6.0f);
  int steps_to_stop = 0;
  bus->set_input({0, 1, 0, false});
  // Below this speed the held brake starts to act as reverse, so braking is measured down to it.
  // The cap of 600 steps ends the loop if the bus does not slow down.
  while (bus->forward_speed() > tuning.reverse_switch_kmh / 3.6f && steps_to_stop < 600) {
    bus->update(kDt);
    world.step(kDt, events);
    ++steps_to_stop;
  }
  EXPECT_LT(steps_to_stop * kDt, 3.0);
  drive(*bus, {}, 3.0);
  EXPECT_NEAR(bus->forward_speed(), 0.0f, 0.05f);  // rolling resistance brings it to rest

  float z = bus->chassis_pose().pos.z;
  drive(*bus, {0, 1, 0, false}, 10.0);
  EXPECT_LT(bus->chassis_pose().pos.z, z - 5);
  // Backward speeds are negative: the bus must come within 1 m/s of its reverse limit and may pass
  // it by 0.2 m/s at most.
  EXPECT_LT(bus->forward_speed(), -tuning.reverse_speed_kmh / 3.6f + 1.0f);
  EXPECT_GT(bus->forward_speed(), -tuning.reverse_speed_kmh / 3.6f - 0.2f);
}

TEST_F(BusVehicleTest, TopSpeedCapsForwardDriving) {
  auto bus = make_bus();
  drive(*bus, {1, 0, 0, false}, 25.0);
  EXPECT_GT(bus->forward_speed(), tuning.top_speed_kmh / 3.6f - 1.0f);
  EXPECT_LT(bus->forward_speed(), tuning.top_speed_kmh / 3.6f + 0.2f);
}

TEST_F(BusVehicleTest, HandbrakeHoldsTheBusAgainstThrottle) {
  auto bus = make_bus();
  float z = bus->chassis_pose().pos.z;
  drive(*bus, {1, 0, 0, true}, 2.0);
  EXPECT_NEAR(bus->chassis_pose().pos.z, z, 0.1f);
}

TEST_F(BusVehicleTest, KinematicBusIgnoresThrottleAndTeleportStopsIt) {
  auto bus = make_bus();
  Pose start = bus->chassis_pose();
  bus->set_kinematic(true);
  drive(*bus, {1, 0, 0.5f, false}, 2.0);
  Pose held = bus->chassis_pose();
  // Compared bit by bit, so even a tiny drift under throttle and steering fails.
  EXPECT_EQ(std::memcmp(&held, &start, sizeof(Pose)), 0);

  bus->set_kinematic(false);
  drive(*bus, {1, 0, 0, false}, 3.0);
  EXPECT_GT(bus->chassis_pose().pos.z - start.pos.z, 3.0f);

  // Teleport while moving: the bus stands, facing +x, and then drives along +x.
  bus->teleport(yawed(50, tuning.ride_height(), 50, 3.14159265f / 2));
  // Read before any step runs, so the teleport itself must have cleared the speed.
  EXPECT_EQ(bus->forward_speed(), 0.0f);
  drive(*bus, {1, 0, 0, false}, 3.0);
  Pose end = bus->chassis_pose();
  EXPECT_GT(end.pos.x - 50, 3.0f);
  EXPECT_NEAR(end.pos.z, 50, 0.2f);
}

TEST_F(BusVehicleTest, SameInputsGiveIdenticalRuns) {
  auto run = [this]() {
    BulletWorld w;
    w.add_static({box_shape({500, 0.5f, 500})}, at(0, -0.5f, 0), 1);
    // Lies across the route from z = 10 to 14, so that trigger events are part of what the two
    // runs must agree on.
    w.add_trigger({box_shape({2, 2, 2})}, at(0, 1, 12), 2);
    BusVehicle bus(w, tuning, at(0, tuning.ride_height(), 0), 3);
    std::vector<TriggerEvent> ev;
    size_t event_count = 0;
    const DriveInput script[] = {{1, 0, 0, false}, {1, 0, 0.7f, false}, {0, 1, -0.4f, false}, {0.5f, 0, -1, false}};
    for (const DriveInput& in : script) {
      bus.set_input(in);
      for (int i = 0; i < 90; ++i) {
        bus.update(kDt);
        w.step(kDt, ev);
        // Stays are counted too, so a bus that spent one step more in the trigger would give a
        // different total.
        event_count += ev.size();
      }
    }
    std::vector<Pose> poses{bus.chassis_pose()};
    for (int i = 0; i < bus.wheel_count(); ++i) poses.push_back(bus.wheel_pose(i));
    return std::make_pair(poses, event_count);
  };
  auto a = run(), b = run();
  ASSERT_EQ(a.first.size(), b.first.size());
  EXPECT_EQ(std::memcmp(a.first.data(), b.first.data(), a.first.size() * sizeof(Pose)), 0);
  EXPECT_EQ(a.second, b.second);
  EXPECT_GT(a.second, 0u);  // the route crossed the trigger
}

struct KerbCase {
  const char* name;
  Pose pose;
  Vec3f half;
};

TEST_F(BusVehicleTest, KerbsAtModerateSpeedDoNotTipItOver) {
  const KerbCase cases[] = {
      {"square across the road", at(0, 0.1f, 20), {5, 0.1f, 0.5f}},
      {"under the left wheels only", at(-2.5f, 0.1f, 20), {1.8f, 0.1f, 0.5f}},
      {"at an angle", yawed(0, 0.1f, 20, 0.6f), {5, 0.1f, 0.5f}},
      {"a raised strip under the right wheels", at(1.5f, 0.1f, 30), {0.8f, 0.1f, 10}},
  };
  for (const KerbCase& c : cases) {
    SCOPED_TRACE(c.name);
    BulletWorld w;
    w.add_static({box_shape({500, 0.5f, 500})}, at(0, -0.5f, 0), 1);
    w.add_static({box_shape(c.half)}, c.pose, 2);
    BusVehicle bus(w, tuning, at(0, tuning.ride_height(), 0), 3);
    std::vector<TriggerEvent> ev;
    float min_up = 1;
    for (int i = 0; i < 8 * 60; ++i) {
      // Throttle is given below 25 km/h, about 6.9 m/s, and released above it, which keeps the
      // speed near that value over the kerb.
      bus.set_input({bus.speed_kmh() < 25 ? 1.0f : 0.0f, 0, 0, false});
      bus.update(kDt);
      w.step(kDt, ev);
      // The height of the bus's own up axis, 1 when level. The lowest value of the run is kept so
      // that a lean it recovers from still counts; 0.95 is a lean of about 18 degrees.
      min_up = std::min(min_up, rotate(bus.chassis_pose().rot, {0, 1, 0}).y);
    }
    EXPECT_GT(min_up, 0.95f);
    EXPECT_GT(bus.chassis_pose().pos.z, 40.0f);  // it drove on over the kerb
  }
}

}  // namespace
}  // namespace busline
