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
  Passenger = ObjRef(&game_object());
  switch (driven_bus_number()) {
    case 1: waypoints = waypoints_1; break;
    case 2: waypoints = waypoints_2; break;
    case 3: waypoints = waypoints_3; break;
    case 4: waypoints = waypoints_4; break;
    case 5: waypoints = waypoints_5; break;
    case 6: waypoints = waypoints_6; break;
    default: break;  // bus 0, 7 and unknown buses walk the authored path
  }
}

void PassengerAI::MoveToward() { MoveTo = true; }

void PassengerAI::MoveToward_drop() {
  switch (driven_bus_number()) {
    case 0: waypoints = waypoints_Back; break;
    case 1: waypoints = waypoints_1Back; break;
    case 2: waypoints = waypoints_2Back; break;
    case 3: waypoints = waypoints_3Back; break;
    case 4: waypoints = waypoints_4Back; break;
    case 5: waypoints = waypoints5Back; break;
    case 6: waypoints = waypoints6Back; break;
    default: break;  // bus 7 and unknown buses keep the boarding path
  }
}

void PassengerAI::set_walk(bool walking) const {
  if (GameObject* p = Passenger.get())
    if (auto* anim = p->get_component<Animator>()) anim->set_bool("walk", walking);
}

void PassengerAI::update() {
  if (!MoveTo) return;
  set_walk(true);

  auto target_at = [this](int32_t index) -> GameObject* {
    if (index < 0 || static_cast<size_t>(index) >= waypoints.size()) return nullptr;
    return waypoints[static_cast<size_t>(index)].get();
  };
  GameObject& self = game_object();

  if (GameObject* target = target_at(current); target && distance(target->position(), self.position()) < WPradius) {
    // Set to 1, not advanced: after the first arrival every later one keeps entry 1 as the target.
    current = 1;
    // The walker's two documented arrival trace lines, kept word for word (nothing reads them):
    // the index of the entry now aimed at, then "current" and "current2".
    log_info(std::to_string(current) + "current");
    log_info(std::to_string(current) + "current2");
    if (GameObject* bus = driven_bus(); bus && Passenger.get() && Passenger->parent() != bus)
      Passenger->set_parent(bus, true);
    start_sequence(delay_anim());
  }

  // A path without the entry it needs leaves the walker standing where it is.
  GameObject* target = target_at(current);
  if (!target) return;
  const Vec3 goal = target->position();
  self.set_position(move_towards(self.position(), goal, Speed * static_cast<float>(delta_time())));
  turn_to_face(self, goal);
}

Sequence PassengerAI::delay_anim() {
  co_await wait(1.0);
  set_walk(false);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(PassengerAI) {
  t.field("waypoints", &PassengerAI::waypoints);
  t.field("waypoints_1", &PassengerAI::waypoints_1);
  t.field("waypoints_2", &PassengerAI::waypoints_2);
  t.field("waypoints_3", &PassengerAI::waypoints_3);
  t.field("waypoints_4", &PassengerAI::waypoints_4);
  t.field("waypoints_5", &PassengerAI::waypoints_5);
  t.field("waypoints_6", &PassengerAI::waypoints_6);
  t.field("waypoints_Back", &PassengerAI::waypoints_Back);
  t.field("waypoints_1Back", &PassengerAI::waypoints_1Back);
  t.field("waypoints_2Back", &PassengerAI::waypoints_2Back);
  t.field("waypoints_3Back", &PassengerAI::waypoints_3Back);
  t.field("waypoints_4Back", &PassengerAI::waypoints_4Back);
  t.field("waypoints5Back", &PassengerAI::waypoints5Back);
  t.field("waypoints6Back", &PassengerAI::waypoints6Back);
  t.field("Speed", &PassengerAI::Speed);
  t.field("WPradius", &PassengerAI::WPradius);
  t.field("MoveTo", &PassengerAI::MoveTo);
  t.field("Passenger", &PassengerAI::Passenger);
  t.field("current", &PassengerAI::current);
  t.handler("MoveToward", &PassengerAI::MoveToward);
  t.handler("MoveToward_drop", &PassengerAI::MoveToward_drop);
  t.sequence("delay_anim", &PassengerAI::delay_anim);
}
