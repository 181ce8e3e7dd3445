/*
 * Prepares the level choice for one of four modes of ten levels and leads from a chosen level to
 * the driving scene. start() shows the panel of the set ModeSelection flag, sets the locks from
 * saved progress, places the focus and then answers a pending "Next_Level" request. Choosing a
 * level, by button or by that request, runs choose_level(), which starts two timed paths side by
 * side: the advertisement break and the delayed scene load. The mode flags are process-wide, so
 * both ways back to the mode selection clear them.
 */
#include "game/menus/level_selection.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "engine/ui_focus.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
/// Game seconds from a level button to the load of the driving scene.
constexpr double kBreakSeconds = 4.0;
/// Game seconds the advertisement panel stays up.
constexpr double kPanelSeconds = 2.0;

// The first level of each mode (1, 11, 21, 31) has no lock to drive; 12 passes, since 12 % 10 is
// 2.
bool lockable(int n) { return n >= 2 && n <= 40 && n % 10 != 1; }
}  // namespace

ObjRef* LevelSelection::lock_of(int n) {
  if (n < 1 || n > 40 || n == 1 || n == 31) return nullptr;
  return &locks[static_cast<size_t>(n - 1)];
}

void LevelSelection::start() {
  loading_panel.set_active(false);
  set_time_scale(1);

  // Each set flag overrides the earlier ones: the highest-numbered one wins.
  if (ModeSelection::mode1_chosen) {
    mode1_panel.set_active(true);
    mode2_panel.set_active(false);
    mode3_panel.set_active(false);
    mode4_panel.set_active(false);
  }
  if (ModeSelection::mode2_chosen) {
    mode2_panel.set_active(true);
    mode1_panel.set_active(false);
    mode3_panel.set_active(false);
    mode4_panel.set_active(false);
  }
  if (ModeSelection::mode3_chosen) {
    mode3_panel.set_active(true);
    mode2_panel.set_active(false);
    mode1_panel.set_active(false);
    mode4_panel.set_active(false);
  }
  if (ModeSelection::mode4_chosen) {
    mode4_panel.set_active(true);
    mode3_panel.set_active(false);
    mode2_panel.set_active(false);
    mode1_panel.set_active(false);
  }

  // A level opens once the one before it is recorded: lock 5 hides when the entry for level 4 is 1
  // and shows for any other value.
  for (int n = 2; n <= 40; ++n) {
    if (!lockable(n)) continue;
    if (ObjRef* lock = lock_of(n)) lock->set_active(prefs().get_int(keys::level_unlock(n - 1)) != 1);
  }

  // Cleared before the request below is handled, as choose_level() sets one of these flags again.
  for (int n = 1; n <= 40; ++n) *level_flag(n) = false;
  // Runs after the panels and locks are set, because it reads which of them are active.
  focus_next_level();

  if (prefs().get_int(keys::NextLevel) != 1) return;
  int level = prefs().get_int(keys::Level);
  bool first_of_next_mode = level == 11 || level == 21 || level == 31 || level == 41;
  if (first_of_next_mode) {
    load_scene(scenes::ModeSelection);
    // The mode just finished is over: the mode selection should set the only flag.
    ModeSelection::clear_modes();
  } else if (level >= 1 && level <= 40) {
    choose_level(level);
  }
  prefs().set_int(keys::NextLevel, 0);
}

namespace {
Button* level_button(GameObject& o, const std::string& handler) {
  if (Button* b = o.get_component<Button>(); b && b->handler == handler) return b;
  for (GameObject* ch : o.children())
    if (Button* b = level_button(*ch, handler)) return b;
  return nullptr;
}
}  // namespace

void LevelSelection::focus_next_level() {
  // The focus waits on the level to play next: the first open one not yet completed (else the
  // mode's last), so Enter goes on where the player left off.
  const ObjRef* panels[4] = {&mode1_panel, &mode2_panel, &mode3_panel, &mode4_panel};
  // Mode 2 covers levels 11 to 20: with 11 and 12 recorded and 13 not, the focus goes to 13. Only
  // the first active panel is served.
  for (int mode = 1; mode <= 4; ++mode) {
    GameObject* panel = panels[mode - 1]->get();
    if (!panel || !panel->active_in_hierarchy()) continue;
    const int first = 10 * mode - 9, last = 10 * mode;
    int next = last;
    for (int n = first; n <= last; ++n) {
      const ObjRef* lock = lock_of(n);
      const bool open = !lockable(n) || !lock || !lock->active_in_hierarchy();
      if (!open) {
        next = std::max(first, n - 1);
        break;
      }
      if (prefs().get_int(keys::level_unlock(n)) != 1) {
        next = n;
        break;
      }
    }
    if (Button* b = level_button(*panel, "level" + std::to_string(next))) {
      clear_focus(scene());
      b->focused = true;
    }
    return;
  }
}

// The advertisement panel takes 2 of the 4 seconds, so the loading panel stands for about the last
// 2. The name "load" must match the handler registered below.
void LevelSelection::choose_level(int n) {
  start_sequence(advert_break());
  invoke("load", kBreakSeconds);
  *level_flag(n) = true;
  prefs().set_int(keys::Level, n);
}

Sequence LevelSelection::advert_break() {
  ads().hide_banner(BannerCorner::top_left);
  ads().hide_banner(BannerCorner::top_right);
  advert_panel.set_active(true);
  co_await wait(kPanelSeconds);
  advert_panel.set_active(false);
  ads().show_interstitial();
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
  ads().show_banner(BannerCorner::bottom_left);
  ads().show_banner(BannerCorner::bottom_right);
  loading_panel.set_active(true);
}

void LevelSelection::load_level() { load_scene(scenes::Gameplay); }

// Without the clearing, a mode 4 flag left set would override a later choice of mode 1 in start().
void LevelSelection::back() {
  load_scene(scenes::ModeSelection);
  ModeSelection::clear_modes();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(LevelSelection, "levelselection") {
  // The last argument is the slot of the first name: lock2 goes to locks[1], and lock32 below to
  // locks[31].
  t.fields("lock", 2, 30, &LevelSelection::locks, 1);
  t.field("loading", &LevelSelection::loading_panel);
  t.field("panel1", &LevelSelection::mode1_panel);
  t.field("panel2", &LevelSelection::mode2_panel);
  t.field("panel3", &LevelSelection::mode3_panel);
  t.field("panel4", &LevelSelection::mode4_panel);
  t.fields("lock", 32, 40, &LevelSelection::locks, 31);
  t.field("Advertsmnt_Panel", &LevelSelection::advert_panel);
  t.sequence("Advertisement_Play", &LevelSelection::advert_break);
  t.handler("load", &LevelSelection::load_level);
  t.handler("back", &LevelSelection::back);
  t.handlers("level", 1, 40, &LevelSelection::choose_level);
}
