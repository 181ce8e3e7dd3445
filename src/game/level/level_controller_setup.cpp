// Creation and start steps of the level controller, and the instructions panel.
#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/scene.h"
#include "game/driving/driving_score.h"
#include "game/level/level_controller.h"
#include "game/score/passenger_comfort.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/tags.h"

namespace busline {

namespace {
constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 40;
}  // namespace

ObjRef LevelController::level_root(int n) const {
  return n >= kFirstLevel && n <= kLastLevel ? levels[static_cast<size_t>(n - 1)] : ObjRef{};
}

ObjRef LevelController::intro_panel(int k) const {
  return k >= 1 && k <= 10 ? intro_panels[static_cast<size_t>(k - 1)] : ObjRef{};
}

Rigidbody* LevelController::body() const { return get_component<Rigidbody>(); }

void LevelController::freeze(bool kinematic) const {
  if (Rigidbody* rb = body()) rb->set_kinematic(kinematic);
}

void LevelController::awake() {
  // Everything level-specific goes hidden before any start step can show the chosen level.
  for (int n = kFirstLevel; n <= kLastLevel; ++n) level_root(n).set_active(false);
  mode1_environment.set_active(true);
  mode1_roads.set_active(true);
  mode2_environment.set_active(false);
  mode3_environment.set_active(false);
  fail = false;
  fail_reason.clear();
  complete = false;
  parking_controls.set_active(false);
  parking_bays.set_active(false);
  for (int k = 1; k <= 10; ++k) intro_panel(k).set_active(false);
  stop_camera.set_active(false);
  other_stop_camera.set_active(false);
  if (day_sky) scene().set_skybox(day_sky.get());
  opening_cover.set_active(true);
}

void LevelController::start() {
  if (!instance) instance = CompRef<LevelController>(this);

  PrefsStore& store = prefs();
  level_number = store.get_int(keys::Level);
  const int32_t saved_bus = store.get_int(keys::BusNo);
  // A bus number that names no bus of the list puts bus 0 on the road.
  const bool bus_known = saved_bus >= 0 && saved_bus < static_cast<int32_t>(buses.size());
  bus_number = bus_known ? saved_bus : 0;

  // The chosen bus's own controller starts when the level controller shows it: it keeps its
  // copies of the level and bus and its look-ups for the trigger answers, but the level's set-up
  // (and with it the advertising calls) belongs to the level controller alone, once per load.
  if (instance.get() == this) set_up_level(saved_bus);

  passenger_look_target = scene().find_with_tag(tags::See1);
  for (size_t i = 0; i < tourists.size(); ++i)
    tourist_animators[i] = CompRef<Animator>(tourists[i] ? tourists[i]->get_component<Animator>() : nullptr);
}

void LevelController::set_up_level(int32_t saved_bus) {
  PrefsStore& store = prefs();
  log_info("gameplay: level " + std::to_string(level_number) + ", bus " + std::to_string(saved_bus));
  // Look-ups stay inside the forty levels ("level" reads 41 after the last one) while the key keeps its value.
  const int level = std::clamp<int>(level_number, kFirstLevel, kLastLevel);

  if (bus_number < static_cast<int32_t>(buses.size())) {
    GameObject* bus = buses[static_cast<size_t>(bus_number)].get();
    GameObject* spot = static_cast<size_t>(level - 1) < start_points.size()
                           ? start_points[static_cast<size_t>(level - 1)].get()
                           : nullptr;
    if (bus && spot) {
      bus->set_position(spot->position());
      bus->set_rotation(spot->rotation());
    }
    if (bus) {
      bus->set_active(true);
      // The driving score counts from the level's start.
      DrivingScore::on(*bus).reset();
      PassengerComfort::on(*bus).reset();  // the run's comfort and stars start here
    }
  }

  AdService& ad = ads();
  ad.hide_banner(BannerCorner::top_left);
  ad.hide_banner(BannerCorner::bottom_left);
  ad.hide_banner(BannerCorner::bottom_right);

  if (level_number >= 30 && level_number <= 40) {
    mode1_environment.set_active(false);
    mode2_environment.set_active(false);
    mode3_environment.set_active(false);
    mode4_environment.set_active(true);
    instructions_panel.set_active(true);
    seat_button.set_active(true);
    const int again = std::clamp<int>(store.get_int(keys::Level), kFirstLevel, kLastLevel);
    if (instructions_text && static_cast<size_t>(again - 1) < level_instructions.size())
      instructions_text->text = level_instructions[static_cast<size_t>(again - 1)];
  } else {
    mode4_environment.set_active(false);
    instructions_panel.set_active(false);
    seat_button.set_active(false);
  }

  set_time_scale(1);
  mode_end_reached = false;

  // Shows the level (and the see1 sign in it, if it has one) before c1 is looked up.
  for (int n = kFirstLevel; n <= kLastLevel; ++n)
    if (*LevelSelection::level_flag(n)) run_level_group(n);
}

void LevelController::run_level_group(int n) {
  level_root(n).set_active(true);
  if (n <= 10 || n >= 31) return;
  if (n <= 20) {
    mode1_environment.set_active(false);
    if (n >= 13) mode1_roads.set_active(false);
    mode2_environment.set_active(true);
    opening_cover.set_active(false);
    return;
  }
  parking_controls.set_active(true);
  parking_bays.set_active(true);
  intro_panel(n - 20).set_active(true);
  mode1_environment.set_active(false);
  mode1_roads.set_active(false);
  mode2_environment.set_active(false);
  mode3_environment.set_active(true);
  opening_cover.set_active(false);
}

void LevelController::close_instructions() { instructions_panel.set_active(false); }

}  // namespace busline
