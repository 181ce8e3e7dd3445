#include "game/results/result_screen.h"

#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/level/level_controller.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
#include "game/replay/replay_keeper.h"

namespace busline {

namespace {
/// Seconds the advertisement panel covers the screen before the result shows.
constexpr double kAdvertisementSeconds = 1.5;

/// a + b clamped to the 32-bit range: a balance never wraps round to a negative number.
int32_t saturating_add(int32_t a, int32_t b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}
}  // namespace

int32_t ResultScreen::reward_for(int32_t level) const {
  if (level < 0 || static_cast<size_t>(level) >= level_rewards.size()) return 0;
  return level_rewards[static_cast<size_t>(level)];
}

void ResultScreen::start() {
  // Both flags set shows both panels and still pays: the fail panel's sequence starts first.
  if (LevelController::fail) start_sequence(show_fail_panel());
  if (LevelController::complete) {
    start_sequence(show_complete_panel());
    PrefsStore& store = prefs();
    const int32_t level = store.get_int(keys::Level);
    store.set_int(keys::Points, saturating_add(store.get_int(keys::Points), reward_for(level)));
    const int32_t advanced = saturating_add(level, 1);
    store.set_int(keys::Level, advanced);
    // The unlock the driving scene wrote, this reward and the next level now go to disk together
    // (in the store's next flush of its own, or next()'s).
    store.commit_group();
    // A documented trace line, kept word for word (nothing reads it): the level now saved.
    log_info(std::to_string(advanced) + "levelnumbr_complete");
  }
}

Sequence ResultScreen::show_fail_panel() { return show_after_advertisement(&ResultScreen::fail_panel); }

Sequence ResultScreen::show_complete_panel() { return show_after_advertisement(&ResultScreen::complete_panel); }

Sequence ResultScreen::show_after_advertisement(ObjRef ResultScreen::*panel) {
  advert_panel.set_active(true);
  co_await wait(kAdvertisementSeconds);
  advert_panel.set_active(false);
  (this->*panel).set_active(true);
}

void ResultScreen::next() {
  PrefsStore& store = prefs();
  store.set_int(keys::NextLevel, 1);
  store.flush();
  load_scene(LevelController::mode_end_reached ? scenes::ModeSelection : scenes::LevelSelection);
}

void ResultScreen::restart() {
  // After a win the start step has already advanced "level"; put it back so the
  // driving scene replays the level just won rather than set up the next one.
  // Once per screen: a second tap before the scene changes must not step back twice.
  if (LevelController::complete && !level_restored_) {
    level_restored_ = true;
    PrefsStore& store = prefs();
    store.set_int(keys::Level, saturating_add(store.get_int(keys::Level), -1));
  }
  load_scene(scenes::Gameplay);
}

void ResultScreen::watch() { request_watch(); }

void ResultScreen::home() {
  load_scene(scenes::MainMenu);
  // The load happens at the end of the frame, so clearing after the request is safe.
  ModeSelection::clear_modes();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(ResultScreen, "failcomplete") {
  t.field("complete", &ResultScreen::complete_panel);
  t.field("fail", &ResultScreen::fail_panel);
  t.field("Advertisement_Panel", &ResultScreen::advert_panel);
  t.field("TOTAL_POINTS", &ResultScreen::level_rewards);
  t.sequence("FailDelay", &ResultScreen::show_fail_panel);
  t.sequence("CompleteDelay", &ResultScreen::show_complete_panel);
  t.handler("next", &ResultScreen::next);
  t.handler("restart", &ResultScreen::restart);
  t.handler("home", &ResultScreen::home);
  t.handler("watch", &ResultScreen::watch);
}
