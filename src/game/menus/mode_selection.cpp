#include "game/menus/mode_selection.h"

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

void ModeSelection::choose(bool& flag) {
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

void ModeSelection::mode1() { choose(mode1_chosen); }
void ModeSelection::mode2() { choose(mode2_chosen); }
void ModeSelection::mode3() { choose(mode3_chosen); }
void ModeSelection::mode4() { choose(mode4_chosen); }
void ModeSelection::back() { load_scene(scenes::CarSelection); }
void ModeSelection::open_gas_station_link() { open_web_link(links::GasStation); }

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(ModeSelection, "modeselection") {
  t.handler("mode1", &ModeSelection::mode1);
  t.handler("mode2", &ModeSelection::mode2);
  t.handler("mode3", &ModeSelection::mode3);
  t.handler("mode4", &ModeSelection::mode4);
  t.handler("back", &ModeSelection::back);
  t.handler("Gas_Station", &ModeSelection::open_gas_station_link);
}
