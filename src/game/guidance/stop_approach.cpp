#include "game/guidance/stop_approach.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
Vehicle* vehicle_of(GameObject* o) { return o ? o->get_component<Vehicle>() : nullptr; }
constexpr float kEasing = 1.5f;     ///< m/s²: the braking the cap asks for
}  // namespace

void StopApproach::catch_bus(GameObject& other) {
  Vehicle* v = vehicle_of(&other);
  if (!v || !stop.active_in_hierarchy()) return;
  v->speed_cap_kmh = walking_kmh;
  bus_ = ObjRef(&other);
  if (prompt) {
    if (Text* t = prompt->get_component<Text>()) t->text = message;
    prompt.set_active(true);
  }
}

void StopApproach::let_go() {
  if (Vehicle* v = vehicle_of(bus_.get())) v->speed_cap_kmh = 0;
  if (bus_) prompt.set_active(false);
  bus_ = ObjRef{};
}

void StopApproach::on_trigger_enter(GameObject& other) { catch_bus(other); }

// A bus released inside the zone by a freeze that ended, or shown again in it, is caught again.
void StopApproach::on_trigger_stay(GameObject& other) {
  if (!bus_) catch_bus(other);
}

void StopApproach::on_trigger_exit(GameObject& other) {
  if (bus_.get() == &other) let_go();
}

void StopApproach::update() {
  // The stop has fired: pulling away from it is the player's again.
  if (bus_ && !stop.active_in_hierarchy()) let_go();
  // The cap falls with the distance still to go, as steady braking would bring the bus down to
  // walking pace at the marker: no crawl along the whole zone, no jolt at its start.
  if (Vehicle* v = vehicle_of(bus_.get())) {
    const float to_go = std::max(0.0f, distance(bus_->position(), stop->position()) - halt_short);
    const float walk = walking_kmh / 3.6f;
    v->speed_cap_kmh = 3.6f * std::sqrt(walk * walk + 2 * kEasing * to_go);
  }
}

void StopApproach::on_disable() { let_go(); }

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(StopApproach) {
  t.field("stop", &StopApproach::stop);
  t.field("prompt", &StopApproach::prompt);
  t.field("message", &StopApproach::message);
  t.field("walking_kmh", &StopApproach::walking_kmh);
  t.field("halt_short", &StopApproach::halt_short);
}
