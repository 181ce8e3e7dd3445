// In-level buttons and their timed sequences.
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "game/level/level_controller.h"
#include "game/menus/mode_selection.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
constexpr const char* kRefuel = "refuel";
constexpr double kAdvertBeforePause = 1.5;  // s
constexpr double kRefuelToFinish = 4.0;     // s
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

void LevelController::hold_while_paused() {
  const bool paused = pausepanel.active_in_hierarchy() || Advertisement_Panel.active_in_hierarchy();
  Rigidbody* rb = driven_body();
  if (paused) {
    pause_held_ = true;
    // A stop sequence may let the bus go while the panel shows; it stays held, and goes on resume.
    if (rb && !rb->is_kinematic()) {
      rb->set_velocity({0, 0, 0});
      rb->set_kinematic(true);
      pause_froze_ = true;
    }
    return;
  }
  if (!pause_held_) return;
  pause_held_ = false;
  if (pause_froze_ && rb) {
    rb->set_velocity({0, 0, 0});
    rb->set_kinematic(false);
  }
  pause_froze_ = false;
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
