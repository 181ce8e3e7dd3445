#include "game/menus/level_selection.h"

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
/// Game seconds from a level button to the load of the driving scene.
constexpr double kBreakSeconds = 4.0;
/// Game seconds the advertisement panel stays up.
constexpr double kPanelSeconds = 2.0;

bool lockable(int n) { return n >= 2 && n <= 40 && n % 10 != 1; }
}  // namespace

ObjRef* LevelSelection::lock_of(int n) {
  static ObjRef LevelSelection::*const locks[40] = {nullptr, &LevelSelection::lock2, &LevelSelection::lock3, &LevelSelection::lock4, &LevelSelection::lock5, &LevelSelection::lock6, &LevelSelection::lock7, &LevelSelection::lock8, &LevelSelection::lock9, &LevelSelection::lock10, &LevelSelection::lock11, &LevelSelection::lock12, &LevelSelection::lock13, &LevelSelection::lock14, &LevelSelection::lock15, &LevelSelection::lock16, &LevelSelection::lock17, &LevelSelection::lock18, &LevelSelection::lock19, &LevelSelection::lock20, &LevelSelection::lock21, &LevelSelection::lock22, &LevelSelection::lock23, &LevelSelection::lock24, &LevelSelection::lock25, &LevelSelection::lock26, &LevelSelection::lock27, &LevelSelection::lock28, &LevelSelection::lock29, &LevelSelection::lock30, nullptr, &LevelSelection::lock32, &LevelSelection::lock33, &LevelSelection::lock34, &LevelSelection::lock35, &LevelSelection::lock36, &LevelSelection::lock37, &LevelSelection::lock38, &LevelSelection::lock39, &LevelSelection::lock40};
  if (n < 1 || n > 40 || !locks[n - 1]) return nullptr;
  return &(this->*locks[n - 1]);
}

void LevelSelection::start() {
  loading.set_active(false);
  set_time_scale(1);

  // Each set flag overrides the earlier ones: the highest-numbered one wins.
  if (ModeSelection::m1) {
    panel1.set_active(true);
    panel2.set_active(false);
    panel3.set_active(false);
    panel4.set_active(false);
  }
  if (ModeSelection::m2) {
    panel2.set_active(true);
    panel1.set_active(false);
    panel3.set_active(false);
    panel4.set_active(false);
  }
  if (ModeSelection::m3) {
    panel3.set_active(true);
    panel2.set_active(false);
    panel1.set_active(false);
    panel4.set_active(false);
  }
  if (ModeSelection::m4) {
    panel4.set_active(true);
    panel3.set_active(false);
    panel2.set_active(false);
    panel1.set_active(false);
  }

  for (int n = 2; n <= 40; ++n) {
    if (!lockable(n)) continue;
    if (ObjRef* lock = lock_of(n)) lock->set_active(prefs().get_int(keys::level_unlock(n - 1)) != 1);
  }

  for (int n = 1; n <= 40; ++n) *level_flag(n) = false;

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

void LevelSelection::choose_level(int n) {
  start_sequence(Advertisement_Play());
  invoke("load", kBreakSeconds);
  *level_flag(n) = true;
  prefs().set_int(keys::Level, n);
}

Sequence LevelSelection::Advertisement_Play() {
  ads().hide_banner(BannerCorner::top_left);
  ads().hide_banner(BannerCorner::top_right);
  Advertsmnt_Panel.set_active(true);
  co_await wait(kPanelSeconds);
  Advertsmnt_Panel.set_active(false);
  ads().show_interstitial();
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
  ads().show_banner(BannerCorner::bottom_left);
  ads().show_banner(BannerCorner::bottom_right);
  loading.set_active(true);
}

void LevelSelection::load() { load_scene(scenes::Gameplay); }

void LevelSelection::back() {
  load_scene(scenes::ModeSelection);
  ModeSelection::clear_modes();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(LevelSelection, "levelselection") {
  t.field("lock2", &LevelSelection::lock2);
  t.field("lock3", &LevelSelection::lock3);
  t.field("lock4", &LevelSelection::lock4);
  t.field("lock5", &LevelSelection::lock5);
  t.field("lock6", &LevelSelection::lock6);
  t.field("lock7", &LevelSelection::lock7);
  t.field("lock8", &LevelSelection::lock8);
  t.field("lock9", &LevelSelection::lock9);
  t.field("lock10", &LevelSelection::lock10);
  t.field("lock11", &LevelSelection::lock11);
  t.field("lock12", &LevelSelection::lock12);
  t.field("lock13", &LevelSelection::lock13);
  t.field("lock14", &LevelSelection::lock14);
  t.field("lock15", &LevelSelection::lock15);
  t.field("lock16", &LevelSelection::lock16);
  t.field("lock17", &LevelSelection::lock17);
  t.field("lock18", &LevelSelection::lock18);
  t.field("lock19", &LevelSelection::lock19);
  t.field("lock20", &LevelSelection::lock20);
  t.field("lock21", &LevelSelection::lock21);
  t.field("lock22", &LevelSelection::lock22);
  t.field("lock23", &LevelSelection::lock23);
  t.field("lock24", &LevelSelection::lock24);
  t.field("lock25", &LevelSelection::lock25);
  t.field("lock26", &LevelSelection::lock26);
  t.field("lock27", &LevelSelection::lock27);
  t.field("lock28", &LevelSelection::lock28);
  t.field("lock29", &LevelSelection::lock29);
  t.field("lock30", &LevelSelection::lock30);
  t.field("loading", &LevelSelection::loading);
  t.field("panel1", &LevelSelection::panel1);
  t.field("panel2", &LevelSelection::panel2);
  t.field("panel3", &LevelSelection::panel3);
  t.field("panel4", &LevelSelection::panel4);
  t.field("lock32", &LevelSelection::lock32);
  t.field("lock33", &LevelSelection::lock33);
  t.field("lock34", &LevelSelection::lock34);
  t.field("lock35", &LevelSelection::lock35);
  t.field("lock36", &LevelSelection::lock36);
  t.field("lock37", &LevelSelection::lock37);
  t.field("lock38", &LevelSelection::lock38);
  t.field("lock39", &LevelSelection::lock39);
  t.field("lock40", &LevelSelection::lock40);
  t.field("Advertsmnt_Panel", &LevelSelection::Advertsmnt_Panel);
  t.sequence("Advertisement_Play", &LevelSelection::Advertisement_Play);
  t.handler("load", &LevelSelection::load);
  t.handler("back", &LevelSelection::back);
  t.handler("level1", &LevelSelection::level1);
  t.handler("level2", &LevelSelection::level2);
  t.handler("level3", &LevelSelection::level3);
  t.handler("level4", &LevelSelection::level4);
  t.handler("level5", &LevelSelection::level5);
  t.handler("level6", &LevelSelection::level6);
  t.handler("level7", &LevelSelection::level7);
  t.handler("level8", &LevelSelection::level8);
  t.handler("level9", &LevelSelection::level9);
  t.handler("level10", &LevelSelection::level10);
  t.handler("level11", &LevelSelection::level11);
  t.handler("level12", &LevelSelection::level12);
  t.handler("level13", &LevelSelection::level13);
  t.handler("level14", &LevelSelection::level14);
  t.handler("level15", &LevelSelection::level15);
  t.handler("level16", &LevelSelection::level16);
  t.handler("level17", &LevelSelection::level17);
  t.handler("level18", &LevelSelection::level18);
  t.handler("level19", &LevelSelection::level19);
  t.handler("level20", &LevelSelection::level20);
  t.handler("level21", &LevelSelection::level21);
  t.handler("level22", &LevelSelection::level22);
  t.handler("level23", &LevelSelection::level23);
  t.handler("level24", &LevelSelection::level24);
  t.handler("level25", &LevelSelection::level25);
  t.handler("level26", &LevelSelection::level26);
  t.handler("level27", &LevelSelection::level27);
  t.handler("level28", &LevelSelection::level28);
  t.handler("level29", &LevelSelection::level29);
  t.handler("level30", &LevelSelection::level30);
  t.handler("level31", &LevelSelection::level31);
  t.handler("level32", &LevelSelection::level32);
  t.handler("level33", &LevelSelection::level33);
  t.handler("level34", &LevelSelection::level34);
  t.handler("level35", &LevelSelection::level35);
  t.handler("level36", &LevelSelection::level36);
  t.handler("level37", &LevelSelection::level37);
  t.handler("level38", &LevelSelection::level38);
  t.handler("level39", &LevelSelection::level39);
  t.handler("level40", &LevelSelection::level40);
}
