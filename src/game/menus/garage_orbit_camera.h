#pragma once
// The garage's orbit camera: circles a bus and turns with a drag of the pointer or a finger.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace busline {

class GarageOrbitCamera : public Component {
 public:
  /// A drag of the orbit camera is under way.
  static bool dragging;

  /// The object orbited; replaced every frame by buses[bus_number].
  ObjRef target;
  /// Orbit radius, m.
  float distance = 10;
  /// Horizontal turn per pixel of drag (× 0.02 pointer, × 0.008 touch), degrees.
  float yaw_speed = 250;
  /// Vertical turn per pixel of drag (× 0.02 pointer, × 0.008 touch), degrees.
  float pitch_speed = 120;
  /// Lowest pitch, degrees.
  float min_pitch = -20;
  /// Highest pitch, degrees.
  float max_pitch = 80;
  /// Automatic turn while nobody drags (× xSpeed × 0.02 degrees per second).
  float idle_turn_speed = 0;

  // Own state between the tuning and the bus list, as authored; not scene data.
  float x = 0;  ///< yaw, degrees
  float y = 0;  ///< pitch, degrees
  Vec3 position{};  ///< m, placement computed by the last step
  Quat rotation{};  ///< orientation computed by the last step
  float counter = 0;  ///< game seconds counted by count_since_release since the last release
  Vec3 release_position{};    ///< px, at the last release
  Vec3 press_position{};  ///< px, at the last press
  float drag_x = 0;  ///< px of horizontal travel from press to release
  float drag_y = 0;  ///< px of vertical travel from press to release

  /// The buses that can be orbited, by bus number.
  std::vector<ObjRef> buses;
  /// Bus number read from "Bus_No" at start.
  int32_t bus_number = 0;

  static float clamp_angle(float angle, float min, float max);

  void start() override;
  void update() override;
  void late_update() override;
  void count_since_release();

  // Interface events; the engine has no event layer for components, so update() derives them from input().
  void on_pointer_down(Vec3 at);
  void on_drag();
  void on_pointer_up(Vec3 at);

 private:
  void place();
  void poll_pointer_events();
  bool pointer_was_down_ = false;
  Vec3 last_pointer_{};  ///< px, pointer or first touch in the last frame
  Vec3 frame_motion_{};  ///< px moved by the pointer or first touch this frame
  bool motion_present_ = false;  ///< a touch or a held pointer this frame
  bool touch_ = false;   ///< the input this frame came from touches
};

}  // namespace busline
