// In-level buttons and the per-frame progress step, on the shipped driving scene.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

// Drives the pause, day and night, intro, instructions, refuel, home and restart actions on the
// loaded driving scene, and checks how a result flag becomes a saved key and a scene change.
// start_level stores the bus number before loading, then runs one frame so the scene has taken its
// first step. Tests then act through press, which uses the script's button command, or call the
// controller directly. Outcomes are read back from object visibility, the store and the static
// flags of LevelController.
class GameplayControls : public testing::GameFixture {
 protected:
  void start_level(int n, int bus = 0) {
    store->set_int(keys::BusNo, bus);
    load_level(n);
    frames(1);
  }
  LevelController& ctl() { return *find("/LevelController")->get_component<LevelController>(); }
  // The script answers an empty string when the press worked and a message when it did not.
  // ASSERT_EQ leaves only this helper, so after a failed press the calling test carries on.
  void press(const std::string& path) {
    std::string r = script("press " + path);
    ASSERT_EQ(r, "") << r;
  }
};

TEST_F(GameplayControls, PauseShowsTheAdvertFirstAndThePanelAfterOneAndAHalfSeconds) {
  start_level(4);
  press("/HUD/PauseButton");
  EXPECT_TRUE(shown("/AdvertCanvas/Advertisement_Panel"));
  EXPECT_FALSE(shown("/PauseCanvas/pausepanel"));
  wait(1.45);
  EXPECT_TRUE(shown("/AdvertCanvas/Advertisement_Panel"));
  // Checks at 1.45 s and 1.55 s after the press bracket the 1.5 s hand-over from advert to pause
  // panel.
  wait(0.1);
  EXPECT_FALSE(shown("/AdvertCanvas/Advertisement_Panel"));
  EXPECT_TRUE(shown("/PauseCanvas/pausepanel"));
  EXPECT_DOUBLE_EQ(time_scale(), 1.0);  // the level keeps running under the panel
  press("/PauseCanvas/pausepanel/Resume");
  EXPECT_FALSE(shown("/PauseCanvas/pausepanel"));
}

// The first resume comes at 0.5 s, before the pause panel is up, and does not cancel the pending
// hand-over: at 1.6 s the panel shows all the same. A resume after that closes it.
TEST_F(GameplayControls, ResumeBeforeTheAdvertEndsLeavesThePausePanelUp) {
  start_level(4);
  ctl().pause();
  wait(0.5);
  ctl().resume();
  wait(1.1);
  EXPECT_TRUE(shown("/PauseCanvas/pausepanel"));
  ctl().resume();
  EXPECT_FALSE(shown("/PauseCanvas/pausepanel"));
}

// The panels hold the bus at rest and give it back on resume, unless a stop's freeze had it first.
TEST_F(GameplayControls, PauseHoldsTheBusAndResumeGivesBackOnlyWhatItTook) {
  struct Case {
    const char* name;
    bool frozen_before;      // a stop had frozen the bus before the pause
    bool released_while_up;  // the stop's sequence let it go under the panel
    bool kinematic_after;    // after resume
  };
  const Case cases[] = {
      {"driving", false, false, false},
      {"frozen by a stop", true, false, true},
      {"stop ended under the panel", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_level(4);
    Rigidbody* rb = find("/Buses/Bus0")->get_component<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // Set before the press, because resume may free the bus only if the pause found it unfrozen.
    rb->set_kinematic(c.frozen_before);
    press("/HUD/PauseButton");
    EXPECT_TRUE(rb->is_kinematic()) << "held from the press on";
    wait(0.5);
    // At 0.5 s the advert is still up. A bus let go here must be held again by the check at 2 s,
    // and as the stop no longer claims it, resume sets it free.
    if (c.released_while_up) rb->set_kinematic(false);
    wait(1.5);
    EXPECT_TRUE(shown("/PauseCanvas/pausepanel"));
    EXPECT_TRUE(rb->is_kinematic()) << "held under the pause panel";
    press("/PauseCanvas/pausepanel/Resume");
    frames(1);
    EXPECT_EQ(rb->is_kinematic(), c.kinematic_after);
  }
}

TEST_F(GameplayControls, LosingFocusPausesTheLevelOnce) {
  for (const char* how : {"focus"}) {
    SCOPED_TRACE(how);
    start_level(4);
    engine->input().focus_lost = true;
    frames(1);
    engine->input().focus_lost = false;
    EXPECT_TRUE(shown("/AdvertCanvas/Advertisement_Panel"));
    wait(2);
    EXPECT_TRUE(shown("/PauseCanvas/pausepanel"));
    EXPECT_FALSE(shown("/AdvertCanvas/Advertisement_Panel")) << "one loss pauses once";
    engine->input().keys_held.clear();
    press("/PauseCanvas/pausepanel/Resume");
    frames(1);
    EXPECT_FALSE(shown("/PauseCanvas/pausepanel"));
  }
}

TEST_F(GameplayControls, LevelCanEndWhilePaused) {
  start_level(4);
  ctl().pause();
  wait(2);
  // The pause leaves the time scale at 1, so the finish trigger is still answered. The script
  // gives back an empty string only if its expect line held as well.
  EXPECT_EQ(script("enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_4/Finish\nframes 2\nexpect scene failcomplete"),
            "");
  EXPECT_EQ(store->get_int(keys::level_unlock(4)), 1);
}

TEST_F(GameplayControls, AdvertPanelCoversTheScreenAndTakesTouches) {
  start_level(4);
  GameObject* p = find("/AdvertCanvas/Advertisement_Panel");
  EXPECT_TRUE(p->get_component<UiRect>()->stretch);
  EXPECT_TRUE(p->get_component<Image>()->raycast_target);
  // Its canvas draws over every other canvas of the scene, so the panel is on top of every button.
  int order = p->parent()->get_component<Canvas>()->sort_order;
  for (const auto& o : engine->scene().objects())
    if (Canvas* c = o->get_component<Canvas>(); c && o.get() != p->parent()) {
      EXPECT_GT(order, c->sort_order) << o->path();
    }
}

TEST_F(GameplayControls, AdvertPanelTakesTheTouchesOfEveryButtonBeneathIt) {
  start_level(4);
  const char* buttons[] = {"/HUD/PauseButton", "/HUD/nbtn", "/rcc_convas_gp/Accelerator", "/rcc_convas_gp/SteerLeft"};
  // Aims at the centre of the button's rectangle. The layout and the hit test must use the same
  // 1280 by 720 screen, or the point could miss its button.
  auto hit = [&](const char* path) {
    Rect r = ui_rect(*find(path), 1280, 720);
    return ui_hit_test(engine->scene(), r.x + r.w / 2, r.y + r.h / 2, 1280, 720);
  };
  for (const char* b : buttons) {
    // Each button must answer before the pause; otherwise a null hit afterwards would not show
    // that the advert took the touch.
    UiHit h = hit(b);
    ASSERT_NE(h.button, nullptr) << b;
    EXPECT_EQ(&h.button->game_object(), find(b));
  }
  ctl().pause();
  for (const char* b : buttons) EXPECT_EQ(hit(b).button, nullptr) << b;
  wait(1.6);
  // The pause panel then takes over, and only its own buttons answer.
  EXPECT_EQ(hit("/HUD/PauseButton").button, nullptr);
  ASSERT_NE(hit("/PauseCanvas/pausepanel/Resume").button, nullptr);
}

TEST_F(GameplayControls, DayAndNightSwitchAllFiveThings) {
  start_level(4);
  SkyMaterial* day = find("/Sky/Day")->get_component<SkyMaterial>();
  SkyMaterial* night = find("/Sky/Night")->get_component<SkyMaterial>();
  // The second pass switches to night when it is night already, which must leave the same state.
  for (int twice = 0; twice < 2; ++twice) {
    ctl().switch_to_night();
    EXPECT_FALSE(shown("/dirlight"));
    EXPECT_TRUE(shown("/spotlight"));
    EXPECT_TRUE(shown("/HUD/dbtn"));
    EXPECT_FALSE(shown("/HUD/nbtn"));
    EXPECT_EQ(engine->scene().skybox(), night);
  }
  press("/HUD/dbtn");
  EXPECT_TRUE(shown("/dirlight"));
  EXPECT_FALSE(shown("/spotlight"));
  EXPECT_FALSE(shown("/HUD/dbtn"));
  EXPECT_TRUE(shown("/HUD/nbtn"));
  EXPECT_EQ(engine->scene().skybox(), day);
}

TEST_F(GameplayControls, OkHidesTheIntroPanel) {
  // Levels 21 to 30 show intro panels d1 to d10, so level 24 has d4 (24 - 20).
  start_level(24);
  EXPECT_TRUE(shown("/Intro/d4"));
  press("/Intro/d4/OK");
  for (int k = 1; k <= 10; ++k) EXPECT_FALSE(shown("/Intro/d" + std::to_string(k)));
  ctl().close_intro_panels();  // nothing shown: nothing changes
}

TEST_F(GameplayControls, InstructionsCloseButton) {
  start_level(35);
  EXPECT_TRUE(shown("/InstructionsCanvas/insructions_panel"));
  // The list counts from zero: level 35 reads entry 34.
  EXPECT_EQ(find("/InstructionsCanvas/insructions_panel/Text")->get_component<Text>()->text, ctl().level_instructions[34]);
  press("/InstructionsCanvas/insructions_panel/Close");
  EXPECT_FALSE(shown("/InstructionsCanvas/insructions_panel"));
}

struct RefuelArg {
  const char* arg;
  bool completes;
};

class GameplayRefuelButton : public GameplayControls, public ::testing::WithParamInterface<RefuelArg> {};

// The argument is matched exactly, so another case, a trailing space or an empty string neither
// starts the animator nor ends the level. The animator is switched on at once, while completion
// waits 4 s.
TEST_P(GameplayRefuelButton, OnlyRefuelCompletesFourSecondsLater) {
  start_level(32);
  ctl().level_button(GetParam().arg);
  EXPECT_EQ(find("/HUD/refuel_btn")->get_component<Animator>()->enabled(), GetParam().completes);
  wait(3.95);
  EXPECT_FALSE(LevelController::complete);
  frames(4);  // cover the rest of the 4 s (the load is requested, not yet done)
  EXPECT_EQ(LevelController::complete, GetParam().completes);
}

INSTANTIATE_TEST_SUITE_P(Args, GameplayRefuelButton,
                         ::testing::Values(RefuelArg{"refuel", true}, RefuelArg{"", false}, RefuelArg{"Refuel", false},
                                           RefuelArg{"REFUEL", false}, RefuelArg{"refuel ", false}));

TEST_F(GameplayControls, HomeClearsModeFlagsBeforeTheMenu) {
  start_level(4);
  ModeSelection::mode1_chosen = ModeSelection::mode2_chosen = ModeSelection::mode3_chosen = ModeSelection::mode4_chosen = true;
  EXPECT_NE(script("press /PauseCanvas/pausepanel/Home"), "");  // hidden: no finger reaches it
  EXPECT_TRUE(ModeSelection::mode1_chosen);
  ctl().home();
  EXPECT_FALSE(ModeSelection::mode1_chosen || ModeSelection::mode2_chosen || ModeSelection::mode3_chosen || ModeSelection::mode4_chosen);
  frames(1);
  EXPECT_EQ(engine->scene_name(), "mainmenu");
}

TEST_F(GameplayControls, RestartReloadsTheDrivingSceneByPosition) {
  start_level(6, 3);
  // Hiding the finish leaves a mark on the loaded scene. Its return shows that the scene was
  // loaded anew, and the controller handle must then point into the new scene.
  find("/Levels/Level_6/Finish")->set_active(false);
  ctl().restart();
  frames(2);
  EXPECT_EQ(engine->scene_name(), "gameplay");
  EXPECT_TRUE(shown("/Levels/Level_6/Finish"));
  EXPECT_TRUE(shown("/Buses/Bus3"));
  EXPECT_EQ(LevelController::instance.object(), find("/LevelController"));
}

// The progress step: which key a result writes, and ml1.
struct ProgressCase {
  int level;
  bool fail, complete;
  // key_written tells whether the level's unlock key becomes 1; ml1 is the expected
  // mode_end_reached.
  bool key_written, ml1;
};

class GameplayProgress : public GameplayControls, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(GameplayProgress, WritesTheShownLevelsKeyAndRequestsTheResult) {
  const ProgressCase& c = GetParam();
  start_level(c.level);
  // Set after start_level because creating the controller clears the result flags; the next frame
  // then reads them.
  LevelController::fail = c.fail;
  LevelController::complete = c.complete;
  frames(1);
  EXPECT_EQ(engine->scene_name(), "failcomplete");
  EXPECT_EQ(store->get_int(keys::level_unlock(c.level)), c.key_written ? 1 : 0);
  EXPECT_EQ(LevelController::mode_end_reached, c.ml1);
}

// Completing 10, 20 or 30 sets mode_end_reached, but completing 40 does not. A plain failure
// writes no key, while fail and complete together (level 21) still write it.
INSTANTIATE_TEST_SUITE_P(Results, GameplayProgress,
                         ::testing::Values(ProgressCase{5, false, true, true, false},
                                           ProgressCase{10, false, true, true, true},
                                           ProgressCase{20, false, true, true, true},
                                           ProgressCase{30, false, true, true, true},
                                           ProgressCase{40, false, true, true, false},
                                           ProgressCase{10, true, false, false, false},
                                           ProgressCase{21, true, true, true, false}));

TEST_F(GameplayControls, NoResultNoLoadAndTwoRootsWriteTwoKeys) {
  *LevelSelection::level_flag(3) = true;
  *LevelSelection::level_flag(9) = true;
  // Roots 3 and 9 are both shown by their flags while the saved level is 3. A completion writes
  // one key per shown root, so 9 is written although it is not the saved level, and 4 stays 0.
  store->set_int(keys::Level, 3);
  load("gameplay");
  frames(5);
  EXPECT_EQ(engine->scene_name(), "gameplay");
  LevelController::complete = true;
  frames(1);
  EXPECT_EQ(store->get_int(keys::level_unlock(3)), 1);
  EXPECT_EQ(store->get_int(keys::level_unlock(9)), 1);
  EXPECT_EQ(store->get_int(keys::level_unlock(4)), 0);
}

}  // namespace
}  // namespace busline
