// Passenger walkers: path choice per bus, walking to entry 0 and on to entry 1
// inside the bus, the strict arrival radius, and walkers with too little scene.
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/engine.h"
#include "game/passengers/passenger_ai.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

/// Eight bus slots so every bus number 0..7 is a valid choice; all name the one bus.
constexpr const char* kLevel = R"(
  {"name": "Level", "components": [{"type": "gameplay",
    "BUSES_GAMEPLAY": ["/Bus", "/Bus", "/Bus", "/Bus", "/Bus", "/Bus", "/Bus", "/Bus"]}]},
  {"name": "Bus", "position": [0, 0, 3]},)";

std::string walker_scene(const std::string& walker_fields, const std::string& walker_position = "[0, 0, -4]",
                         bool with_level = true) {
  return std::string(R"({"objects": [)") + (with_level ? kLevel : "") + R"(
  {"name": "W", "children": [
    {"name": "In0", "position": [0, 0, 0]}, {"name": "In1", "position": [0, 0, 2]},
    {"name": "In2", "position": [0, 0, 10]}, {"name": "Side", "position": [3, 0, -1]}]},
  {"name": "Walker", "position": )" + walker_position + R"(, "components": [
    {"type": "Animator", "motion": "walk", "parameter": "walk"},
    {"type": "PassengerAI", )" + walker_fields + R"(}]}
]})";
}

class WalkerTest : public testing::GameFixture {
 protected:
  GameObject* walker_object() const {
    GameObject* w = find("/Walker");
    return w ? w : find("/Bus/Walker");
  }
  PassengerAI* walker() const { return walker_object()->get_component<PassengerAI>(); }
  bool walk_param() const { return walker_object()->get_component<Animator>()->get_bool("walk"); }
  float distance_to(const std::string& path) const {
    return distance(walker_object()->position(), find(path)->position());
  }
};

TEST_F(WalkerTest, BoardsAlongEntryZeroAndStopsAtEntryOne) {
  // 4 m to entry 0, then 2 m on to entry 1, at 2 m/s: arrival just after 3 s.
  load_json("walk", walker_scene(R"("Speed": 2, "WPradius": 0.1, "waypoints": ["/W/In0", "/W/In1", "/W/In2"])"));
  frames(30);
  EXPECT_FLOAT_EQ(distance_to("/W/In0"), 4.0f) << "idle until told to walk";
  EXPECT_FALSE(walk_param());

  walker()->start_walking();
  wait(1.0);
  EXPECT_TRUE(walk_param());
  EXPECT_NEAR(distance_to("/W/In0"), 2.0f, 0.05f);
  EXPECT_EQ(walker()->target_index, 0);
  EXPECT_EQ(walker_object()->parent(), nullptr);

  wait(1.0);  // entry 0 reached: on board
  EXPECT_EQ(walker()->target_index, 1);
  EXPECT_EQ(walker_object()->parent(), find("/Bus"));
  wait(0.85);
  EXPECT_GT(distance_to("/W/In1"), 0.05f);
  wait(0.3);
  EXPECT_LT(distance_to("/W/In1"), 1e-4f);

  // It stays at entry 1 for good: entry 2 is never a target.
  wait(3.0);
  EXPECT_LT(distance_to("/W/In1"), 1e-4f);
  EXPECT_EQ(walker()->target_index, 1);
  EXPECT_EQ(walker_object()->parent(), find("/Bus"));
  EXPECT_TRUE(walker()->walking);
}

struct BusCase {
  int bus;
  const char* boarding;   ///< first waypoint's name after the start step
  const char* alighting;  ///< after MoveToward_drop
};

TEST_F(WalkerTest, PathsFollowTheDrivenBus) {
  std::string fields = R"("Speed": 0, "WPradius": 0.1, "waypoints": ["/P/b0", "/P/b0"], )";
  std::string points;
  const char* boarding_fields[] = {"waypoints_1", "waypoints_2", "waypoints_3",
                                   "waypoints_4", "waypoints_5", "waypoints_6"};
  const char* alighting_fields[] = {"waypoints_Back",  "waypoints_1Back", "waypoints_2Back", "waypoints_3Back",
                                    "waypoints_4Back", "waypoints5Back",  "waypoints6Back"};
  for (int n = 0; n <= 6; ++n) {
    const std::string b = "b" + std::to_string(n), a = "a" + std::to_string(n);
    points += R"({"name": ")" + b + R"("}, {"name": ")" + a + R"("}, )";
    if (n > 0) fields += "\"" + std::string(boarding_fields[n - 1]) + "\": [\"/P/" + b + "\", \"/P/" + b + "\"], ";
    fields += "\"" + std::string(alighting_fields[n]) + "\": [\"/P/" + a + "\", \"/P/" + a + "\"], ";
  }
  fields += R"("MoveTo": false)";
  std::string json = walker_scene(fields);
  points.resize(points.size() - 2);
  json.insert(json.find(R"(  {"name": "W")"), R"(  {"name": "P", "position": [50, 0, 0], "children": [)" + points + "]},\n");

  const std::vector<BusCase> cases = {{0, "b0", "a0"}, {1, "b1", "a1"}, {2, "b2", "a2"}, {3, "b3", "a3"},
                                      {4, "b4", "a4"}, {5, "b5", "a5"}, {6, "b6", "a6"}, {7, "b0", "b0"}};
  for (const BusCase& c : cases) {
    SCOPED_TRACE("bus " + std::to_string(c.bus));
    store->set_int(keys::BusNo, c.bus);
    load_json("paths", json);
    ASSERT_EQ(LevelController::instance->bus_number, c.bus);
    EXPECT_EQ(walker()->path.at(0)->name(), c.boarding);
    walker()->take_alighting_path();
    EXPECT_EQ(walker()->path.at(0)->name(), c.alighting);
    // Turning to the way out starts nothing by itself.
    EXPECT_FALSE(walker()->walking);
    EXPECT_EQ(walker()->target_index, 0);
    frames(5);
    EXPECT_FALSE(walk_param());
  }
}

TEST_F(WalkerTest, ArrivalRadiusIsStrict) {
  // Standing still exactly 1 m from entry 0.
  for (const char* radius : {"1", "1.001"}) {
    SCOPED_TRACE(radius);
    load_json("edge", walker_scene(R"("Speed": 0, "MoveTo": true, "WPradius": )" + std::string(radius) +
                                       R"(, "waypoints": ["/W/In0", "/W/In1"])",
                                   "[0, 0, -1]"));
    frames(3);
    const bool arrived = std::string(radius) != "1";
    EXPECT_EQ(walker()->target_index, arrived ? 1 : 0);
    EXPECT_EQ(walker_object()->parent() == find("/Bus"), arrived);
  }
}

TEST_F(WalkerTest, ZeroSpeedTurnsAndWalksInPlace) {
  load_json("turn", walker_scene(R"("Speed": 0, "MoveTo": true, "WPradius": 0.1, "waypoints": ["/W/Side", "/W/In1"])",
                                 "[0, 0, -1]"));
  frames(3);
  EXPECT_TRUE(walk_param());
  EXPECT_FLOAT_EQ(distance_to("/W/Side"), 3.0f);
  const Vec3 f = walker_object()->forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-4f);
  EXPECT_NEAR(f.z, 0.0f, 1e-4f);
}

// A waypoint above or below the walker (a step into the bus, a raised sign) turns it about the up
// axis only: it never leans towards the point.
TEST_F(WalkerTest, TurnsAboutTheUpAxisOnlyTowardsARaisedOrLoweredPoint) {
  for (const char* side : {"[3, 2.5, -1]", "[3, -1.5, -1]"}) {
    SCOPED_TRACE(side);
    std::string scene = walker_scene(R"("Speed": 0.5, "MoveTo": true, "WPradius": 0.1, "waypoints": ["/W/Side", "/W/In1"])",
                                     "[0, 0, -1]");
    scene.replace(scene.find("[3, 0, -1]"), 10, side);
    load_json("raised", scene);
    frames(3);
    const Vec3 up = walker_object()->rotation().rotate(Vec3{0, 1, 0});
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    const Vec3 f = walker_object()->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
  }
}

TEST_F(WalkerTest, HiddenWalkerWaitsUntilShown) {
  load_json("hidden", walker_scene(R"("Speed": 2, "WPradius": 0.1, "waypoints": ["/W/In0", "/W/In1"])"));
  walker_object()->set_active(false);
  walker()->start_walking();
  wait(1.0);
  EXPECT_FLOAT_EQ(distance_to("/W/In0"), 4.0f);
  walker_object()->set_active(true);
  wait(1.0);
  EXPECT_NEAR(distance_to("/W/In0"), 2.0f, 0.05f);
}

TEST_F(WalkerTest, ShortPathsAndNoLevelControllerLeaveItStanding) {
  struct Case {
    const char* name;
    std::string fields;
    bool with_level;
    /// Told to walk its way out first (without a level controller there is no bus to pick a
    /// way out for, so the authored path stays).
    bool drop_first;
    /// Where it is 4 s later: `distance` m (within `tolerance`) from the object `from`.
    const char* from;
    float distance, tolerance;
    bool boards;  ///< ends up parented to the bus
  };
  const std::vector<Case> cases = {
      // Nothing to walk to: stands where it was placed.
      {"no path", R"("Speed": 2, "MoveTo": true, "WPradius": 0.1)", true, false, "/W/In0", 4.0f, 1e-6f, false},
      // Arrived (inside the radius) and boarded, then no entry 1 to go on to.
      {"one-entry path", R"("Speed": 2, "MoveTo": true, "WPradius": 0.1, "waypoints": ["/W/In0"])", true, false,
       "/W/In0", 0.0f, 0.1f, true},
      {"empty entry", R"("Speed": 2, "MoveTo": true, "WPradius": 0.1, "waypoints": [null, "/W/In1"])", true, false,
       "/W/In0", 4.0f, 1e-6f, false},
      // Walks its authored path but boards no bus.
      {"no level controller", R"("Speed": 2, "MoveTo": true, "WPradius": 0.1, "waypoints": ["/W/In0", "/W/In1"])",
       false, true, "/W/In1", 0.0f, 1e-4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelController::instance = {};
    load_json("short", walker_scene(c.fields, "[0, 0, -4]", c.with_level));
    if (c.drop_first) walker()->take_alighting_path();
    wait(4.0);
    EXPECT_NEAR(distance_to(c.from), c.distance, c.tolerance);
    EXPECT_EQ(walker_object()->parent(), c.boards ? find("/Bus") : nullptr);
  }
}

}  // namespace
}  // namespace busline
