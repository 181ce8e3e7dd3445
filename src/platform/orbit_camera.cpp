/*
 * Carries one angle from frame to frame, read from the camera's position on enabling, then
 * advanced and turned into a new position and aim around the target.
 */
#include "platform/orbit_camera.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void OrbitCamera::on_enable() {
  // Pick up the orbit where the camera stands now, so switching it on never jumps.
  GameObject* t = target.get();
  if (!t) return;
  Vec3 d = game_object().position() - t->position();
  // Straight above or below the target there is no bearing, so the old angle stays; an offset of x
  // 5, z 0 gives 90.
  if (d.x * d.x + d.z * d.z > 1e-6f) angle_ = std::atan2(d.x, d.z) / kDegToRad;
}

void OrbitCamera::place() {
  GameObject* t = target.get();
  if (!t) return;
  float a = angle_ * kDegToRad;
  Vec3 c = t->position();
  game_object().set_position(c + Vec3{std::sin(a) * distance, height, std::cos(a) * distance});
  game_object().look_at(c + Vec3{0, look_height, 0});
}

void OrbitCamera::late_update() {
  if (!target.get()) return;
  // Wrapped so the float keeps its precision: 359.5 plus 1 becomes 0.5.
  angle_ = std::fmod(angle_ + speed * static_cast<float>(delta_time()), 360.0f);
  place();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(OrbitCamera) {
  t.field("target", &OrbitCamera::target);
  t.field("distance", &OrbitCamera::distance);
  t.field("height", &OrbitCamera::height);
  t.field("speed", &OrbitCamera::speed);
  t.field("look_height", &OrbitCamera::look_height);
}

namespace busline {
// Empty: calling it makes the linker keep this object file and its registration.
void link_orbit_camera() {}
}
