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
  scene1.set_active(true);
  scene1road.set_active(true);
  scene2.set_active(false);
  scene3.set_active(false);
  fail = false;
  fail_reason.clear();
  complete = false;
  parkbtn.set_active(false);
  parkingblocks.set_active(false);
  for (int k = 1; k <= 10; ++k) intro_panel(k).set_active(false);
  rcam.set_active(false);
  lcam.set_active(false);
  if (m1) scene().set_skybox(m1.get());
  cube.set_active(true);
}

void LevelController::start() {
  if (!instance) instance = CompRef<LevelController>(this);

  PrefsStore& store = prefs();
  LEVEL_NUMBER = store.get_int(keys::Level);
  const int32_t saved_bus = store.get_int(keys::BusNo);
  // A bus number that names no bus of the list puts bus 0 on the road.
  const bool bus_known = saved_bus >= 0 && saved_bus < static_cast<int32_t>(BUSES_GAMEPLAY.size());
  BUS_NUMBER = bus_known ? saved_bus : 0;

  // The chosen bus's own controller starts when the level controller shows it: it keeps its
  // copies of the level and bus and its look-ups for the trigger answers, but the level's set-up
  // (and with it the advertising calls) belongs to the level controller alone, once per load.
  if (instance.get() == this) set_up_level(saved_bus);

  c1 = scene().find_with_tag(tags::See1);
  for (size_t i = 0; i < tourists.size(); ++i)
    tourist_animators[i] = CompRef<Animator>(tourists[i] ? tourists[i]->get_component<Animator>() : nullptr);
}

void LevelController::set_up_level(int32_t saved_bus) {
  PrefsStore& store = prefs();
  log_info("gameplay: level " + std::to_string(LEVEL_NUMBER) + ", bus " + std::to_string(saved_bus));
  // Look-ups stay inside the forty levels ("level" reads 41 after the last one) while the key keeps its value.
  const int level = std::clamp<int>(LEVEL_NUMBER, kFirstLevel, kLastLevel);

  if (BUS_NUMBER < static_cast<int32_t>(BUSES_GAMEPLAY.size())) {
    GameObject* bus = BUSES_GAMEPLAY[static_cast<size_t>(BUS_NUMBER)].get();
    GameObject* spot = static_cast<size_t>(level - 1) < strating_point.size()
                           ? strating_point[static_cast<size_t>(level - 1)].get()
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

  if (LEVEL_NUMBER >= 30 && LEVEL_NUMBER <= 40) {
    scene1.set_active(false);
    scene2.set_active(false);
    scene3.set_active(false);
    Environmnt_mode4.set_active(true);
    insructions_panel.set_active(true);
    seat_button.set_active(true);
    const int again = std::clamp<int>(store.get_int(keys::Level), kFirstLevel, kLastLevel);
    if (instructions_text && static_cast<size_t>(again - 1) < instructions.size())
      instructions_text->text = instructions[static_cast<size_t>(again - 1)];
  } else {
    Environmnt_mode4.set_active(false);
    insructions_panel.set_active(false);
    seat_button.set_active(false);
  }

  set_time_scale(1);
  ml1 = false;

  // Shows the level (and the see1 sign in it, if it has one) before c1 is looked up.
  for (int n = kFirstLevel; n <= kLastLevel; ++n)
    if (*LevelSelection::level_flag(n)) run_level_group(n);
}

void LevelController::run_level_group(int n) {
  level_root(n).set_active(true);
  if (n <= 10 || n >= 31) return;
  if (n <= 20) {
    scene1.set_active(false);
    if (n >= 13) scene1road.set_active(false);
    scene2.set_active(true);
    cube.set_active(false);
    return;
  }
  parkbtn.set_active(true);
  parkingblocks.set_active(true);
  intro_panel(n - 20).set_active(true);
  scene1.set_active(false);
  scene1road.set_active(false);
  scene2.set_active(false);
  scene3.set_active(true);
  cube.set_active(false);
}

void LevelController::instruc_off() { insructions_panel.set_active(false); }

}  // namespace busline
