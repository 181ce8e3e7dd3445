#include "game/menus/garage_orbit_camera.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/settings.h"
#include "engine/type_builder.h"
#include "game/progress/saved_keys.h"

namespace busline {

namespace {
/// Degrees per pixel per unit of speed, for a finger and for a pointer.
constexpr float kTouchFactor = 0.008f;
constexpr float kPointerFactor = 0.02f;
/// Pixels a release must have travelled on both axes to keep the drag going briefly.
constexpr float kMinTravel = 5.0f;
/// Game seconds between the calls of StartCounting after such a release.
constexpr double kCountPeriod = 0.02;
/// Game seconds StartCounting lets pass before it ends the drag.
constexpr float kDragLinger = 0.01f;
}  // namespace

float GarageOrbitCamera::clamp_angle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::fmin(std::fmax(angle, min), max);
}

void GarageOrbitCamera::start() {
  bus_number = prefs().get_int(keys::BusNo);
  dragging = false;
  Vec3 e = game_object().rotation().to_euler();
  x = e.y;
  y = e.x;
  if (auto* rb = get_component<Rigidbody>()) rb->freezeRotation = true;
  if (target) place();
}

void GarageOrbitCamera::update() {
  if (bus_number >= 0 && static_cast<size_t>(bus_number) < buses.size()) target = buses[static_cast<size_t>(bus_number)];
  if (input().touches.size() >= 2) dragging = false;
  poll_pointer_events();
}

void GarageOrbitCamera::poll_pointer_events() {
  const InputState& in = input();
  touch_ = !in.touches.empty();
  Vec3 at{};
  bool down = false, pressed = false, released = false;
  if (touch_) {
    const TouchPoint& t = in.touches.front();
    at = {t.x, t.y, 0};
    down = t.phase != TouchPoint::ended;
    pressed = t.phase == TouchPoint::began;
    released = t.phase == TouchPoint::ended;
  } else {
    at = {in.pointer_x, in.pointer_y, 0};
    down = in.pointer_down;
    pressed = in.pointer_pressed;
    released = in.pointer_released;
  }
  frame_motion_ = (pointer_was_down_ && (down || released)) ? at - last_pointer_ : Vec3{};
  motion_present_ = down;

  if (in.touches.size() >= 2) dragging = false;
  if (pressed) on_pointer_down(at);
  if (down && !pressed && (frame_motion_.x != 0 || frame_motion_.y != 0)) on_drag();
  if (released) on_pointer_up(at);

  pointer_was_down_ = down;
  last_pointer_ = at;
}

void GarageOrbitCamera::on_pointer_down(Vec3 at) { press_position = at; }

void GarageOrbitCamera::on_drag() {
  cancel_invoke("StartCounting");
  counter = 0;
  dragging = true;
}

void GarageOrbitCamera::on_pointer_up(Vec3 at) {
  release_position = at;
  drag_x = std::fabs(release_position.x - press_position.x);
  drag_y = std::fabs(release_position.y - press_position.y);
  if (drag_x < kMinTravel || drag_y < kMinTravel) {
    dragging = false;
  } else {
    invoke_repeating("StartCounting", kCountPeriod, kCountPeriod);
  }
}

void GarageOrbitCamera::count_since_release() {
  counter += static_cast<float>(delta_time());
  if (counter > kDragLinger) dragging = false;
}

void GarageOrbitCamera::late_update() {
  if (!target) return;
  if (dragging) {
    // The drag may outlive the finger by a moment; with nothing held there is no
    // movement to read, so the camera holds still rather than reading stale input.
    if (motion_present_) {
      // The player's camera sensitivity scales the drag (percent; 100 as authored).
      const float sensitivity = settings_store() ? settings_store()->get().camera_sensitivity / 100.0f : 1.0f;
      const float f = (touch_ ? kTouchFactor : kPointerFactor) * sensitivity;
      // Window y grows downwards; an upward drag lowers the pitch, as on the device.
      x += frame_motion_.x * yaw_speed * f;
      y -= -frame_motion_.y * pitch_speed * f;
    }
  } else {
    x += static_cast<float>(delta_time()) * yaw_speed * kPointerFactor * idle_turn_speed;
  }
  y = clamp_angle(y, min_pitch, max_pitch);
  place();
}

void GarageOrbitCamera::place() {
  rotation = Quat::euler({y, x, 0});
  position = rotation.rotate({0, 0, -distance}) + target->position();
  game_object().set_rotation(rotation);
  game_object().set_position(position);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(GarageOrbitCamera, "RG_RotateAround") {
  t.field("target", &GarageOrbitCamera::target);
  t.field("distance", &GarageOrbitCamera::distance);
  t.field("xSpeed", &GarageOrbitCamera::yaw_speed);
  t.field("ySpeed", &GarageOrbitCamera::pitch_speed);
  t.field("yMinLimit", &GarageOrbitCamera::min_pitch);
  t.field("yMaxLimit", &GarageOrbitCamera::max_pitch);
  t.field("rotationSpeed", &GarageOrbitCamera::idle_turn_speed);
  t.field("BUSES", &GarageOrbitCamera::buses);
  t.field("BUS_N", &GarageOrbitCamera::bus_number);
  t.handler("StartCounting", &GarageOrbitCamera::count_since_release);
}
