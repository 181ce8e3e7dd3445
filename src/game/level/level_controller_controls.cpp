// In-level buttons and their timed sequences.
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/ui_focus.h"
#include "game/level/level_controller.h"
#include "game/menus/mode_selection.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
constexpr const char* kRefuel = "refuel";
constexpr double kAdvertBeforePause = 1.5;  // s
constexpr double kRefuelToFinish = 4.0;     // s

void collect_buttons(GameObject& o, std::vector<Button*>& out) {
  if (Button* b = o.get_component<Button>(); b && b->is_active_and_enabled() && b->interactable) out.push_back(b);
  for (GameObject* ch : o.children()) collect_buttons(*ch, out);
}
}  // namespace

void LevelController::pause() {
  start_sequence(PauseDelay());
  // The advertisement panel is up from here on, so the bus stops in this frame, not the next.
  hold_while_paused();
}

Rigidbody* LevelController::driven_body() const {
  if (BUS_NUMBER < 0 || static_cast<size_t>(BUS_NUMBER) >= BUSES_GAMEPLAY.size()) return nullptr;
  GameObject* bus = BUSES_GAMEPLAY[static_cast<size_t>(BUS_NUMBER)].get();
  return bus ? bus->get_component<Rigidbody>() : nullptr;
}

bool LevelController::road_covered() const {
  if (pausepanel.active_in_hierarchy() || Advertisement_Panel.active_in_hierarchy()) return true;
  if (insructions_panel.active_in_hierarchy()) return true;
  for (int k = 1; k <= 10; ++k)
    if (intro_panel(k).active_in_hierarchy()) return true;
  return false;
}

void LevelController::hold_while_paused() {
  // While a panel covers the road the bus stands, whoever drives it; letting go gives back the
  // speed it had. A stop's own freeze is the stop's to end (see Rigidbody::set_held).
  const bool covered = road_covered();
  if (Rigidbody* rb = driven_body()) rb->set_held(covered);
  focus_panel_button();
}

void LevelController::focus_panel_button() {
  // The focus starts on a newly shown panel's way out, so Enter closes it however the level was
  // started; the pause panel offers RESUME first.
  GameObject* panel = nullptr;
  if (pausepanel.active_in_hierarchy()) panel = pausepanel.get();
  else if (insructions_panel.active_in_hierarchy()) panel = insructions_panel.get();
  else
    for (int k = 1; k <= 10 && !panel; ++k)
      if (intro_panel(k).active_in_hierarchy()) panel = intro_panel(k).get();
  if (panel == focused_panel_) return;
  focused_panel_ = panel;
  if (!panel) return;
  std::vector<Button*> buttons;
  collect_buttons(*panel, buttons);
  if (Button* way_out = back_button(buttons)) {
    clear_focus(scene());
    way_out->focused = true;
  }
}

void LevelController::resume() {
  set_time_scale(1);
  pausepanel.set_active(false);
}

void LevelController::restart() { reload_scene(current_scene_index()); }

void LevelController::home() {
  // The load happens at the end of the frame, so the mode flags are clear before the menu starts.
  load_scene(scenes::MainMenu);
  ModeSelection::clear_modes();
}

void LevelController::ok() {
  for (int k = 1; k <= 10; ++k) intro_panel(k).set_active(false);
}

void LevelController::nightmode() {
  dirlight.set_active(false);
  spotlight.set_active(true);
  dbtn.set_active(true);
  nbtn.set_active(false);
  if (m2) scene().set_skybox(m2.get());
}

void LevelController::daymode() {
  dirlight.set_active(true);
  spotlight.set_active(false);
  dbtn.set_active(false);
  nbtn.set_active(true);
  if (m1) scene().set_skybox(m1.get());
}

void LevelController::gp_buttons(std::string btn) {
  if (btn != kRefuel) return;
  if (refuel_btn)
    if (Animator* a = refuel_btn->get_component<Animator>()) a->set_enabled(true);
  start_sequence(delay_finish());
}

Sequence LevelController::PauseDelay() {
  Advertisement_Panel.set_active(true);
  co_await wait(kAdvertBeforePause);
  Advertisement_Panel.set_active(false);
  pausepanel.set_active(true);
}

Sequence LevelController::delay_finish() {
  co_await wait(kRefuelToFinish);
  complete = true;
}

}  // namespace busline
