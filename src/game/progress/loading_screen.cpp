/*
 * Resets the game speed, then runs a timed sequence that opens the main menu; start reaches that
 * sequence through its registered name, so both "Loading" strings must match.
 */
#include "game/progress/loading_screen.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/type_builder.h"
#include "game/progress/scene_names.h"

namespace busline {

void LoadingScreen::start() {
  set_time_scale(1);
  // Started by name, as the screen's authored sequence is.
  call_handler(*this, "Loading");
}

Sequence LoadingScreen::load_after_pause() {
  co_await wait_realtime(3.0);
  co_await wait_realtime(6.0);
  load_scene(scenes::MainMenu);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(LoadingScreen, "loading") { t.sequence("Loading", &LoadingScreen::load_after_pause); }
