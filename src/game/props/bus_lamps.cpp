/*
 * Turns each frame's driving input and the current sky into lamp colours and light switches.
 * update works out the braking, blink and night flags first and then applies them; CabDashboard
 * reads the left and right results for its arrows.
 */
#include "game/props/bus_lamps.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/scene.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
// Walks the whole subtree, so a spot or point light added anywhere under the bus is switched with
// the headlamps.
void find_lamps(GameObject& o, std::vector<CompRef<Light>>& out) {
  for (const auto& c : o.components())
    if (auto* l = dynamic_cast<Light*>(c.get()); l && l->kind != "directional") out.emplace_back(l);
  for (GameObject* ch : o.children()) find_lamps(*ch, out);
}

void paint(const std::vector<ObjRef>& lamps, Color c) {
  for (const ObjRef& r : lamps)
    if (GameObject* o = r.get())
      if (MeshRenderer* m = o->get_component<MeshRenderer>()) m->color = c;
}
}  // namespace

void BusLamps::update() {
  const Vehicle* v = game_object().get_component<Vehicle>();
  const DriveInput in = v ? v->input : DriveInput{};
  // The pedal reverses a standing bus; then it is not a brake and the lamps stay dim.
  braking_ = in.handbrake || (in.brake > 0.05f && (!v || v->speed_kmh > 1.0f));
  paint(brake, braking_ ? brake_on : brake_off);
  const bool turning = std::fabs(in.steer) > steer_threshold;
  // Going straight resets the clock, so a new turn starts lit. At 1.5 Hz a cycle lasts 0.67 s: 0.2
  // s in gives 0.3, lit; 0.4 s in gives 0.6, dark.
  blink_time_ = turning ? blink_time_ + delta_time() : 0;
  const bool lit = turning && std::fmod(blink_time_ * blink_hz, 1.0) < 0.5;
  left_lit_ = lit && in.steer < 0;
  right_lit_ = lit && in.steer > 0;
  paint(left, left_lit_ ? indicator_on : indicator_off);
  paint(right, right_lit_ ? indicator_on : indicator_off);
  // The tree is searched on the first update only; lights added to the bus later are not picked
  // up.
  if (!headlamps_found_) {
    find_lamps(game_object(), headlamps_);
    headlamps_found_ = true;
  }
  const SkyMaterial* sky = scene().skybox();
  headlamps_on_ = sky && sky->lamps_lit();
  for (const CompRef<Light>& l : headlamps_)
    if (Light* light = l.get()) light->set_enabled(headlamps_on_);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(BusLamps) {
  t.field("brake", &BusLamps::brake);
  t.field("left", &BusLamps::left);
  t.field("right", &BusLamps::right);
  t.field("brake_on", &BusLamps::brake_on);
  t.field("brake_off", &BusLamps::brake_off);
  t.field("indicator_on", &BusLamps::indicator_on);
  t.field("indicator_off", &BusLamps::indicator_off);
  t.field("steer_threshold", &BusLamps::steer_threshold);
  t.field("blink_hz", &BusLamps::blink_hz);
}
