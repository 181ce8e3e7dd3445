#pragma once
// How well the level is being driven: collisions, kerb strikes, red lights run and harsh brakes,
// counted on the driven bus from the level's start. Scripts read the counters with
// `expect field`; other parts of the game add to them through the count_ calls.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "game/driving/carriageway.h"

namespace busline {

class Carriageway;
class Vehicle;

/// Deceleration from which braking counts as harsh, m/s² (about a third of g: a standing
/// passenger has to grab a rail).
inline constexpr float kHarshBrakeDeceleration = 3.5f;
/// How far past a carriageway's edge a wheel's centre may stand before it is over the kerb, m
/// (the kerb's own width: a tyre rubbing the kerb face is not yet over it).
inline constexpr float kKerbMargin = 0.25f;
/// A hit slower than this (km/h of speed into the obstacle) is a touch, not a collision.
inline constexpr float kCollisionMinKmh = 1.0f;

class DrivingScore : public Component {
 public:
  int32_t collisions = 0;    ///< solid things the bus hit
  int32_t kerb_hits = 0;     ///< times a wheel went over a kerb, off the carriageway
  int32_t red_lights = 0;    ///< red traffic lights driven through
  int32_t harsh_brakes = 0;  ///< stops and slow-downs harder than kHarshBrakeDeceleration
  /// Sound source played on a collision, louder the harder the hit (may be empty).
  ObjRef impact_sound;
  /// Shown for a moment after a collision, e.g. a label saying "COLLISION" (may be empty).
  ObjRef notice;
  /// How long the notice stays, s.
  float notice_seconds = 1.5f;

  /// Back to zero: a level starts.
  void reset();
  /// A hit of `strength_kmh` (speed into what was hit); below kCollisionMinKmh it is not counted.
  /// True when it counted.
  bool count_collision(float strength_kmh);
  void count_kerb_hit();
  void count_red_light();
  void count_harsh_brake();

  /// "collisions 0, kerb hits 0, red lights 0, harsh brakes 2".
  std::string summary() const;
  /// The counters of the driven bus as they stood last (they outlive the level's scene, so a
  /// finished run can still report them).
  static std::string last_summary();

  /// The score on `bus`, added if it has none (the driven bus always carries one).
  static DrivingScore& on(GameObject& bus);

  void fixed_update() override;
  void update() override;

 private:
  void publish() const;
  /// Kerb strikes: counted when a wheel leaves the carriageway, once until all are back on it.
  void watch_kerbs(const Vehicle& v);
  std::vector<CarriagewayPiece> carriageway_;
  bool carriageway_found_ = false;
  bool off_carriageway_ = false;
  /// Forward speed at each of the last steps (a ring), m/s: harsh braking is judged over a
  /// short window so a bump in the suspension does not count.
  static constexpr int kWindow = 15;
  std::array<float, kWindow> speeds_{};
  int filled_ = 0, head_ = 0;
  bool braking_hard_ = false;  ///< inside one harsh brake: counted once
  double notice_until_ = -1;   ///< game time the notice goes again, s
};

}  // namespace busline
