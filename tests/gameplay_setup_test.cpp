// The driving scene's level set-up on the shipped scene file: what each level shows at its start.
#include <gtest/gtest.h>

#include "engine/render_components.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

class GameplaySetup : public testing::GameFixture {
 protected:
  /// Starts level `n` as the level selection would: its flag, "level" and the bus.
  void start_level(int n, int bus = 0) {
    store->set_int(keys::BusNo, bus);
    load_level(n);
  }
  LevelController& main_controller() { return *find("/LevelController")->get_component<LevelController>(); }
};

struct SetupCase {
  int level;
  bool scene1, scene1road, scene2, scene3, mode4, cube, parking;
  const char* intro;  ///< intro panel shown, or nullptr
  bool instructions;  ///< instructions panel and seat button
};

class GameplaySetupTable : public GameplaySetup, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(GameplaySetupTable, ShowsWhatTheLevelNeeds) {
  const SetupCase& c = GetParam();
  start_level(c.level, 2);
  for (int n = 1; n <= 40; ++n)
    EXPECT_EQ(shown("/Levels/Level_" + std::to_string(n)), n == c.level) << "level root " << n;
  EXPECT_EQ(shown("/Environment/scene1"), c.scene1);
  EXPECT_EQ(shown("/Environment/scene1road"), c.scene1road);
  EXPECT_EQ(shown("/Environment/scene2"), c.scene2);
  EXPECT_EQ(shown("/Environment/scene3"), c.scene3);
  EXPECT_EQ(shown("/Environment/Environmnt_mode4"), c.mode4);
  EXPECT_EQ(shown("/Environment/cube"), c.cube);
  EXPECT_EQ(shown("/HUD/parkbtn"), c.parking);
  EXPECT_EQ(shown("/parkingblocks"), c.parking);
  for (int k = 1; k <= 10; ++k) {
    std::string d = "/Intro/d" + std::to_string(k);
    EXPECT_EQ(shown(d), c.intro && d == c.intro) << d;
  }
  EXPECT_EQ(shown("/InstructionsCanvas/insructions_panel"), c.instructions);
  EXPECT_EQ(shown("/HUD/seat_button"), c.instructions);
  if (c.instructions) {
    EXPECT_EQ(find("/InstructionsCanvas/insructions_panel/Text")->get_component<Text>()->text,
              main_controller().level_instructions[static_cast<size_t>(c.level - 1)]);
  }
  // Every level: the chosen bus at its start point, the others hidden, stop cameras off, day sky.
  for (int b = 0; b < 7; ++b) EXPECT_EQ(shown("/Buses/Bus" + std::to_string(b)), b == 2) << "bus " << b;
  Vec3 at = find("/Buses/Bus2")->position();
  Vec3 want = find("/StartPoints/S" + std::to_string(c.level))->position();
  EXPECT_NEAR(at.x, want.x, 1e-3);
  EXPECT_NEAR(at.z, want.z, 1e-3);
  EXPECT_FALSE(shown("/StopRig/rcam"));
  EXPECT_FALSE(shown("/StopRig/lcam"));
  EXPECT_TRUE(shown("/rcccam"));
  EXPECT_EQ(engine->scene().skybox(), find("/Sky/Day")->get_component<SkyMaterial>());
  EXPECT_EQ(main_controller().level_number, c.level);
  EXPECT_EQ(main_controller().bus_number, 2);
  // Once per load: the chosen bus's own controller does not repeat the level's set-up.
  EXPECT_EQ(ad_service.calls("hide_top_left"), 1);
  EXPECT_EQ(ad_service.calls("hide_bottom_left"), 1);
  EXPECT_EQ(ad_service.calls("hide_bottom_right"), 1);
  EXPECT_EQ(ad_service.calls("hide_top_right"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GameplaySetupTable,
    ::testing::Values(
        //         lvl  s1     road   s2     s3     m4     cube   park   intro      instr
        SetupCase{1, true, true, false, false, false, true, false, nullptr, false},
        SetupCase{10, true, true, false, false, false, true, false, nullptr, false},
        SetupCase{11, false, true, true, false, false, false, false, nullptr, false},
        SetupCase{12, false, true, true, false, false, false, false, nullptr, false},
        SetupCase{13, false, false, true, false, false, false, false, nullptr, false},
        SetupCase{20, false, false, true, false, false, false, false, nullptr, false},
        SetupCase{21, false, false, false, true, false, false, true, "/Intro/d1", false},
        SetupCase{29, false, false, false, true, false, false, true, "/Intro/d9", false},
        SetupCase{30, false, false, false, true, true, false, true, "/Intro/d10", true},
        SetupCase{31, false, true, false, false, true, true, false, nullptr, true},
        SetupCase{40, false, true, false, false, true, true, false, nullptr, true}),
    [](const ::testing::TestParamInfo<SetupCase>& i) { return "Level" + std::to_string(i.param.level); });

TEST_F(GameplaySetup, CreationClearsResultFlagsAndRegistersTheNeverHiddenController) {
  LevelController::fail = true;
  LevelController::complete = true;
  LevelController::mode_end_reached = true;
  start_level(5);
  EXPECT_FALSE(LevelController::fail);
  EXPECT_FALSE(LevelController::complete);
  EXPECT_FALSE(LevelController::mode_end_reached);
  ASSERT_TRUE(LevelController::instance);
  EXPECT_EQ(LevelController::instance.object(), find("/LevelController"));
  // The waiting passengers' animators are fetched at the start step.
  for (size_t i = 0; i < main_controller().tourists.size(); ++i)
    EXPECT_EQ(main_controller().tourist_animators[i].object(), main_controller().tourists[i].get()) << "anim" << i + 1;
  EXPECT_EQ(main_controller().passenger_look_target.get(), engine->scene().find_with_tag("see1"));
}

TEST_F(GameplaySetup, LevelRootFollowsTheFlagsWhileTheStartFollowsTheSavedLevel) {
  // After a completion the result screen advances "level" but leaves the flag.
  *LevelSelection::level_flag(7) = true;
  *LevelSelection::level_flag(3) = true;
  store->set_int(keys::Level, 8);
  load("gameplay");
  EXPECT_TRUE(shown("/Levels/Level_3"));
  EXPECT_TRUE(shown("/Levels/Level_7"));
  EXPECT_FALSE(shown("/Levels/Level_8"));
  EXPECT_NEAR(find("/Buses/Bus0")->position().x, find("/StartPoints/S8")->position().x, 1e-3);
}

TEST_F(GameplaySetup, TwoFlagsLeaveEachEnvironmentAsTheLastGroupSetsIt) {
  *LevelSelection::level_flag(13) = true;  // hides scene1road, shows scene2
  *LevelSelection::level_flag(25) = true;  // hides scene2, shows scene3 and d5
  store->set_int(keys::Level, 13);
  load("gameplay");
  EXPECT_FALSE(shown("/Environment/scene1road"));
  EXPECT_FALSE(shown("/Environment/scene2"));
  EXPECT_TRUE(shown("/Environment/scene3"));
  EXPECT_TRUE(shown("/Intro/d5"));
}

TEST_F(GameplaySetup, NoFlagShowsNoRootButStillPlacesTheBus) {
  store->set_int(keys::Level, 4);
  load("gameplay");
  for (int n = 1; n <= 40; ++n) EXPECT_FALSE(shown("/Levels/Level_" + std::to_string(n)));
  EXPECT_TRUE(shown("/Buses/Bus0"));
  EXPECT_NEAR(find("/Buses/Bus0")->position().x, find("/StartPoints/S4")->position().x, 1e-3);
}

// Mends: saved values outside what the scene holds never crash the start step.
struct OutOfRange {
  int level, bus;
  int start_point;  ///< start point used
  int bus_shown;    ///< bus put on the road
};

class GameplayOutOfRange : public GameplaySetup, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(GameplayOutOfRange, ClampsLookUpsAndFallsBackToBusZero) {
  const OutOfRange& c = GetParam();
  store->set_int(keys::Level, c.level);
  store->set_int(keys::BusNo, c.bus);
  load("gameplay");
  frames(2);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(shown("/Buses/Bus" + std::to_string(b)), b == c.bus_shown) << b;
  GameObject* bus = find("/Buses/Bus" + std::to_string(c.bus_shown));
  EXPECT_NEAR(bus->position().x, find("/StartPoints/S" + std::to_string(c.start_point))->position().x, 1e-3);
  EXPECT_EQ(store->get_int(keys::Level), c.level);  // the saved key is left as it is
  EXPECT_EQ(main_controller().level_number, c.level);
}

INSTANTIATE_TEST_SUITE_P(Mends, GameplayOutOfRange,
                         ::testing::Values(OutOfRange{41, 3, 40, 3}, OutOfRange{0, 0, 1, 0}, OutOfRange{-5, 1, 1, 1},
                                           OutOfRange{7, 7, 7, 0}, OutOfRange{7, -1, 7, 0},
                                           OutOfRange{1000, 99, 40, 0}));

TEST_F(GameplaySetup, ControllerWithNoReferencesDoesNothing) {
  // A bare controller (every reference empty, no lists) survives every call-in, handler and answer.
  const char* bare = R"({"objects":[{"name":"C","components":[{"type":"gameplay"}]},{"name":"T","tag":"Finish_32"},
    {"name":"F","tag":"fire"},{"name":"A","tag":"alert"},{"name":"P","tag":"pickpoint3"},
    {"name":"D","tag":"destination2"},{"name":"Civilian_Female01"}]})";
  store->set_int(keys::Level, 33);
  load_json("bare", bare);
  auto* g = find("/C")->get_component<LevelController>();
  g->pause();
  g->resume();
  g->close_intro_panels();
  g->switch_to_night();
  g->switch_to_day();
  g->close_instructions();
  g->level_button("refuel");
  wait(4.05);
  EXPECT_TRUE(LevelController::complete);  // the refuel sequence still ends the level

  LevelController::complete = false;
  load_json("bare", bare);
  g = find("/C")->get_component<LevelController>();
  // "Finish_32" last, since it hides the controller's own object and so pauses its sequences.
  for (const char* t : {"/F", "/A", "/P", "/D", "/Civilian_Female01", "/T"}) g->on_trigger_enter(*find(t));
  wait(16);
  EXPECT_FALSE(find("/C")->active_self());
  EXPECT_FALSE(LevelController::complete);
}

}  // namespace
}  // namespace busline
