// The level selection on its real scene file: locks, mode panels, the level
// buttons' advertisement break and the automatic start of the next level.
#include <string>

#include "engine/ui.h"
#include "game/menus/level_selection.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Ten levels to a panel, with n from 1 to 40. The n - 1 keeps level 10 on panel 1 (9 / 10 + 1) and
// puts level 11 on panel 2.
std::string button_path(int n) { return "/Canvas/panel" + std::to_string((n - 1) / 10 + 1) + "/Level" + std::to_string(n); }

// Together with a check of one particular flag, a count of 1 proves that no other level is chosen.
int flags_set() {
  int count = 0;
  for (int n = 1; n <= 40; ++n) count += *LevelSelection::level_flag(n) ? 1 : 0;
  return count;
}

class LevelSelectionTest : public GameFixture {};

TEST_F(LevelSelectionTest, FreshInstallLocksAllButTheFirstLevelOfEachMode) {
  load(scenes::LevelSelection);
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameObject* lock = find(button_path(n) + "/Lock");
    // True for 1, 11, 21 and 31. These buttons have no Lock child at all, so the lookup gives null
    // and not a hidden object.
    const bool first_of_mode = n % 10 == 1;
    if (first_of_mode) {
      EXPECT_EQ(lock, nullptr);
    } else {
      ASSERT_NE(lock, nullptr);
      EXPECT_TRUE(lock->active_self());
    }
  }
}

TEST_F(LevelSelectionTest, OnlyAnUnlockKeyOfExactlyOneOpensTheNextLevel) {
  // The key of one level opens the one after it: completing 9 opens 10. Any value other than 1,
  // such as 2 or -1, leaves the lock in place.
  struct Case {
    int completed;  ///< the level whose unlock key is set
    int value;
    int level;
    bool locked;
  } cases[] = {{1, 1, 2, false}, {1, 2, 2, true}, {9, 1, 10, false},
               {19, 1, 20, false}, {29, -1, 30, true}, {39, 1, 40, false}};
  for (const Case& c : cases) {
    const std::string key = keys::level_unlock(c.completed);
    SCOPED_TRACE(key);
    // Written before the load, since the locks are set from the store when the scene starts.
    store->set_int(key, c.value);
    load(scenes::LevelSelection);
    EXPECT_EQ(find(button_path(c.level) + "/Lock")->active_self(), c.locked);
    // Put back so that the next case starts with this level locked again.
    store->set_int(key, 0);
  }
}

TEST_F(LevelSelectionTest, ALockCoversItsButtonAndTakesItsTouches) {
  // Without a mode flag the panel with these buttons would not be the one chosen, and a hidden
  // button cannot be hit.
  ModeSelection::mode1_chosen = true;
  load(scenes::LevelSelection);
  auto hit_at_centre = [&](int n) {
    Rect r = ui_rect(*find(button_path(n)), 1280, 720);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, 1280);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.y + r.h, 720);
    return ui_hit_test(engine->scene(), r.x + r.w / 2, r.y + r.h / 2, 1280, 720);
  };
  UiHit open = hit_at_centre(1);
  ASSERT_NE(open.button, nullptr);
  EXPECT_EQ(&open.button->game_object(), find(button_path(1)));
  // The lock lies over the button and is hit itself, so the touch ends there and does not fall
  // through to the level beneath.
  UiHit locked = hit_at_centre(2);
  EXPECT_EQ(locked.button, nullptr);
  EXPECT_EQ(locked.element, find(button_path(2) + "/Lock"));
}

TEST_F(LevelSelectionTest, HighestSetModeFlagChoosesThePanel) {
  // With modes 1 and 3 both set, the higher one wins and just its panel is shown.
  ModeSelection::mode1_chosen = true;
  ModeSelection::mode3_chosen = true;
  load(scenes::LevelSelection);
  EXPECT_FALSE(shown("/Canvas/panel1"));
  EXPECT_FALSE(shown("/Canvas/panel2"));
  EXPECT_TRUE(shown("/Canvas/panel3"));
  EXPECT_FALSE(shown("/Canvas/panel4"));
}

TEST_F(LevelSelectionTest, LevelButtonRunsTheBreakAndLoadsTheDrivingSceneFourSecondsLater) {
  ModeSelection::mode2_chosen = true;
  load(scenes::LevelSelection);
  EXPECT_FALSE(shown("/Canvas/loading"));
  ASSERT_EQ(script("press /Canvas/panel2/Level12"), "");
  // The first step of the break runs inside the press.
  EXPECT_EQ(ad_service.calls("hide_top_left"), 1);
  EXPECT_EQ(ad_service.calls("hide_top_right"), 1);
  EXPECT_TRUE(shown("/Canvas/Advertsmnt_Panel"));
  // The break's panel covers the level buttons: a second level cannot be chosen.
  Rect r = ui_rect(*find(button_path(11)), 1280, 720);
  EXPECT_EQ(ui_hit_test(engine->scene(), r.x + r.w / 2, r.y + r.h / 2, 1280, 720).button, nullptr);
  EXPECT_TRUE(*LevelSelection::level_flag(12));
  EXPECT_EQ(flags_set(), 1);
  EXPECT_EQ(store->get_int(keys::Level), 12);

  // The break ends 2 seconds after the press: nothing yet at 1.9, everything done at 2.1.
  wait(1.9);
  EXPECT_EQ(ad_service.calls("show_interstitial"), 0);
  EXPECT_TRUE(shown("/Canvas/Advertsmnt_Panel"));
  wait(0.2);
  EXPECT_FALSE(shown("/Canvas/Advertsmnt_Panel"));
  EXPECT_TRUE(shown("/Canvas/loading"));
  for (const char* call : {"show_interstitial", "show_top_left", "show_top_right", "show_bottom_left", "show_bottom_right"})
    EXPECT_EQ(ad_service.calls(call), 1) << call;

  wait(1.8);  // 3.9 s after the press
  EXPECT_EQ(engine->scene_name(), scenes::LevelSelection);
  // Brings the total to 1.9 + 0.2 + 1.8 + 0.2 = 4.1 seconds, just past the scene change at 4.
  wait(0.2);
  EXPECT_EQ(engine->scene_name(), scenes::Gameplay);
  EXPECT_TRUE(*LevelSelection::level_flag(12));
  EXPECT_EQ(store->get_int(keys::Level), 12);
}

TEST_F(LevelSelectionTest, AutomaticStartActsOnTheSavedLevel) {
  struct Case {
    // 11, 21 and 31 open a new mode and 41 lies past the last level, so these go to the mode
    // selection. 1 starts directly, and 0 and 57 start nothing.
    int level;
    const char* scene_after;  ///< 4.1 s after the start
    int flag;                 ///< level flag set, 0: none
  } cases[] = {{6, scenes::Gameplay, 6},           {1, scenes::Gameplay, 1},
               {40, scenes::Gameplay, 40},         {11, scenes::ModeSelection, 0},
               {21, scenes::ModeSelection, 0},     {31, scenes::ModeSelection, 0},
               {41, scenes::ModeSelection, 0},     {0, scenes::LevelSelection, 0},
               {57, scenes::LevelSelection, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Level and mode flags survive a scene load, so the case before would otherwise show up in the
    // counts below.
    ProcessFlags::reset_all();
    ModeSelection::mode1_chosen = true;
    *LevelSelection::level_flag(3) = true;  // left over from the level before
    store->set_int(keys::NextLevel, 1);
    store->set_int(keys::Level, c.level);
    load(scenes::LevelSelection);
    // The request is used up by the start, even for a level that leads nowhere, so it cannot fire
    // again on the next visit.
    EXPECT_EQ(store->get_int(keys::NextLevel), 0);
    // The old flag goes in every case, so a new start never leaves two levels chosen.
    EXPECT_FALSE(*LevelSelection::level_flag(3));
    EXPECT_EQ(flags_set(), c.flag ? 1 : 0);
    if (c.flag) {
      EXPECT_TRUE(*LevelSelection::level_flag(c.flag));
    }
    // Forwarding to the mode selection withdraws the finished mode's flag.
    bool forwarded = std::string(c.scene_after) == scenes::ModeSelection;
    // For 0 and 57 the player stays on this screen, so the mode has to stay chosen too.
    EXPECT_EQ(ModeSelection::mode1_chosen, !forwarded);
    wait(4.1);
    EXPECT_EQ(engine->scene_name(), c.scene_after);
  }
}

TEST_F(LevelSelectionTest, NoRequestMeansNoAutomaticStartAndNoWrite) {
  load(scenes::LevelSelection);
  // Looking for a request must not create the key when there is none.
  EXPECT_FALSE(store->has_key(keys::NextLevel));
  // Longer than the 4 seconds an automatic start takes, so a late one would be noticed.
  wait(4.1);
  EXPECT_EQ(engine->scene_name(), scenes::LevelSelection);
  EXPECT_EQ(ad_service.calls("hide_top_left"), 0);
}

TEST_F(LevelSelectionTest, BackClearsEveryModeFlag) {
  // Two flags are set because clearing only the mode whose panel is shown would leave the other
  // behind.
  ModeSelection::mode2_chosen = true;
  ModeSelection::mode4_chosen = true;
  load(scenes::LevelSelection);
  ASSERT_EQ(script("press /Canvas/Back\nframes 2\nexpect scene modeselection"), "");
  EXPECT_FALSE(ModeSelection::mode1_chosen || ModeSelection::mode2_chosen || ModeSelection::mode3_chosen || ModeSelection::mode4_chosen);
}

}  // namespace
}  // namespace busline::testing
