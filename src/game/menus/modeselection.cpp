#include "game/menus/modeselection.h"

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/menus/web_links.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
/// True for the level that follows the last of a mode (11, 21, 31) or the last level (41).
bool past_end_of_mode(int level) { return level == 11 || level == 21 || level == 31 || level == 41; }
}  // namespace

void modeselection::choose(bool& flag) {
  load_scene(scenes::LevelSelection);
  // The result screen's next button after levels 10, 20 and 30 comes here with
  // "Next_Level" = 1 still pending and the old mode flag set. Left alone, the
  // level selection would bounce the player straight back here; withdraw both
  // so it starts with exactly the mode just chosen and no stale request.
  if (prefs().get_int(keys::NextLevel) == 1 && past_end_of_mode(prefs().get_int(keys::Level))) {
    prefs().set_int(keys::NextLevel, 0);
    clear_modes();
  }
  flag = true;
}

void modeselection::mode1() { choose(m1); }
void modeselection::mode2() { choose(m2); }
void modeselection::mode3() { choose(m3); }
void modeselection::mode4() { choose(m4); }
void modeselection::back() { load_scene(scenes::CarSelection); }
void modeselection::Gas_Station() { open_web_link(links::GasStation); }

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(modeselection) {
  t.handler("mode1", &modeselection::mode1);
  t.handler("mode2", &modeselection::mode2);
  t.handler("mode3", &modeselection::mode3);
  t.handler("mode4", &modeselection::mode4);
  t.handler("back", &modeselection::back);
  t.handler("Gas_Station", &modeselection::Gas_Station);
}
