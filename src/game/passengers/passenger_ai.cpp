#include "game/passengers/passenger_ai.h"
#include "game/props/upright.h"

#include <string>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/level/level_controller.h"

namespace busline {

namespace {
/// The driven bus's number, or -1 when no level controller is registered.
int32_t driven_bus_number() {
  LevelController* level = LevelController::instance.get();
  return level ? level->bus_number : -1;
}

/// The driven bus object, or nullptr.
GameObject* driven_bus() {
  LevelController* level = LevelController::instance.get();
  if (!level) return nullptr;
  const int32_t n = level->bus_number;
  if (n < 0 || static_cast<size_t>(n) >= level->buses.size()) return nullptr;
  return level->buses[static_cast<size_t>(n)].get();
}
}  // namespace

void PassengerAI::start() {
  figure = ObjRef(&game_object());
  // Bus 0, 7 and unknown buses walk the authored path.
  const int32_t bus = driven_bus_number();
  if (bus >= 1 && bus <= static_cast<int32_t>(boarding_paths.size())) path = boarding_paths[static_cast<size_t>(bus - 1)];
}

void PassengerAI::start_walking() { walking = true; }

void PassengerAI::take_alighting_path() {
  // Bus 7 and unknown buses keep the boarding path.
  const int32_t bus = driven_bus_number();
  if (bus >= 0 && bus < static_cast<int32_t>(alighting_paths.size())) path = alighting_paths[static_cast<size_t>(bus)];
}

void PassengerAI::set_walk(bool on) const {
  if (GameObject* p = figure.get())
    if (auto* anim = p->get_component<Animator>()) anim->set_bool("walk", on);
}

void PassengerAI::update() {
  if (!walking) return;
  set_walk(true);

  auto target_at = [this](int32_t index) -> GameObject* {
    if (index < 0 || static_cast<size_t>(index) >= path.size()) return nullptr;
    return path[static_cast<size_t>(index)].get();
  };
  GameObject& self = game_object();

  if (GameObject* target = target_at(target_index); target && distance(target->position(), self.position()) < arrival_radius) {
    // Set to 1, not advanced: after the first arrival every later one keeps entry 1 as the target.
    target_index = 1;
    // The walker's two documented arrival trace lines, kept word for word (nothing reads them):
    // the index of the entry now aimed at, then "current" and "current2".
    log_info(std::to_string(target_index) + "current");
    log_info(std::to_string(target_index) + "current2");
    if (GameObject* bus = driven_bus(); bus && figure.get() && figure->parent() != bus)
      figure->set_parent(bus, true);
    start_sequence(stop_walk_animation());
  }

  // A path without the entry it needs leaves the walker standing where it is.
  GameObject* target = target_at(target_index);
  if (!target) return;
  const Vec3 goal = target->position();
  self.set_position(move_towards(self.position(), goal, walking_speed * static_cast<float>(delta_time())));
  turn_to_face(self, goal);
}

Sequence PassengerAI::stop_walk_animation() {
  co_await wait(1.0);
  set_walk(false);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(PassengerAI) {
  t.field("waypoints", &PassengerAI::path);
  t.fields("waypoints_", 1, 6, &PassengerAI::boarding_paths);
  t.field("waypoints_Back", &PassengerAI::alighting_paths, 0);
  t.fields("waypoints_", 1, 4, &PassengerAI::alighting_paths, 1, "Back");
  t.fields("waypoints", 5, 6, &PassengerAI::alighting_paths, 5, "Back");
  t.field("Speed", &PassengerAI::walking_speed);
  t.field("WPradius", &PassengerAI::arrival_radius);
  t.field("MoveTo", &PassengerAI::walking);
  t.field("Passenger", &PassengerAI::figure);
  t.field("current", &PassengerAI::target_index);
  t.handler("MoveToward", &PassengerAI::start_walking);
  t.handler("MoveToward_drop", &PassengerAI::take_alighting_path);
  t.sequence("delay_anim", &PassengerAI::stop_walk_animation);
}
