// The bus's trigger answers and their timed sequences, on the shipped driving scene.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

// Feeds trigger contacts to the bus's own controller and times what follows, from result flags to
// stops, alerts, missions and the refuel scene. start_level loads the level and finds the bus, so
// it must come before any touch, since bus_ is null until then. marker makes a loose object whose
// tag or name selects the answer, and touch delivers it as an enter contact without moving the
// bus. Many timed steps are bracketed by two waits, one ending just before the step is due and one
// just after.
class GameplayTriggers : public testing::GameFixture {
 protected:
  void start_level(int n, int bus = 0) {
    store->set_int(keys::BusNo, bus);
    load_level(n);
    bus_ = find("/Buses/Bus" + std::to_string(bus));
  }
  /// A loose trigger volume with this tag and name, made for the test.
  GameObject* marker(const std::string& tag, const std::string& name = "Marker") {
    GameObject* o = engine->scene().create_object(name);
    o->set_tag(tag);
    return o;
  }
  /// The bus touches `other`, as a physics contact would report it.
  void touch(GameObject* other) { engine->scene().deliver_trigger(*bus_, *other, TriggerPhase::enter); }
  Rigidbody& body() { return *bus_->get_component<Rigidbody>(); }
  // The controller on the bus itself, a different component from the one on /LevelController.
  // Touches are answered by this one, so a test that alters the level in mid-sequence must change
  // it here.
  LevelController& bus_controller() { return *bus_->get_component<LevelController>(); }

  GameObject* bus_ = nullptr;
};

struct TagCase {
  const char* tag;
  bool fail, complete;
};

class GameplayResultTags : public GameplayTriggers, public ::testing::WithParamInterface<TagCase> {};

TEST_P(GameplayResultTags, SetsOnlyItsFlag) {
  start_level(5);
  touch(marker(GetParam().tag));
  EXPECT_EQ(LevelController::fail, GetParam().fail);
  EXPECT_EQ(LevelController::complete, GetParam().complete);
}

// Tags match by exact spelling and case: finish completes but Finish and FINISH do nothing, and
// the failing tag is boundry as written. Finish_35 sets neither flag on level 5.
INSTANTIATE_TEST_SUITE_P(Tags, GameplayResultTags,
                         ::testing::Values(TagCase{"boundry", true, false}, TagCase{"finish", false, true},
                                           TagCase{"Finish", false, false}, TagCase{"FINISH", false, false},
                                           TagCase{"Boundry", false, false}, TagCase{"Finish_35", false, false},
                                           TagCase{"", false, false}, TagCase{"stop", false, false}));

TEST_F(GameplayTriggers, UnknownTagAndNameChangeNothing) {
  start_level(5);
  touch(marker("Police", "Someone"));  // the stop controller answers "police"
  EXPECT_TRUE(bus_->active_self());
  EXPECT_TRUE(shown("/rcccam"));
  EXPECT_FALSE(body().is_kinematic());
  EXPECT_FALSE(LevelController::fail || LevelController::complete);
}

// Stop table: pick-up camera, drop-off camera, walker started (stops 2..10).
struct StopCase {
  int stop;
  const char* pick_camera;
  const char* boarding;
  const char* drop_camera;
};

class GameplayStops : public GameplayTriggers, public ::testing::WithParamInterface<StopCase> {};

// Takes one stop through its whole course: the pick-up freezes the bus and shows the stop camera,
// boarding frees it, and the drop-off freezes it again. Level 3 can serve all ten stops because
// the answer goes by the number in the tag, not by the level being played.
TEST_P(GameplayStops, PickUpBoardingAndDropOffFollowTheStopTable) {
  const StopCase& c = GetParam();
  start_level(3);
  LevelController& g = bus_controller();
  const std::string s = std::to_string(c.stop);
  body().set_velocity({0, 0, 4});

  GameObject* pick = marker("pickpoint" + s);
  touch(pick);
  EXPECT_TRUE(pick->destroy_pending());
  EXPECT_TRUE(body().is_kinematic());
  EXPECT_FALSE(shown("/rcccam"));
  EXPECT_TRUE(shown(c.pick_camera));
  Animator* walker = g.tourist_animators[static_cast<size_t>(c.stop - 1)].get();
  ASSERT_NE(walker, nullptr);
  // The pick-up starts the walkers of stops 2 to 10, but not that of stop 1.
  EXPECT_EQ(walker->get_bool("walk"), c.stop != 1);

  // Boarding goes by the object's name, so the tag is left empty. The audio source starts disabled
  // so that the answer can be seen to enable it.
  GameObject* passenger = marker("", c.boarding);
  passenger->add_component<AudioSource>()->set_enabled(false);
  touch(passenger);
  EXPECT_TRUE(passenger->get_component<AudioSource>()->enabled());
  EXPECT_FALSE(shown(c.pick_camera));
  EXPECT_TRUE(shown("/rcccam"));
  EXPECT_FALSE(body().is_kinematic());
  // The boarded passenger is removed between 0.6 s and 0.8 s after the touch.
  wait(0.6);
  EXPECT_FALSE(passenger->destroy_pending());
  wait(0.2);
  EXPECT_EQ(find("/" + std::string(c.boarding)), nullptr);

  body().set_velocity({0, 0, 4});
  GameObject* drop = marker("destination" + s, "Dest");
  touch(drop);
  EXPECT_TRUE(body().is_kinematic());
  EXPECT_FALSE(shown("/rcccam"));
  EXPECT_TRUE(shown(c.drop_camera));
  // Shown by the answer (it stands in its own level's root, which may be hidden here).
  const ObjRef at_drop = g.tourist_destinations[static_cast<size_t>(c.stop - 1)];
  ASSERT_TRUE(at_drop);
  EXPECT_TRUE(at_drop.active_self());
  wait(0.9);
  if (c.stop != 1) {
    EXPECT_NE(find("/Dest"), nullptr);  // the stop controller removes "destination1" at once
  }
  wait(0.2);
  EXPECT_EQ(find("/Dest"), nullptr);
  // By the end 4.1 s have passed since the drop-off, well beyond the 3 s after which level 1 would
  // complete.
  wait(3);
  EXPECT_FALSE(LevelController::complete);  // only level 1 completes on a drop-off
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameplayStops,
    ::testing::Values(StopCase{1, "/StopRig/rcam", "Civilian_Female02", "/StopRig/rcam"},
                      StopCase{2, "/StopRig/rcam", "Civilian_Female021", "/StopRig/lcam"},
                      StopCase{3, "/StopRig/lcam", "Civilian_Female01", "/StopRig/rcam"},
                      StopCase{4, "/StopRig/rcam", "Civilian_Male01", "/StopRig/lcam"},
                      StopCase{5, "/StopRig/lcam", "Model_F_Grandmother", "/StopRig/lcam"},
                      StopCase{6, "/StopRig/lcam", "Civilian_Mother", "/StopRig/rcam"},
                      StopCase{7, "/StopRig/lcam", "Model_M_Salesman_01", "/StopRig/rcam"},
                      StopCase{8, "/StopRig/lcam", "Civilian_Mother1", "/StopRig/lcam"},
                      StopCase{9, "/StopRig/lcam", "NewsReader", "/StopRig/lcam"},
                      StopCase{10, "/StopRig/rcam", "Prisoner_02", "/StopRig/rcam"}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return "Stop" + std::to_string(i.param.stop); });

TEST_F(GameplayTriggers, PickUpKeepsVelocityAndDropOffClearsIt) {
  start_level(3);
  body().set_velocity({0, 0, 5});
  touch(marker("pickpoint4"));
  EXPECT_NEAR(body().velocity().z, 5, 1e-4);
  // The pick-up left the bus kinematic; it is freed and given speed again so the drop-off has a
  // velocity to clear.
  body().set_kinematic(false);
  body().set_velocity({0, 0, 5});
  touch(marker("destination4"));
  EXPECT_NEAR(body().velocity().z, 0, 1e-4);
}

TEST_F(GameplayTriggers, StopOnePickUpTurnsBothPassengersToTheSign) {
  start_level(1);
  GameObject* sign = engine->scene().find_with_tag("see1");
  ASSERT_NE(sign, nullptr);
  touch(marker("pickpoint1"));
  for (const char* p : {"/Levels/Level_1/Civilian_Female02", "/Levels/Level_1/Civilian_Male02"}) {
    GameObject* o = find(p);
    // Turned about the up axis only: facing the sign across the ground, standing upright.
    Vec3 to = sign->position() - o->position();
    Vec3 f = o->forward();
    float len = std::sqrt(to.x * to.x + to.z * to.z);
    // Dividing by the ground distance gives the cosine of the angle between the passenger's facing
    // and the sign; above 0.999 allows about 2.6 degrees.
    EXPECT_GT((f.x * to.x + f.z * to.z) / len, 0.999f) << p;
    EXPECT_NEAR(f.y, 0.0f, 1e-4f) << p;
    // A level forward vector alone would still let the figure lean sideways, so the rotated up
    // axis is checked too.
    EXPECT_NEAR(o->rotation().rotate(Vec3{0, 1, 0}).y, 1.0f, 1e-4f) << p;
  }
}

TEST_F(GameplayTriggers, LevelOneDropOffCompletesThreeSecondsLater) {
  start_level(1);
  touch(marker("destination1"));
  wait(2.9);
  EXPECT_FALSE(LevelController::complete);
  wait(0.2);
  EXPECT_TRUE(LevelController::complete);
}

TEST_F(GameplayTriggers, DropOffReadsTheLevelWhenTheWaitEnds) {
  start_level(3);
  touch(marker("destination2"));
  wait(1);
  // Touched on level 3, changed to 1 after one second, checked at 3.1 s. Completion shows that the
  // level is read at the end of the wait; the value at the touch, 3, would not have completed.
  bus_controller().level_number = 1;
  wait(2.1);
  EXPECT_TRUE(LevelController::complete);
}

TEST_F(GameplayTriggers, TwoQuickDropOffsRemoveOnlyTheSecondDestination) {
  start_level(3);
  touch(marker("destination2", "First"));
  wait(0.5);
  touch(marker("destination3", "Second"));
  // This is 1.7 s after the first touch and 1.2 s after the second, so both one-second waits are
  // over. Only Second is gone: the removal takes the latest destination, and First stays in the
  // scene.
  wait(1.2);
  EXPECT_NE(find("/First"), nullptr);
  EXPECT_EQ(find("/Second"), nullptr);
}

TEST_F(GameplayTriggers, SignsAndArrows) {
  start_level(2);
  touch(marker("goodluck"));
  EXPECT_FALSE(shown("/Signs/gudluck"));
  for (const char* p : {"/Signs/par1", "/Signs/par2", "/Signs/par3"}) EXPECT_TRUE(shown(p));
  touch(marker("enter"));
  EXPECT_TRUE(shown("/Signs/left"));
  touch(marker("exit"));
  EXPECT_FALSE(shown("/Signs/left"));
  GameObject* arrow = find("/Levels/Level_2/Arrow1");
  touch(arrow);
  // A destroyed object is only marked during the touch and leaves the scene later, so a frame has
  // to run before the look-up.
  frames(1);
  EXPECT_EQ(find("/Levels/Level_2/Arrow1"), nullptr);
}

struct AlertCase {
  int level;
  const char* text;  ///< nullptr: the label keeps its text
};

class GameplayAlerts : public GameplayTriggers, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(GameplayAlerts, ShowsThePanelForThreeSecondsWithTheLevelsText) {
  start_level(GetParam().level);
  Text* label = find("/AlertCanvas/alert_image/Text")->get_component<Text>();
  // A known text, so that a level without an alert text is seen to leave the label untouched.
  label->text = "before";
  GameObject* alert = marker("alert");
  touch(alert);
  EXPECT_FALSE(alert->active_self());
  EXPECT_TRUE(shown("/AlertCanvas/alert_image"));
  EXPECT_EQ(label->text, GetParam().text ? GetParam().text : "before");
  wait(2.95);
  EXPECT_TRUE(shown("/AlertCanvas/alert_image"));
  wait(0.1);
  EXPECT_FALSE(shown("/AlertCanvas/alert_image"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GameplayAlerts,
    ::testing::Values(AlertCase{31, "LET THE POLICE CHASE TEXI"}, AlertCase{32, nullptr},
                      AlertCase{33, "FIRE ALERT BE CAREFULL"}, AlertCase{34, "ENJOY THE FITNESS"},
                      AlertCase{35, "WAIT FOR THE BUSES FOR PARKING SPACE"},
                      AlertCase{36, "WAIT FOR ABULANCE TO CROSS THE ROAD"},
                      AlertCase{37, "ROAD BLOCKED WAIT FOR CARANE TO CLEAR THE ROAD"},
                      AlertCase{38, "SCHOOL AHEAD WAIT FOR CHILDRENS TO CORSS THE ROAD"},
                      AlertCase{39, "BE CAREFULL FROM THE FAST MOVING TEXI"},
                      AlertCase{40, "DRIVE SLOWLEY,ENTRING AIRPORT"}, AlertCase{12, nullptr},
                      AlertCase{30, nullptr}),
    [](const ::testing::TestParamInfo<AlertCase>& i) { return "Level" + std::to_string(i.param.level); });

TEST_F(GameplayTriggers, SecondAlertDoesNotKeepThePanelUp) {
  start_level(33);
  touch(marker("alert"));
  wait(2);
  touch(marker("alert"));
  // At 3.05 s after the first alert its timer has hidden the panel, although the second alert is
  // only 1.05 s old and does not extend the time.
  wait(1.05);
  EXPECT_FALSE(shown("/AlertCanvas/alert_image"));
}

class GameplayMissions : public GameplayTriggers, public ::testing::WithParamInterface<const char*> {};

// Both tags run the same timetable from the touch: the fire particles go at 10 s, the bus, camera
// and controls come back at 12 s as the truck and gym are hidden, and the smoke goes by 15 s. The
// checks fall at 9.95, 10.05, 11.95, 12.05 and 15.05 s.
TEST_P(GameplayMissions, FreezesForTwelveSecondsAndClearsTheFireInSteps) {
  const std::string tag = GetParam();
  start_level(33);
  ASSERT_EQ(script("press /InstructionsCanvas/insructions_panel/Close"), "");  // it holds the bus while up
  GameObject* zone = marker(tag);
  touch(zone);
  const std::string scene = tag == "fire" ? "/Missions/fire" : "/Missions/gym";
  EXPECT_FALSE(zone->active_self());
  EXPECT_TRUE(body().is_kinematic());
  EXPECT_FALSE(shown("/rcccam"));
  EXPECT_FALSE(shown("/rcc_convas_gp"));
  EXPECT_TRUE(find(scene)->active_self());
  find("/Missions/fire")->set_active(true);  // the fire's parts are hidden whichever mission started
  // Shown by hand so that its hiding at 12 s can be seen in the fire run as well.
  find("/Missions/gym")->set_active(true);
  wait(9.95);
  EXPECT_TRUE(shown("/Missions/fire_particles"));
  wait(0.1);
  EXPECT_FALSE(shown("/Missions/fire_particles"));
  wait(1.9);
  EXPECT_TRUE(body().is_kinematic());
  EXPECT_TRUE(shown("/Missions/fire/FireTruck"));
  wait(0.1);
  EXPECT_FALSE(body().is_kinematic());
  EXPECT_TRUE(shown("/rcccam"));
  EXPECT_TRUE(shown("/rcc_convas_gp"));
  EXPECT_FALSE(shown("/Missions/fire/FireTruck"));
  EXPECT_FALSE(shown("/Missions/gym"));
  EXPECT_TRUE(shown("/Missions/fire/Flames/Smoke"));
  wait(3.0);
  EXPECT_FALSE(shown("/Missions/fire/Flames/Smoke"));
  // Shows that the smoke itself was hidden, not the parent it hangs under.
  EXPECT_TRUE(shown("/Missions/fire/Flames"));
}

INSTANTIATE_TEST_SUITE_P(Tags, GameplayMissions, ::testing::Values("fire", "gym"));

struct RefuelCase {
  int bus_no;
  int copy_shown;  ///< -1: none (bus number beyond the copies)
};

class GameplayRefuel : public GameplayTriggers, public ::testing::WithParamInterface<RefuelCase> {};

TEST_P(GameplayRefuel, HidesTheBusAndShowsItsCopy) {
  start_level(32, 0);
  // Saved after the start, so bus 0 is still the one being driven while the copy is picked from
  // the number stored at the moment of the touch.
  store->set_int(keys::BusNo, GetParam().bus_no);
  GameObject* finish = find("/Levels/Level_32/Finish_32");
  touch(finish);
  EXPECT_FALSE(finish->active_self());
  EXPECT_FALSE(shown("/Buses/Bus0"));
  EXPECT_FALSE(shown("/rcccam"));
  EXPECT_TRUE(shown("/Missions/Cut_scene_32"));
  EXPECT_TRUE(shown("/HUD/refuel_btn"));
  for (int b = 0; b < 7; ++b)
    EXPECT_EQ(shown("/Missions/Cut_scene_32/BusCopies/BusCopy" + std::to_string(b)), b == GetParam().copy_shown)
        << b;
  // The contact alone does not end the level; the refuel button's answer does that, 4 s after it
  // is given.
  EXPECT_FALSE(LevelController::complete);
}

// Copies exist for 0 to 6. The numbers 7 and -2 fall outside and show none, yet the rest of the
// change to the refuel scene still happens.
INSTANTIATE_TEST_SUITE_P(BusNumbers, GameplayRefuel,
                         ::testing::Values(RefuelCase{0, 0}, RefuelCase{4, 4}, RefuelCase{6, 6}, RefuelCase{7, -1},
                                           RefuelCase{-2, -1}));

TEST_F(GameplayTriggers, HiddenTouchedObjectIsStillTestedByLaterChecks) {
  // "Finish_32" hides the object, then the alert check still runs on the same contact: none matches here,
  // so a tag answers only its own checks even on a hidden object.
  start_level(32);
  GameObject* m = marker("fire");
  m->set_active(false);
  touch(m);  // the bus is shown, so its controller answers a hidden touched object too
  // The fire answer freezes the bus, so a kinematic body shows that the hidden object was
  // answered.
  EXPECT_TRUE(body().is_kinematic());
}

}  // namespace
}  // namespace busline
