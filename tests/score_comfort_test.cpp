// The driving score: each event of the comfort table costs what the table says, the score turns
// into stars, and the gauge turns a bus's motion into the events a passenger would feel, once each.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/physics.h"
#include "game/score/comfort_rules.h"
#include "game/score/passenger_comfort.h"
#include "game/score/star_displays.h"
#include "test_support.h"

namespace busline::testing {
namespace {

TEST(ComfortScore, EveryEventCostsWhatTheTableSays) {
  // The table itself: every event once, each with a unit, a notice and a real cost.
  std::set<int> events;
  for (const ComfortRule& r : kComfortRules) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(events.insert(static_cast<int>(r.event)).second);
    EXPECT_EQ(&comfort_rule(r.event), &r);
    EXPECT_GT(r.penalty, 0);
    EXPECT_NE(std::string(r.unit), "");
    EXPECT_NE(std::string(r.notice), "");
  }
  EXPECT_EQ(events.size(), static_cast<size_t>(kComfortEventCount));
  struct Case {
    ComfortEvent event;
    int32_t penalty;
    const char* notice;
    const char* line;
  } cases[] = {
      {ComfortEvent::harsh_brake, 8, "HARSH BRAKING", "Harsh braking 2 (-16)"},
      {ComfortEvent::hard_start, 4, "HARD START", "Hard starts 2 (-8)"},
      {ComfortEvent::hard_corner, 6, "HARD CORNER", "Hard cornering 2 (-12)"},
      {ComfortEvent::jolt, 3, "JOLT", "Jolts 2 (-6)"},
      {ComfortEvent::kerb, 5, "KERB", "Kerb strikes 2 (-10)"},
      {ComfortEvent::collision, 15, "COLLISION", "Collisions 2 (-30)"},
      {ComfortEvent::red_light, 15, "RED LIGHT", "Red lights 2 (-30)"},
      {ComfortEvent::speeding, 2, "SPEEDING", "Speeding 2 (-4)"},
      {ComfortEvent::stop_accuracy, 5, "MISSED THE MARKER", "Stops off the marker 2 (-10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(comfort_rule(c.event).penalty, c.penalty);
    EXPECT_EQ(std::string(comfort_rule(c.event).notice), c.notice);
    ComfortTally t;
    EXPECT_EQ(t.score(), 100);
    t.add(c.event);
    EXPECT_EQ(t.score(), 100 - c.penalty);
    t.add(c.event);
    EXPECT_EQ(t.score(), 100 - 2 * c.penalty);
    EXPECT_EQ(t.count(c.event), 2);
    EXPECT_EQ(t.breakdown(), c.line);
  }
  ComfortTally none;
  EXPECT_EQ(none.breakdown(), "No penalties");
}

TEST(ComfortScore, TheScoreGivesOneToThreeStarsAndNeverGoesBelowNothing) {
  struct Case {
    int collisions, jolts;
    int32_t score, stars;
  } cases[] = {
      {0, 0, 100, 3}, {1, 0, 85, 3}, {1, 1, 82, 2}, {2, 3, 61, 2}, {2, 4, 58, 1}, {7, 0, 0, 1}, {50, 50, 0, 1},
  };
  for (const Case& c : cases) {
    ComfortTally t;
    t.add(ComfortEvent::collision, c.collisions);
    t.add(ComfortEvent::jolt, c.jolts);
    EXPECT_EQ(t.score(), c.score) << c.collisions << " collisions, " << c.jolts << " jolts";
    EXPECT_EQ(t.stars(), c.stars) << c.collisions << " collisions, " << c.jolts << " jolts";
  }
  EXPECT_EQ(star_text(0), "\u2606\u2606\u2606");
  EXPECT_EQ(star_text(2), "\u2605\u2605\u2606");
  EXPECT_EQ(star_text(3), "\u2605\u2605\u2605");
}

/// Feeds the gauge `seconds` of a bus whose velocity `at(t)` gives; returns the tally.
template <class F>
ComfortTally drive(float seconds, F at, bool count_braking = true, ComfortGauge* out = nullptr, bool reversing = false) {
  ComfortGauge g;
  ComfortTally t;
  constexpr float dt = 1.0f / 60;
  for (int i = 0; i * dt < seconds; ++i) {
    // The bus points where it goes (its tail first when reversing).
    const Vec3 v = at(i * dt);
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    Vec3 forward = speed > 1e-3f ? Vec3{v.x / speed, 0, v.z / speed} : Vec3{0, 0, 1};
    if (reversing) forward = -forward;
    g.step(v, forward, {forward.z, 0, -forward.x}, dt, count_braking, t);
  }
  if (out) *out = g;
  return t;
}

TEST(ComfortGauge, TheBusMotionBecomesTheEventsPassengersFeelEachCountedOnce) {
  // Steady driving and the autopilot's gentle braking cost nothing.
  EXPECT_EQ(drive(10, [](float) { return Vec3{0, 0, 10}; }).score(), 100);
  EXPECT_EQ(drive(5, [](float t) { return Vec3{0, 0, std::max(0.0f, 10 - 1.6f * t)}; }).score(), 100);

  struct Case {
    const char* name;
    ComfortEvent event;
    int count;
    Vec3 (*velocity)(float t);
  } cases[] = {
      // 4.5 m/s² down from 12 m/s: one harsh brake, however long it lasts.
      {"harsh brake", ComfortEvent::harsh_brake, 1,
       [](float t) { return Vec3{0, 0, t < 1 ? 12.0f : std::max(0.0f, 12 - 4.5f * (t - 1))}; }},
      // Two hard slow-downs with gentle speeding up between them: two.
      {"two harsh brakes", ComfortEvent::harsh_brake, 2,
       [](float t) {
         const float u = std::fmod(t, 5.0f);
         return Vec3{0, 0, u < 1 ? 10.0f : u < 2 ? 10 - 4 * (u - 1) : u < 3 ? 6.0f : 6 + 2 * (u - 3)};
       }},
      {"hard start", ComfortEvent::hard_start, 1, [](float t) { return Vec3{0, 0, std::min(15.0f, 4 * t)}; }},
      // Round a bend of 20 m radius at 10 m/s: 5 m/s² sideways.
      {"hard corner", ComfortEvent::hard_corner, 1,
       [](float t) {
         const float a = t * 0.5f;
         return Vec3{10 * std::sin(a), 0, 10 * std::cos(a)};
       }},
      // From firm braking straight to firm speeding up (neither harsh on its own): a shove.
      {"jolt", ComfortEvent::jolt, 1, [](float t) { return Vec3{0, 0, t < 2 ? 12 - 3 * t : 6 + 2.9f * (t - 2)}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComfortTally t = drive(8, c.velocity);
    EXPECT_EQ(t.count(c.event), c.count);
    EXPECT_EQ(t.score(), 100 - c.count * comfort_rule(c.event).penalty) << t.breakdown();
  }
  // Where the driving score counts harsh braking, the gauge leaves it to that.
  EXPECT_EQ(drive(8, cases[0].velocity, false).count(ComfortEvent::harsh_brake), 0);
  // Reversing: speeding up backwards is a start, not braking.
  ComfortGauge g;
  const ComfortTally back = drive(5, [](float t) { return Vec3{0, 0, -std::min(8.0f, 4 * t)}; }, true, &g, true);
  EXPECT_EQ(back.count(ComfortEvent::hard_start), 1);
  EXPECT_EQ(back.count(ComfortEvent::harsh_brake), 0);
  EXPECT_NEAR(g.peak_acceleration, 4.0f, 0.05f);
}

TEST(ComfortOnTheBus, SpeedingAndAStopOffItsMarkerCostWhatTheTableSays) {
  TempDir dir;
  PrefsStore store(dir.path() / "prefs.txt");
  RecordingAdService ads;
  LoggingUrlOpener urls;
  Engine engine(EngineServices{&store, &ads, &urls, nullptr, {}, {}}, dir.path(), {"bus"});
  // A bus at the origin facing +z: its front door is at (1.25, 0, 3.3).
  ASSERT_TRUE(engine.load_text("bus", R"({"objects": [
    {"name": "Bus", "components": [{"type": "Rigidbody"}, {"type": "Vehicle"},
                                   {"type": "passenger_comfort", "speed_limit_kmh": 50}]},
    {"name": "Near", "tag": "stop", "position": [1.25, 0, 5.3]},
    {"name": "Far", "tag": "pickpoint1", "position": [1.25, 0, 13.3]}]})"));
  Scene& s = engine.scene();
  PassengerComfort& comfort = *s.find_component<PassengerComfort>();
  comfort.reset();
  comfort.speed_limit_kmh = 50;
  Vehicle& bus = *s.find_component<Vehicle>();
  // 54 km/h is within the 5 km/h allowed over the limit; 70 is not.
  bus.forward_kmh = 54;
  engine.run_for(3);
  EXPECT_EQ(comfort.speeding_seconds, 0);
  bus.forward_kmh = 70;
  engine.run_for(3);  // the first second of it counts once it is whole
  EXPECT_GE(comfort.speeding_seconds, 2);
  EXPECT_LE(comfort.speeding_seconds, 3);
  EXPECT_EQ(current_comfort().count(ComfortEvent::speeding), comfort.speeding_seconds);
  const int32_t after_speeding = 100 - comfort.speeding_seconds * comfort_rule(ComfortEvent::speeding).penalty;
  EXPECT_EQ(comfort.score, after_speeding);

  comfort.on_trigger_enter(*s.find("/Near"));  // 2 m from the door: a good stop
  EXPECT_EQ(comfort.stops_off_marker, 0);
  EXPECT_NEAR(comfort.worst_stop_m, 2.0f, 0.01f);
  comfort.on_trigger_enter(*s.find("/Far"));  // 10 m: off the marker
  EXPECT_EQ(comfort.stops_off_marker, 1);
  EXPECT_EQ(comfort.score, after_speeding - comfort_rule(ComfortEvent::stop_accuracy).penalty);
}

}  // namespace
}  // namespace busline::testing
