// The per-frame step: the one place that turns the result flags into unlocks and the result screen.
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs_store.h"
#include "game/level/level_controller.h"
#include "game/score/passenger_comfort.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

void LevelController::update() {
  // Once a frame, on the level controller; a bus's controller leaves it to that one.
  if (instance.get() != this) return;
  // A player who leaves the window finds the level paused on return (Escape is the pause
  // button's key, through menu navigation).
  const bool paused = pause_panel.active_in_hierarchy() || advert_panel.active_in_hierarchy();
  if (input().focus_lost && !paused && !fail && !complete) pause();
  hold_while_paused();
  if ((fail || complete) && result_requested_) {
    // Still here a frame after asking: the result screen was refused (the engine logged why).
    // The level stops where it is, asked once; the win's unlock is dropped, since the reward
    // that belongs with it can no longer be paid, and half a win is never saved.
    if (!result_refused_) {
      result_refused_ = true;
      freeze(true);
      prefs().abandon_group();
    }
    return;
  }
  // The load waits for the end of the frame, so the unlock writes below still happen.
  if (fail || complete) {
    load_scene(scenes::FailComplete);
    result_requested_ = true;
  }
  for (int n = 1; n <= 40; ++n) {
    if (!(level_root(n).active_in_hierarchy() && complete)) continue;
    // The unlock waits in a group for the result screen's reward and next level, so the store's
    // own flush, a few frames earlier, never saves the unlock without what the win pays.
    prefs().begin_group();
    prefs().set_int(keys::level_unlock(n), 1);
    save_level_stars(n);
    if (n == 10 || n == 20 || n == 30) mode_end_reached = true;
  }
}

}  // namespace busline
