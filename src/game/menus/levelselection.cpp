/*
 * Drives the level screen from saved progress and the mode flags. start() shows one mode's panel,
 * refreshes the lock overlays, resets the level flags and, if a next-level request is pending,
 * either returns to the mode selection or starts that level itself. Starting a level goes through
 * choose_level(), which launches the advertisement break and, independently of it, a timed call of
 * load(). The chosen level is passed on in two ways, as a process-wide flag and as the saved level
 * number.
 */
#include "game/menus/levelselection.h"

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/menus/modeselection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
/// Game seconds from a level button to the load of the driving scene.
constexpr double kBreakSeconds = 4.0;
/// Game seconds the advertisement panel stays up.
constexpr double kPanelSeconds = 2.0;

// True for the levels whose lock follows saved progress. The first level of each mode is left out:
// 11 % 10 and 31 % 10 are both 1, while 12 % 10 is 2 and passes.
bool lockable(int n) { return n >= 2 && n <= 40 && n % 10 != 1; }
}  // namespace

// Finds the overlay through a table of member pointers, so that start() can loop over separately
// named fields.
ObjRef* levelselection::lock_of(int n) {
  // Level n sits at index n - 1, so lock_of(12) reads entry 11, which is lock12. The null entries
  // at 0 and 30 stand for levels 1 and 31, which have no overlay. The table is shared by all
  // instances; applying an entry to this picks the object's own field.
  static ObjRef levelselection::*const locks[40] = {nullptr, &levelselection::lock2, &levelselection::lock3, &levelselection::lock4, &levelselection::lock5, &levelselection::lock6, &levelselection::lock7, &levelselection::lock8, &levelselection::lock9, &levelselection::lock10, &levelselection::lock11, &levelselection::lock12, &levelselection::lock13, &levelselection::lock14, &levelselection::lock15, &levelselection::lock16, &levelselection::lock17, &levelselection::lock18, &levelselection::lock19, &levelselection::lock20, &levelselection::lock21, &levelselection::lock22, &levelselection::lock23, &levelselection::lock24, &levelselection::lock25, &levelselection::lock26, &levelselection::lock27, &levelselection::lock28, &levelselection::lock29, &levelselection::lock30, nullptr, &levelselection::lock32, &levelselection::lock33, &levelselection::lock34, &levelselection::lock35, &levelselection::lock36, &levelselection::lock37, &levelselection::lock38, &levelselection::lock39, &levelselection::lock40};
  // The range tests come first so that the table is never indexed outside 0 to 39.
  if (n < 1 || n > 40 || !locks[n - 1]) return nullptr;
  return &(this->*locks[n - 1]);
}

void levelselection::start() {
  loading.set_active(false);
  // The delays of the break are in game seconds, so they match real time only at scale 1.
  set_time_scale(1);

  // Each set flag overrides the earlier ones: the highest-numbered one wins.
  if (modeselection::m1) {
    // With no mode flag set, none of these four blocks runs and the panels keep the state they
    // already have.
    panel1.set_active(true);
    panel2.set_active(false);
    panel3.set_active(false);
    panel4.set_active(false);
  }
  if (modeselection::m2) {
    panel2.set_active(true);
    panel1.set_active(false);
    panel3.set_active(false);
    panel4.set_active(false);
  }
  if (modeselection::m3) {
    panel3.set_active(true);
    panel2.set_active(false);
    panel1.set_active(false);
    panel4.set_active(false);
  }
  // Tested last, so m4 wins over the others: with m2 and m4 both set, panel2 is shown first and
  // then hidden here.
  if (modeselection::m4) {
    panel4.set_active(true);
    panel3.set_active(false);
    panel2.set_active(false);
    panel1.set_active(false);
  }

  for (int n = 2; n <= 40; ++n) {
    if (!lockable(n)) continue;
    // The lock of level n looks at the unlock key of level n - 1: lock 2 is hidden when the key
    // for level 1 is 1. Any other value keeps the overlay shown.
    if (ObjRef* lock = lock_of(n)) lock->set_active(prefs().get_int(keys::level_unlock(n - 1)) != 1);
  }

  // Clears the choice of an earlier visit. This must stay ahead of choose_level() below, or the
  // flag it sets would be wiped.
  for (int n = 1; n <= 40; ++n) *level_flag(n) = false;

  // Without a pending request the screen simply waits for a button.
  if (prefs().get_int(keys::NextLevel) != 1) return;
  int level = prefs().get_int(keys::Level);
  // Modes hold ten levels each, so 11, 21 and 31 open the next mode and 41 lies past the last
  // level. These go to the mode selection instead of starting directly.
  bool first_of_next_mode = level == 11 || level == 21 || level == 31 || level == 41;
  if (first_of_next_mode) {
    load_scene(scenes::ModeSelection);
    // The mode just finished is over: the mode selection should set the only flag.
    modeselection::clear_modes();
  } else if (level >= 1 && level <= 40) {
    // Same path as a press of the level's button, advertisement break included.
    choose_level(level);
  }
  // Withdraws the request whichever branch ran, also for a level outside 1 to 41; otherwise the
  // next visit would act on it again.
  prefs().set_int(keys::NextLevel, 0);
}

// Callers must pass 1 to 40, since the pointer from level_flag() is dereferenced unchecked.
// start() tests the range before calling.
void levelselection::choose_level(int n) {
  start_sequence(Advertisement_Play());
  // Runs beside the break rather than after it: the panel takes 2 of the 4 seconds, which leaves
  // about 2 for the interstitial call and the loading panel.
  invoke("load", kBreakSeconds);
  *level_flag(n) = true;
  prefs().set_int(keys::Level, n);
}

Sequence levelselection::Advertisement_Play() {
  ads().hide_banner(BannerCorner::top_left);
  ads().hide_banner(BannerCorner::top_right);
  Advertsmnt_Panel.set_active(true);
  // Everything below resumes only after this wait, while the timer for load() keeps running.
  co_await wait(kPanelSeconds);
  Advertsmnt_Panel.set_active(false);
  ads().show_interstitial();
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
  // The bottom banners are requested here although only the top two were hidden at the beginning
  // of the break.
  ads().show_banner(BannerCorner::bottom_left);
  ads().show_banner(BannerCorner::bottom_right);
  // Stays up until the timer set in choose_level() replaces the scene.
  loading.set_active(true);
}

// Invoked by the name "load", so the handler registered under that name must remain.
void levelselection::load() { load_scene(scenes::Gameplay); }

// Withdrawing the mode flags matters because start() lets the highest one win: a leftover m4 would
// hide the panel of a newly chosen mode 1.
void levelselection::back() {
  load_scene(scenes::ModeSelection);
  modeselection::clear_modes();
}

}  // namespace busline

using namespace busline;

// Ties the string names to members. A name used elsewhere as a string, such as "load" in
// choose_level(), must be changed in both places.
BUSLINE_COMPONENT(levelselection) {
  t.field("lock2", &levelselection::lock2);
  t.field("lock3", &levelselection::lock3);
  t.field("lock4", &levelselection::lock4);
  t.field("lock5", &levelselection::lock5);
  t.field("lock6", &levelselection::lock6);
  t.field("lock7", &levelselection::lock7);
  t.field("lock8", &levelselection::lock8);
  t.field("lock9", &levelselection::lock9);
  t.field("lock10", &levelselection::lock10);
  t.field("lock11", &levelselection::lock11);
  t.field("lock12", &levelselection::lock12);
  t.field("lock13", &levelselection::lock13);
  t.field("lock14", &levelselection::lock14);
  t.field("lock15", &levelselection::lock15);
  t.field("lock16", &levelselection::lock16);
  t.field("lock17", &levelselection::lock17);
  t.field("lock18", &levelselection::lock18);
  t.field("lock19", &levelselection::lock19);
  t.field("lock20", &levelselection::lock20);
  t.field("lock21", &levelselection::lock21);
  t.field("lock22", &levelselection::lock22);
  t.field("lock23", &levelselection::lock23);
  t.field("lock24", &levelselection::lock24);
  t.field("lock25", &levelselection::lock25);
  t.field("lock26", &levelselection::lock26);
  t.field("lock27", &levelselection::lock27);
  t.field("lock28", &levelselection::lock28);
  t.field("lock29", &levelselection::lock29);
  t.field("lock30", &levelselection::lock30);
  t.field("loading", &levelselection::loading);
  t.field("panel1", &levelselection::panel1);
  t.field("panel2", &levelselection::panel2);
  t.field("panel3", &levelselection::panel3);
  t.field("panel4", &levelselection::panel4);
  // There is no lock31 entry, matching the null in the table of lock_of().
  t.field("lock32", &levelselection::lock32);
  t.field("lock33", &levelselection::lock33);
  t.field("lock34", &levelselection::lock34);
  t.field("lock35", &levelselection::lock35);
  t.field("lock36", &levelselection::lock36);
  t.field("lock37", &levelselection::lock37);
  t.field("lock38", &levelselection::lock38);
  t.field("lock39", &levelselection::lock39);
  t.field("lock40", &levelselection::lock40);
  t.field("Advertsmnt_Panel", &levelselection::Advertsmnt_Panel);
  t.sequence("Advertisement_Play", &levelselection::Advertisement_Play);
  t.handler("load", &levelselection::load);
  t.handler("back", &levelselection::back);
  // Each level button has its own handler name, from level1 to level40.
  t.handler("level1", &levelselection::level1);
  t.handler("level2", &levelselection::level2);
  t.handler("level3", &levelselection::level3);
  t.handler("level4", &levelselection::level4);
  t.handler("level5", &levelselection::level5);
  t.handler("level6", &levelselection::level6);
  t.handler("level7", &levelselection::level7);
  t.handler("level8", &levelselection::level8);
  t.handler("level9", &levelselection::level9);
  t.handler("level10", &levelselection::level10);
  t.handler("level11", &levelselection::level11);
  t.handler("level12", &levelselection::level12);
  t.handler("level13", &levelselection::level13);
  t.handler("level14", &levelselection::level14);
  t.handler("level15", &levelselection::level15);
  t.handler("level16", &levelselection::level16);
  t.handler("level17", &levelselection::level17);
  t.handler("level18", &levelselection::level18);
  t.handler("level19", &levelselection::level19);
  t.handler("level20", &levelselection::level20);
  t.handler("level21", &levelselection::level21);
  t.handler("level22", &levelselection::level22);
  t.handler("level23", &levelselection::level23);
  t.handler("level24", &levelselection::level24);
  t.handler("level25", &levelselection::level25);
  t.handler("level26", &levelselection::level26);
  t.handler("level27", &levelselection::level27);
  t.handler("level28", &levelselection::level28);
  t.handler("level29", &levelselection::level29);
  t.handler("level30", &levelselection::level30);
  t.handler("level31", &levelselection::level31);
  t.handler("level32", &levelselection::level32);
  t.handler("level33", &levelselection::level33);
  t.handler("level34", &levelselection::level34);
  t.handler("level35", &levelselection::level35);
  t.handler("level36", &levelselection::level36);
  t.handler("level37", &levelselection::level37);
  t.handler("level38", &levelselection::level38);
  t.handler("level39", &levelselection::level39);
  t.handler("level40", &levelselection::level40);
}
