// The result screen on its shipped scene: which panel shows when, the reward,
// the level advance, and where each button leads.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/ui.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "game/results/result_screen.h"
#include "test_support.h"

namespace busline {
namespace {

// Opens the shipped result scene with a chosen ending, then checks the panels, the saved keys and
// the scene each button leads to. open() sets the static LevelController flags before loading,
// because the screen pays the reward and advances the level in its start step. Tests that depend
// on the saved level or points must therefore write those keys before calling open(). Buttons are
// pressed only after waiting 1.6 s, when the advertisement panel has given way to the result.
// press() returns the script's error text, empty on success.
class ResultScreenTest : public testing::GameFixture {
 protected:
  void open(bool failed, bool completed) {
    LevelController::fail = failed;
    LevelController::complete = completed;
    load(scenes::FailComplete);
  }
  int32_t key(const char* name) const { return store->get_int(name); }
  std::string press(const std::string& path) { return script("press " + path); }
};

struct PanelCase {
  const char* name;
  bool fail, complete;
  bool fail_shown, complete_shown;
};

// The two waits bracket the change of panels: at 1.45 s the advertisement still covers the result,
// and at 1.55 s it is gone. With neither flag set it never appears. With both set, both result
// panels show, so neither ending takes precedence.
TEST_F(ResultScreenTest, PanelShowsAfterTheAdvertisementPanel) {
  const std::vector<PanelCase> cases = {
      {"failed", true, false, true, false},
      {"completed", false, true, false, true},
      {"both flags", true, true, true, true},
      {"neither flag", false, false, false, false},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.fail, c.complete);
    const bool any = c.fail || c.complete;
    EXPECT_EQ(shown("/Canvas/Advertisement_Panel"), any);
    wait(1.45);
    EXPECT_EQ(shown("/Canvas/Advertisement_Panel"), any);
    EXPECT_FALSE(shown("/Canvas/fail"));
    EXPECT_FALSE(shown("/Canvas/complete"));
    wait(0.1);
    EXPECT_FALSE(shown("/Canvas/Advertisement_Panel"));
    EXPECT_EQ(shown("/Canvas/fail"), c.fail_shown);
    EXPECT_EQ(shown("/Canvas/complete"), c.complete_shown);
  }
}

// The list is indexed by level number, so 41 entries serve levels 1 to 40 and entry 0 is a filler
// worth nothing. The loop starts at 2 because each level is compared with the one before it.
TEST_F(ResultScreenTest, ShippedRewardsGrowAndCoverEveryLevel) {
  load(scenes::FailComplete);
  auto* fc = find("/Results")->get_component<ResultScreen>();
  ASSERT_NE(fc, nullptr);
  ASSERT_EQ(fc->level_rewards.size(), 41u);
  EXPECT_EQ(fc->level_rewards[0], 0);
  for (size_t n = 2; n <= 40; ++n) EXPECT_GT(fc->level_rewards[n], fc->level_rewards[n - 1]) << n;
}

TEST_F(ResultScreenTest, EveryButtonIsBoundToTheScreen) {
  load(scenes::FailComplete);
  std::vector<std::string> bound;
  // A std::function, since the lambda has to call itself for the children. The walk also reaches
  // the result panels, which are still hidden at this point.
  std::function<void(GameObject*)> visit = [&](GameObject* o) {
    if (auto* b = o->get_component<Button>()) {
      EXPECT_EQ(b->component, "failcomplete") << o->path();
      EXPECT_EQ(b->target.get(), find("/Results")) << o->path();
      bound.push_back(o->path() + ":" + b->handler);
    }
    for (GameObject* c : o->children()) visit(c);
  };
  visit(find("/Canvas"));
  // The order is that of the walk, parents before children and siblings in scene order, so moving
  // a button in the scene changes this list too.
  EXPECT_EQ(bound, (std::vector<std::string>{"/Canvas/complete/Next:next", "/Canvas/complete/Restart:restart",
                                             "/Canvas/complete/Home:home", "/Canvas/complete/Watch:watch",
                                             "/Canvas/fail/Restart:restart", "/Canvas/fail/Home:home"}));
  // The advertisement panel covers the whole screen and swallows touches.
  GameObject* ad = find("/Canvas/Advertisement_Panel");
  EXPECT_TRUE(ad->get_component<UiRect>()->stretch);
  EXPECT_TRUE(ad->get_component<Image>()->raycast_target);
}

struct RewardCase {
  const char* name;
  int32_t points_before, level_before;
  int32_t points_after, level_after;
};

// Level 7 pays 100 + 25 * 7 = 275, taking 1000 to 1275. Level 4 pays 200 with only 50 left below
// INT32_MAX, so the sum stops at the maximum. Level numbers outside the list, such as -3 or 41,
// must not index it: they pay nothing, yet the level still goes up by one.
TEST_F(ResultScreenTest, CompletionPaysOnceAndAdvancesTheLevel) {
  // Shipped rewards are 100 + 25 * N.
  const std::vector<RewardCase> cases = {
      {"level 1", 0, 1, 125, 2},
      {"level 7 on a balance", 1000, 7, 1275, 8},
      {"level 40 goes to 41", 5, 40, 1105, 41},
      {"missing level pays entry 0", 10, 0, 10, 1},
      {"negative level pays nothing", 10, -3, 10, -2},
      {"level past the list pays nothing", 10, 41, 10, 42},
      {"points saturate instead of wrapping", INT32_MAX - 50, 4, INT32_MAX, 5},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    store->set_int(keys::Points, c.points_before);
    store->set_int(keys::Level, c.level_before);
    open(false, true);
    // Checked right after the load, with no waiting, so the reward cannot depend on the
    // advertisement panel closing.
    EXPECT_EQ(key(keys::Points), c.points_after);
    EXPECT_EQ(key(keys::Level), c.level_after);
    // Paid in the start step only: later frames add nothing.
    wait(2.0);
    EXPECT_EQ(key(keys::Points), c.points_after);
    EXPECT_EQ(key(keys::Level), c.level_after);
  }
}

// The wait runs past the moment the fail panel appears, so a late write would be caught as well.
TEST_F(ResultScreenTest, FailureWritesNoKey) {
  store->set_int(keys::Points, 300);
  store->set_int(keys::Level, 9);
  open(true, false);
  wait(2.0);
  EXPECT_EQ(key(keys::Points), 300);
  EXPECT_EQ(key(keys::Level), 9);
  EXPECT_FALSE(store->has_key(keys::NextLevel));
}

struct NextCase {
  bool ml1;
  const char* scene;
};

TEST_F(ResultScreenTest, NextFlushesTheRequestAndPicksTheMenu) {
  for (const NextCase& c : {NextCase{false, scenes::LevelSelection}, NextCase{true, scenes::ModeSelection}}) {
    SCOPED_TRACE(c.scene);
    store->set_int(keys::Level, 10);
    open(false, true);
    // Set once the screen has started, so the menu must be chosen later than the start step.
    LevelController::mode_end_reached = c.ml1;
    wait(1.6);
    ASSERT_EQ(press("/Canvas/complete/Next"), "");
    // The request is on disk at once, not only in memory.
    PrefsStore reader(store->path());
    EXPECT_EQ(reader.get_int(keys::NextLevel), 1);
    // Winning level 10 had already moved the key to 11 when the screen opened; the button adds
    // only the request.
    EXPECT_EQ(reader.get_int(keys::Level), 11);
    frames(1);
    EXPECT_EQ(engine->scene_name(), c.scene);
  }
}

// After a win the key has already gone from 6 to 7, so the button must take it back to 6. After a
// failure it never moved and must be left alone. Both cases therefore expect 6.
TEST_F(ResultScreenTest, RestartReplaysTheLevelJustPlayed) {
  struct Case {
    const char* name;
    bool complete;
    const char* panel;
    int32_t level_after_press;
  };
  for (const Case& c : {Case{"after a win", true, "/Canvas/complete/Restart", 6},
                        Case{"after a failure", false, "/Canvas/fail/Restart", 6}}) {
    SCOPED_TRACE(c.name);
    store->set_int(keys::Level, 6);
    open(!c.complete, c.complete);
    wait(1.6);
    // Two taps in one frame step back once only.
    ASSERT_EQ(press(std::string(c.panel)), "");
    // The scene has not changed yet, so this second press still reaches the button. Stepping back
    // again would give 5.
    ASSERT_EQ(press(std::string(c.panel)), "");
    EXPECT_EQ(key(keys::Level), c.level_after_press);
    frames(2);
    EXPECT_EQ(engine->scene_name(), scenes::Gameplay);
  }
}

TEST_F(ResultScreenTest, HomeForgetsTheModeAndGoesToTheMainMenu) {
  for (const char* panel : {"/Canvas/complete/Home", "/Canvas/fail/Home"}) {
    SCOPED_TRACE(panel);
    ModeSelection::mode2_chosen = ModeSelection::mode4_chosen = true;
    // The ending has to match the panel whose button is pressed, since only that panel is shown.
    const bool won = std::string(panel).find("complete") != std::string::npos;
    open(!won, won);
    wait(1.6);
    ASSERT_EQ(press(panel), "");
    EXPECT_FALSE(ModeSelection::mode1_chosen || ModeSelection::mode2_chosen || ModeSelection::mode3_chosen || ModeSelection::mode4_chosen);
    frames(1);
    EXPECT_EQ(engine->scene_name(), scenes::MainMenu);
  }
}

// The scene holds the component alone, with no panels to find. Two seconds go past the time when
// they would be switched, so that step must cope with their absence. The win still advances the
// level to 1, and with no reward list in the scene the points stay at 0.
TEST_F(ResultScreenTest, MissingPanelsDoNothing) {
  LevelController::complete = LevelController::fail = true;
  load_json("bare", R"({"objects": [{"name": "Results", "components": [{"type": "failcomplete"}]}]})");
  wait(2.0);
  EXPECT_EQ(key(keys::Level), 1);
  EXPECT_EQ(key(keys::Points), 0);
}

}  // namespace
}  // namespace busline
