// The bus-side stop controller on a small inline bus: marker answers, the
// boarding and alighting timelines, the boarding and alighting tables, and
// cut-scene stops.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/passengers/passenger_ai.h"
#include "game/passengers/stop_controller.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

constexpr int kPassengers = 26;  // the alighting table reaches index 25

// The two routes share no waypoint names, so a test can tell which way a walker is headed from the
// name of its first waypoint. The name goes into the JSON unescaped, so it must hold no quotes or
// backslashes.
std::string passenger_json(const std::string& name) {
  return R"({"name": ")" + name + R"(", "position": [20, 0, 0], "components": [
      {"type": "Animator", "motion": "walk", "parameter": "walk"},
      {"type": "PassengerAI", "Speed": 0, "waypoints": ["/Path/In0", "/Path/In1"],
       "waypoints_Back": ["/Path/Out0", "/Path/Out1"]}]})";
}

/// The stop scene: the bus with its doors, cameras, cut scenes, 26 + 2 passengers and markers.
std::string stop_scene() {
  // `list` becomes the quoted paths of the bus's "passengers" array, with commas between them.
  // `objects` holds the passengers themselves, each followed by a comma because the marker object
  // comes after them.
  std::string list, objects;
  for (int i = 0; i < kPassengers; ++i) {
    list += std::string(i ? ", " : "") + "\"/P" + std::to_string(i) + "\"";
    objects += passenger_json("P" + std::to_string(i)) + ",\n";
  }
  // L0 and L1 go into "lvl1_10passengers" and not into "passengers", so the numbered alighting
  // entries never refer to them.
  objects += passenger_json("L0") + ",\n" + passenger_json("L1") + ",\n";
  // Gives n inactive children named from C0, so children(3) ends at C2. The paths in the cut-scene
  // tables depend on these counts.
  auto children = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) + R"(", "active": false})";
    return s;
  };
  // Everything a stop is expected to show starts inactive, and the driving camera and canvas start
  // active, so each check sees a real change. MARKER_TAG is a placeholder that open() replaces
  // before loading.
  return R"({"objects": [
  {"name": "Level", "active": false, "components": [{"type": "gameplay"}]},
  {"name": "Bus", "components": [
    {"type": "Rigidbody"},
    {"type": "bus_collision_new", "Bus_Doors": "/Bus/Bus_Doors", "camera_pick_drop": "/PickCam",
     "Rcc_camera_cc": "/RccCam", "rcc_convas_cc": "/RccCanvas", "cut_scene_bus_stop": "/CutStop",
     "drop_35": "/Drop35", "hospital_cut_scene": "/Hospital", "carane_cut_scene": "/Crane",
     "school_cut_scene": "/School", "texi_cut_scene": "/TaxiStand/Taxi", "airport_enter": "/AirportEnter",
     "airport": "/AirportArea/Airport", "police_cut_scene": "/Police",
     "passengers": [)" + list + R"(], "lvl1_10passengers": ["/L0", "/L1"],
     "paseenger_text": "/Canvas/Count", "animation_seat": "/Seat",
     "Welcome": "/Sounds/Welcome", "drop": "/Sounds/Drop", "pick": "/Sounds/Pick"}],
   "children": [{"name": "Bus_Doors", "components": [{"type": "Animator", "motion": "swing", "parameter": "doors"}]}]},
  {"name": "PickCam", "active": false, "components": [{"type": "Camera"}]},
  {"name": "RccCam", "components": [{"type": "Camera"}]},
  {"name": "RccCanvas", "components": [{"type": "Canvas"}]},
  {"name": "CutStop", "active": false, "children": [)" + children(3) + R"(]},
  {"name": "Drop35", "active": false},
  {"name": "Hospital", "active": false, "children": [)" + children(1) + R"(]},
  {"name": "Crane", "components": [{"type": "Animator", "motion": "spin", "enabled": false}], "children": [)" + children(2) + R"(]},
  {"name": "School", "active": false, "components": [{"type": "Animator", "motion": "spin", "enabled": false}], "children": [)" + children(3) + R"(]},
  {"name": "TaxiStand", "components": [{"type": "Animator", "motion": "spin", "enabled": false}], "children": [
    {"name": "Taxi", "active": false, "children": [)" + children(4) + R"(]}]},
  {"name": "AirportEnter", "active": false, "children": [)" + children(3) + R"(]},
  {"name": "AirportArea", "active": false, "children": [{"name": "Airport", "active": false}]},
  {"name": "Police", "active": false, "children": [)" + children(3) + R"(]},
  {"name": "Seat", "active": false},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Count", "components": [{"type": "Text", "text": "0"}]}]},
  {"name": "Sounds", "children": [
    {"name": "Welcome", "components": [{"type": "AudioSource", "play_on_awake": false}]},
    {"name": "Drop", "components": [{"type": "AudioSource", "play_on_awake": false}]},
    {"name": "Pick", "components": [{"type": "AudioSource", "play_on_awake": false}]}]},
  {"name": "Path", "children": [
    {"name": "In0", "position": [0, 0, 0]}, {"name": "In1", "position": [0, 0, 1]},
    {"name": "Out0", "position": [5, 0, 0]}, {"name": "Out1", "position": [5, 0, 1]}]},
)" + objects + R"(
  {"name": "Marker", "tag": "MARKER_TAG"}
]})";
}

// A test calls open(), then touch(), then at() with rising times: at() only runs forward, so a
// time already passed runs no frames and checks the present state.
class StopTest : public testing::GameFixture {
 protected:
  /// Loads the stop scene at `level` with the marker tagged `tag`; bus 0 is driven.
  void open(int level, const std::string& tag) {
    // Stored before the scene loads, so the level is in place whenever a component reads it.
    store->set_int(keys::Level, level);
    std::string json = stop_scene();
    // 10 is the length of the placeholder MARKER_TAG; changing the placeholder means changing this
    // number too.
    json.replace(json.find("MARKER_TAG"), 10, tag);
    load_json("stop", json);
    auto* level_controller = find("/Level")->get_component<LevelController>();
    level_controller->bus_number = 0;
    level_controller->buses = {ObjRef(find("/Bus"))};
    // The instance is static and outlives a scene, so each open() must point it at the controller
    // just loaded.
    LevelController::instance = CompRef<LevelController>(level_controller);
  }
  /// The bus touches the marker; the timeline clock starts here.
  void touch() {
    // The contact is handed straight to the scene without moving any body. No frame runs before
    // the clock is read, so at(3.05) means 3.05 game seconds after the contact.
    engine->scene().deliver_trigger(*find("/Bus"), *find("/Marker"), TriggerPhase::enter);
    t0_ = game_time();
  }
  /// Runs frames until `t` game seconds after the contact.
  void at(double t) {
    while (game_time() - t0_ < t - 1e-9) frames(1);
  }
  bool frozen() const { return find("/Bus")->get_component<Rigidbody>()->is_kinematic(); }
  bool doors_open() const { return find("/Bus/Bus_Doors")->get_component<Animator>()->get_bool("doors"); }
  int plays(const std::string& sound) const {
    return find("/Sounds/" + sound)->get_component<AudioSource>()->play_count();
  }
  PassengerAI* walker(const std::string& name) const { return find("/" + name)->get_component<PassengerAI>(); }
  // Out0 begins "waypoints_Back" and In0 begins "waypoints", so the first waypoint shows whether
  // the walker has been given its way out.
  bool alighting(const std::string& name) const { return walker(name)->path[0]->name() == "Out0"; }
  /// Names of the walkers told to walk (first) and the `passengers` entries turned to their way out.
  std::string walking() const {
    // One character for each numbered passenger, then a bar, then L0 and L1: 26 dots, "|" and ".."
    // when nobody walks. A mismatch prints which walker differs.
    std::string s;
    for (int i = 0; i < kPassengers; ++i) s += walker("P" + std::to_string(i))->walking ? "W" : ".";
    return s + "|" + (walker("L0")->walking ? "W" : ".") + (walker("L1")->walking ? "W" : ".");
  }
  // Indices come out in rising order, so the expected lists must be written in rising order too.
  // L0 and L1 are not included and need their own checks.
  std::vector<int> alighted_entries() const {
    std::vector<int> out;
    for (int i = 0; i < kPassengers; ++i)
      if (alighting("P" + std::to_string(i))) out.push_back(i);
    return out;
  }

  // Game time of the last contact; at() measures from it.
  double t0_ = 0;
};

struct BoardingCase {
  int level;
  const char* label;  ///< text after boarding ("0" = left as authored)
  double seat_seconds;  ///< 0 = no seat animation
};

TEST_F(StopTest, BoardingTimelineAndTable) {
  // The seat animation lasts 1.4 s for each passenger in the label: "3" gives 3 * 1.4 = 4.2 s.
  // Levels whose label stays "0" have no seat animation.
  const std::vector<BoardingCase> cases = {
      {1, "0", 0},   {30, "0", 0},  {32, "0", 0},  {35, "0", 0},  {31, "1", 1.4}, {33, "2", 2.8},
      {37, "3", 4.2}, {38, "3", 4.2}, {34, "4", 5.6}, {36, "4", 5.6}, {39, "4", 5.6}, {40, "4", 5.6},
  };
  // Both strings follow the layout walking() returns.
  const std::string nobody = std::string(kPassengers, '.') + "|..";
  const std::string everybody = std::string(kPassengers, 'W') + "|WW";
  for (const BoardingCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    open(c.level, "pickpoint1");
    touch();
    // These are checked before any frame runs, so the contact itself must freeze the bus, open the
    // doors, start the sound and switch the cameras.
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(doors_open());
    EXPECT_EQ(plays("Pick"), 1);
    EXPECT_FALSE(shown("/RccCam"));
    EXPECT_FALSE(shown("/RccCanvas"));
    EXPECT_TRUE(shown("/PickCam"));
    frames(1);
    EXPECT_EQ(find("/Marker"), nullptr) << "a pick-up marker is removed";

    // Each step is checked 0.05 s before and after its time. at() stops on the first frame at or
    // past the time asked for, so a frame must be shorter than 0.05 s for the early check to stay
    // early.
    at(2.95);
    EXPECT_EQ(walking(), nobody);
    at(3.05);
    // Every walker sets off at 3 s at every level, even where the label stays "0"; the level
    // decides only the label and the seat animation.
    EXPECT_EQ(walking(), everybody);
    at(11.95);
    EXPECT_TRUE(doors_open());
    // The doors close at 12 s, but the bus is held for three seconds more.
    at(12.05);
    EXPECT_FALSE(doors_open());
    at(14.95);
    EXPECT_TRUE(frozen());
    EXPECT_EQ(plays("Welcome"), 0);
    EXPECT_EQ(find("/Canvas/Count")->get_component<Text>()->text, "0");
    at(15.05);
    EXPECT_FALSE(frozen());
    EXPECT_TRUE(shown("/RccCam"));
    EXPECT_TRUE(shown("/RccCanvas"));
    EXPECT_FALSE(shown("/PickCam"));
    EXPECT_EQ(plays("Welcome"), 1);
    EXPECT_EQ(find("/Canvas/Count")->get_component<Text>()->text, c.label);
    EXPECT_EQ(shown("/Seat"), c.seat_seconds > 0);
    if (c.seat_seconds > 0) {
      // The animation is timed from the bus's release at 15 s: at level 31 it is still up at 16.35
      // s and gone by 16.45 s.
      at(15 + c.seat_seconds - 0.05);
      EXPECT_TRUE(shown("/Seat"));
      at(15 + c.seat_seconds + 0.05);
      EXPECT_FALSE(shown("/Seat"));
    }
    // Nothing pulls the alighting paths during a boarding.
    EXPECT_TRUE(alighted_entries().empty());
  }
}

// `entries` are indices into "passengers", in rising order to match alighted_entries().
struct AlightingCase {
  int level;
  std::vector<int> entries;
};

TEST_F(StopTest, AlightingTimelineAndTable) {
  // Some entries are not neighbours: level 34 turns 3 and 5 and leaves 4 alone. An empty list
  // means that no numbered passenger gets off.
  const std::vector<AlightingCase> cases = {
      {31, {0}},      {33, {1, 2}},   {34, {3, 5}},   {36, {7, 9}},   {37, {10, 12}}, {38, {14, 16}},
      {39, {18, 20}}, {40, {23, 25}}, {32, {}},       {35, {}},       {1, {}},        {0, {}},
  };
  for (const AlightingCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    open(c.level, "destination1");
    touch();
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(doors_open());
    EXPECT_EQ(plays("Drop"), 1);
    EXPECT_EQ(plays("Pick"), 0);
    EXPECT_TRUE(shown("/PickCam"));
    EXPECT_FALSE(shown("/RccCam"));

    at(2.95);
    EXPECT_FALSE(alighting("L0"));
    EXPECT_TRUE(alighted_entries().empty());
    at(3.05);
    // L0 and L1 are turned to the way out at every level, including those with an empty list.
    EXPECT_TRUE(alighting("L0"));
    EXPECT_TRUE(alighting("L1"));
    // The whole list is compared, so a passenger turned by mistake fails the case just as a
    // missing one does.
    EXPECT_EQ(alighted_entries(), c.entries);
    at(5.95);
    EXPECT_TRUE(doors_open());
    at(6.05);
    EXPECT_FALSE(doors_open());
    at(6.95);
    EXPECT_FALSE(LevelController::complete);
    at(7.05);
    EXPECT_TRUE(LevelController::complete);
    // The level ends with the bus still held under the stop camera.
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(shown("/PickCam"));
    EXPECT_FALSE(shown("/RccCanvas"));
    // The flag is static and belongs to no scene; clearing it lets the next case check that it is
    // still false at 6.95 s.
    LevelController::complete = false;
  }
}

struct CutSceneCase {
  const char* tag;
  std::vector<const char*> shown_at_contact;
  const char* enabled_animator;  ///< object whose animator the contact enables, or ""
};

TEST_F(StopTest, CutSceneStopsHoldTheBusForEightSeconds) {
  const std::vector<CutSceneCase> cases = {
      {"stop", {"/CutStop"}, ""},
      {"hospital", {"/Hospital"}, ""},
      {"carane", {"/Crane/C1"}, "/Crane"},
      {"school", {"/School", "/School/C2"}, "/School"},
      {"texi", {"/TaxiStand/Taxi", "/TaxiStand/Taxi/C3"}, "/TaxiStand"},
      {"airport", {"/AirportEnter"}, ""},
      {"airport2", {"/AirportArea", "/AirportArea/Airport"}, ""},
      {"police", {"/Police"}, ""},
  };
  // Every child the end of a stop hides, shown beforehand to see them go.
  const std::vector<const char*> put_away = {"/CutStop/C2",       "/Hospital/C0",    "/Crane/C1",
                                             "/School/C2",        "/TaxiStand/Taxi/C3", "/AirportEnter/C2",
                                             "/AirportArea",      "/Police/C2"};
  for (const CutSceneCase& c : cases) {
    SCOPED_TRACE(c.tag);
    open(31, c.tag);
    touch();
    EXPECT_TRUE(frozen());
    EXPECT_FALSE(shown("/RccCam"));
    EXPECT_FALSE(shown("/RccCanvas"));
    // Unlike a boarding, a cut-scene stop leaves the pick-up camera off and the doors shut.
    EXPECT_FALSE(shown("/PickCam"));
    EXPECT_FALSE(doors_open());
    for (const char* path : c.shown_at_contact) EXPECT_TRUE(shown(path)) << path;
    if (*c.enabled_animator) {
      EXPECT_TRUE(find(c.enabled_animator)->get_component<Animator>()->enabled());
    }
    // Of these tags only "stop" has its marker destroyed; the others leave it in the scene,
    // inactive.
    const bool removed = std::string(c.tag) == "stop";
    frames(1);
    if (removed) {
      EXPECT_EQ(find("/Marker"), nullptr);
    } else {
      ASSERT_NE(find("/Marker"), nullptr);
      EXPECT_FALSE(find("/Marker")->active_self());
    }
    // Done after the contact checks so as not to disturb them. All eight are switched on in every
    // case, because the end of any stop hides the whole set and not just its own cut scene.
    for (const char* path : put_away) find(path)->set_active(true);

    at(7.95);
    EXPECT_TRUE(frozen());
    EXPECT_FALSE(shown("/Drop35"));
    at(8.05);
    EXPECT_FALSE(frozen());
    // active_self() reads the object's own flag, so a child under an inactive parent cannot pass
    // merely because its parent is hidden.
    for (const char* path : put_away) EXPECT_FALSE(find(path)->active_self()) << path;
    EXPECT_TRUE(shown("/Drop35"));
    EXPECT_TRUE(shown("/RccCam"));
    EXPECT_TRUE(shown("/RccCanvas"));
    EXPECT_FALSE(LevelController::complete);
    // The cut-scene objects themselves stay up, and enabled animators stay enabled.
    for (const char* path : c.shown_at_contact) {
      // rfind(p, 0) == 0 asks whether the path starts with p. "/AirportArea/Airport" starts with
      // the hidden "/AirportArea" and is skipped, while "/School" does not start with "/School/C2"
      // and must still be up.
      const bool put_away_child = std::find_if(put_away.begin(), put_away.end(), [&](const char* p) {
                                    return std::string(path).rfind(p, 0) == 0;
                                  }) != put_away.end();
      if (!put_away_child) {
        EXPECT_TRUE(shown(path)) << path;
      }
    }
    if (*c.enabled_animator) {
      EXPECT_TRUE(find(c.enabled_animator)->get_component<Animator>()->enabled());
    }
  }
}

TEST_F(StopTest, LevelThirtyFiveFinishCompletesAtOnce) {
  open(35, "finish_35");
  touch();
  EXPECT_TRUE(LevelController::complete);
  EXPECT_TRUE(frozen());
  EXPECT_TRUE(shown("/RccCam"));
  EXPECT_TRUE(shown("/RccCanvas"));
  EXPECT_FALSE(shown("/PickCam"));
  frames(1);
  EXPECT_EQ(find("/Marker"), nullptr);
  // Well past the 8 s and 15 s at which the other stops release the bus, so no late release is
  // pending here.
  at(20);
  EXPECT_TRUE(frozen());
}

TEST_F(StopTest, OtherTagsDoNothing) {
  // Near misses in capitals, number or suffix: the tag has to match exactly.
  for (const char* tag : {"Pickpoint1", "pickpoint2", "finish", "boundry", ""}) {
    SCOPED_TRACE(tag);
    open(31, tag);
    touch();
    frames(1);
    EXPECT_FALSE(frozen());
    EXPECT_TRUE(shown("/RccCam"));
    ASSERT_NE(find("/Marker"), nullptr);
    EXPECT_TRUE(find("/Marker")->active_self());
  }
}

TEST_F(StopTest, IncompleteSceneDoesNotCrash) {
  // No references at all, a passenger entry without a walker, and an empty one: each answer still
  // takes its marker away and sets what it owns, skips every missing reference without a word,
  // and the scene plays on.
  struct BareCase {
    const char* tag;
    bool marker_destroyed;  ///< else only hidden
    bool completes;         ///< the level's complete flag is set by the end
  };
  const BareCase cases[] = {
      {"pickpoint1", true, false}, {"destination1", true, true}, {"stop", true, false},
      {"carane", false, false},    {"texi", false, false},       {"airport2", false, false},
      {"finish_35", true, true},
  };
  // Declared before the guard so that it is destroyed after it: the sink writes into this vector
  // and must be taken down first.
  std::vector<std::string> complaints;
  // Puts the earlier sink back even when an ASSERT leaves the test early.
  struct SinkGuard {
    LogSink before;
    ~SinkGuard() { set_log_sink(before); }
  } guard{set_log_sink([&](LogLevel level, std::string_view text) {
    if (level != LogLevel::info) complaints.emplace_back(text);
  })};
  for (const BareCase& c : cases) {
    SCOPED_TRACE(c.tag);
    complaints.clear();
    // Earlier cases such as "destination1" leave the flag set, which would spoil the cases that
    // must not complete.
    LevelController::complete = false;
    // Level 40 has the longest seat animation, and its alighting entries 23 and 25 lie beyond the
    // two passengers listed here.
    store->set_int(keys::Level, 40);
    load_json("bare", std::string(R"({"objects": [
      {"name": "Bus", "components": [{"type": "bus_collision_new", "passengers": ["/Plain", null],
                                      "lvl1_10passengers": ["/Plain"]}]},
      {"name": "Plain"},
      {"name": "Marker", "tag": ")") + c.tag + R"("}]})");
    engine->scene().deliver_trigger(*find("/Bus"), *find("/Marker"), TriggerPhase::enter);
    // Outlasts the longest timeline: boarding at level 40 ends at 15 + 5.6 = 20.6 s.
    wait(21);
    if (c.marker_destroyed) {
      EXPECT_EQ(find("/Marker"), nullptr);
    } else {
      ASSERT_NE(find("/Marker"), nullptr);
      EXPECT_FALSE(find("/Marker")->active_self());
    }
    EXPECT_EQ(LevelController::complete, c.completes);
    ASSERT_NE(find("/Plain"), nullptr);
    EXPECT_EQ(find("/Plain")->parent(), nullptr) << "a passenger without a walker stays where it is";
    ASSERT_NE(find("/Bus"), nullptr);
    EXPECT_NE(find("/Bus")->get_component<StopController>(), nullptr);
    EXPECT_EQ(complaints, std::vector<std::string>{});
  }
  // The last case sets the static flag, so it is cleared for whatever test runs next.
  LevelController::complete = false;
}

}  // namespace
}  // namespace busline
