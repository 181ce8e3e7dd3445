#include "platform/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
constexpr float kClearance = 1.0f;  ///< m above the ground below the camera
constexpr float kProbe = 30.0f;     ///< m above the camera the ground ray starts
}  // namespace

GameObject* ChaseCamera::followed() const {
  GameObject* t = target.get();
  if (t && t->active_in_hierarchy()) return t;
  // The game picks one of several buses at run time; the one it hands the controls to is driven.
  // At a stop the controls are taken away, so then the shown bus is the driven one.
  GameObject* shown_bus = nullptr;
  for (const auto& holder : scene().objects())
    if (const Vehicle* v = holder->get_component<Vehicle>(); v && holder->active_in_hierarchy()) {
      if (v->controls.active_in_hierarchy()) return holder.get();
      if (!shown_bus) shown_bus = holder.get();
    }
  return shown_bus ? shown_bus : t;
}

Vec3 ChaseCamera::desired_position() const {
  GameObject* t = followed();
  if (!t) return game_object().position();
  // Behind along the bus's heading on the ground plane, so a pitching bus does not swing the camera.
  Vec3 f = t->forward();
  Vec3 flat = normalize(Vec3{f.x, 0, f.z});
  if (length(flat) < 0.5f) flat = {0, 0, 1};
  return t->position() - flat * distance + Vec3{0, height, 0};
}

Vec3 ChaseCamera::above_ground(Vec3 p) const {
  float ground = 0;
  if (PhysicsWorld* w = scene().physics()) {
    Vec3 hit;
    if (w->raycast(p + Vec3{0, kProbe, 0}, p - Vec3{0, 200, 0}, &hit)) ground = hit.y;
    // A hit far above the camera is a roof or bridge it passes under, not the ground.
    if (ground > p.y + kClearance) ground = 0;
  }
  p.y = std::max(p.y, ground + kClearance);
  return p;
}

void ChaseCamera::start() {
  if (!followed()) return;
  game_object().set_position(above_ground(desired_position()));
  placed_ = true;
}

void ChaseCamera::late_update() {
  GameObject* t = followed();
  if (!t) return;
  Vec3 want = desired_position();
  Vec3 p = want;
  if (placed_ && smoothing > 0) {
    // Exponential easing: the same path whatever the frame rate.
    float k = 1.0f - std::exp(-smoothing * static_cast<float>(delta_time()));
    Vec3 cur = game_object().position();
    p = cur + (want - cur) * k;
  }
  placed_ = true;
  p = above_ground(p);
  game_object().set_position(p);
  game_object().look_at(t->position() + Vec3{0, look_height, 0});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(ChaseCamera) {
  t.field("target", &ChaseCamera::target);
  t.field("distance", &ChaseCamera::distance);
  t.field("height", &ChaseCamera::height);
  t.field("smoothing", &ChaseCamera::smoothing);
  t.field("look_height", &ChaseCamera::look_height);
}

namespace busline {
void link_chase_camera() {}
}
