#include "game/props/cab_dashboard.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "game/props/bus_lamps.h"

namespace busline {

namespace {
void light(const ObjRef& arrow, bool on, Color lit, Color dark) {
  if (GameObject* o = arrow.get())
    if (auto* m = o->get_component<MeshRenderer>()) m->color = on ? lit : dark;
}
}  // namespace

float CabDashboard::needle_degrees(float kmh, float full_scale, float sweep_deg) {
  // 0 km/h at the lower left, the full scale at the lower right; reversing reads as forward speed.
  const float share = std::clamp(std::fabs(kmh) / std::max(full_scale, 1.0f), 0.0f, 1.0f);
  return sweep_deg / 2 - sweep_deg * share;
}

void CabDashboard::late_update() {
  // The cab is a child of the bus; the bus carries the vehicle and its lamps.
  GameObject* bus = game_object().parent();
  if (!bus) return;
  const Vehicle* v = bus->get_component<Vehicle>();
  if (!v) return;
  if (GameObject* n = needle.get())
    n->set_local_rotation(Quat::axis_angle({0, 0, 1}, needle_degrees(v->forward_kmh, full_scale_kmh, sweep)));
  // Turning right turns the wheel clockwise as the driver sees it.
  if (GameObject* w = wheel.get()) w->set_local_rotation(Quat::axis_angle({0, 1, 0}, -v->steer_angle * wheel_ratio));
  const BusLamps* lamps = bus->get_component<BusLamps>();
  light(arrow_left, lamps && lamps->left_lit(), arrow_on, arrow_off);
  light(arrow_right, lamps && lamps->right_lit(), arrow_on, arrow_off);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(CabDashboard, "cab_dashboard") {
  t.field("needle", &CabDashboard::needle);
  t.field("wheel", &CabDashboard::wheel);
  t.field("arrow_left", &CabDashboard::arrow_left);
  t.field("arrow_right", &CabDashboard::arrow_right);
  t.field("full_scale_kmh", &CabDashboard::full_scale_kmh);
  t.field("sweep", &CabDashboard::sweep);
  t.field("wheel_ratio", &CabDashboard::wheel_ratio);
  t.field("arrow_on", &CabDashboard::arrow_on);
  t.field("arrow_off", &CabDashboard::arrow_off);
}
