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
  start_sequence(advert_then_pause());
  // The advertisement panel is up from here on, so the bus stops in this frame, not the next.
  hold_while_paused();
}

Rigidbody* LevelController::driven_body() const {
  if (bus_number < 0 || static_cast<size_t>(bus_number) >= buses.size()) return nullptr;
  GameObject* bus = buses[static_cast<size_t>(bus_number)].get();
  return bus ? bus->get_component<Rigidbody>() : nullptr;
}

bool LevelController::road_covered() const {
  if (pause_panel.active_in_hierarchy() || advert_panel.active_in_hierarchy()) return true;
  if (instructions_panel.active_in_hierarchy()) return true;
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
  if (pause_panel.active_in_hierarchy()) panel = pause_panel.get();
  else if (instructions_panel.active_in_hierarchy()) panel = instructions_panel.get();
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
  pause_panel.set_active(false);
}

void LevelController::restart() { reload_scene(current_scene_index()); }

void LevelController::home() {
  // The load happens at the end of the frame, so the mode flags are clear before the menu starts.
  load_scene(scenes::MainMenu);
  ModeSelection::clear_modes();
}

void LevelController::close_intro_panels() {
  for (int k = 1; k <= 10; ++k) intro_panel(k).set_active(false);
}

void LevelController::switch_to_night() {
  daylight.set_active(false);
  night_lights.set_active(true);
  day_button.set_active(true);
  night_button.set_active(false);
  if (night_sky) scene().set_skybox(night_sky.get());
}

void LevelController::switch_to_day() {
  daylight.set_active(true);
  night_lights.set_active(false);
  day_button.set_active(false);
  night_button.set_active(true);
  if (day_sky) scene().set_skybox(day_sky.get());
}

void LevelController::level_button(std::string btn) {
  if (btn != kRefuel) return;
  if (refuel_button)
    if (Animator* a = refuel_button->get_component<Animator>()) a->set_enabled(true);
  start_sequence(finish_after_refuel());
}

Sequence LevelController::advert_then_pause() {
  advert_panel.set_active(true);
  co_await wait(kAdvertBeforePause);
  advert_panel.set_active(false);
  pause_panel.set_active(true);
}

Sequence LevelController::finish_after_refuel() {
  co_await wait(kRefuelToFinish);
  complete = true;
}

}  // namespace busline
