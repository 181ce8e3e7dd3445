// The per-frame step: the one place that turns the result flags into unlocks and the result screen.
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs_store.h"
#include "game/level/gameplay.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

void gameplay::update() {
  // Once a frame, on the level controller; a bus's controller leaves it to that one.
  if (instance.get() != this) return;
  // A player who leaves the window, or reaches for Escape, finds the level paused on return.
  const InputState& in = input();
  const bool escape = in.key("escape");
  const bool paused = pausepanel.active_in_hierarchy() || Advertisement_Panel.active_in_hierarchy();
  if ((in.focus_lost || (escape && !escape_was_held_)) && !paused && !fail && !complete) pause();
  escape_was_held_ = escape;
  hold_while_paused();
  // The load waits for the end of the frame, so the unlock writes below still happen.
  if (fail || complete) load_scene(scenes::FailComplete);
  for (int n = 1; n <= 40; ++n) {
    if (!(level_root(n).active_in_hierarchy() && complete)) continue;
    prefs().set_int(keys::level_unlock(n), 1);
    if (n == 10 || n == 20 || n == 30) ml1 = true;
  }
}

}  // namespace busline
