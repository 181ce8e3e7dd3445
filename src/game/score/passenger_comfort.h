#pragma once
// What the passengers of the driven bus feel, measured each physics step: the bus's acceleration
// along and across it and how fast that changes (jerk), speed over the level's limit and how far
// from each stop's marker the door stands when the bus stops, beside the collisions, kerb strikes,
// red lights and harsh brakes its driving_score counts. Every event goes into the run's
// ComfortTally at the cost kComfortRules gives it; a small meter on the driving screen dips with
// each one and names it for a moment ("HARSH BRAKING", "KERB").
#include <array>
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/math.h"
#include "game/score/comfort_rules.h"

namespace busline {

class Image;
class Text;
class UiRect;

/// The level's speed limit, on a level root (signs along its road show the same number).
class SpeedLimit : public Component {
 public:
  float kmh = 0;  ///< km/h; 0: no limit
};

/// Turns the bus's motion into comfort events: longitudinal and lateral acceleration over a short
/// window (so a bump in the suspension is not a shove), jerk over the same window, with each event
/// counted once until the value falls back below half its threshold. No state but numbers: tests
/// feed it velocities directly.
class ComfortGauge {
 public:
  /// Steps the accelerations are averaged over (0.2 s).
  static constexpr int kWindow = 12;
  /// One physics step of the bus: its velocity and axes (world, m/s); events go to `tally`
  /// (harsh braking only when `count_braking`, else the driving score counts it).
  /// Returns the events this step counted, as bits of ComfortEvent.
  unsigned step(Vec3 velocity, Vec3 forward, Vec3 right, float dt, bool count_braking, ComfortTally& tally);
  /// Forgets the motion so far (the bus was held, or moved by the game).
  void settle();

  float peak_acceleration = 0;  ///< m/s², along the way the bus goes
  float peak_deceleration = 0;  ///< m/s²
  float peak_lateral = 0;       ///< m/s²
  float peak_jerk = 0;          ///< m/s³

 private:
  std::array<Vec3, kWindow + 1> velocity_{};
  std::array<Vec3, kWindow + 1> accel_{};
  int filled_ = 0, accel_filled_ = 0, head_ = 0, accel_head_ = 0;
  std::array<bool, kComfortEventCount> over_{};  ///< inside an event: counted once
};

class PassengerComfort : public Component {
 public:
  // Read by scripts (`expect field`) and the result screen.
  int32_t score = 100;         ///< the run's score so far, 0..100
  int32_t hard_starts = 0;
  int32_t hard_corners = 0;
  int32_t jolts = 0;
  int32_t speeding_seconds = 0;
  int32_t stops_off_marker = 0;
  float worst_stop_m = 0;      ///< largest door-to-marker distance of a stop so far, m
  float speed_limit_kmh = 0;   ///< the level's limit, km/h (0: none)
  /// Seconds a notice stays on the driving screen.
  float notice_seconds = 1.5f;

  /// The comfort on `bus`, added if it has none.
  static PassengerComfort& on(GameObject& bus);
  /// A level starts: the run's tally is cleared and the level's limit read.
  void reset();
  const ComfortGauge& gauge() const { return gauge_; }

  void start() override;
  void fixed_update() override;
  void update() override;
  void on_trigger_enter(GameObject& other) override;

 private:
  void counted(ComfortEvent event, int32_t times = 1);
  void read_driving_score();
  void build_meter();
  void show_meter();

  ComfortGauge gauge_;
  bool was_held_ = true;
  int settle_steps_ = 0;   ///< steps after a release that are not judged (the body settles)
  float over_limit_s_ = 0; ///< seconds above the limit not yet counted
  /// The driving score's counters as last read, to count only what was added since.
  std::array<int32_t, 4> seen_{};
  bool has_driving_score_ = false;
  // The meter: a bar under "COMFORT" that shortens with each event, and a notice below it.
  ObjRef meter_;
  CompRef<UiRect> bar_rect_;
  CompRef<Image> bar_;
  CompRef<Text> notice_;
  double notice_until_ = -1;  ///< game time, s
  float shown_score_ = 100;   ///< the bar eases down to the score
};

/// Writes the best stars of level `level` ("starsN") from the run's tally, in the open completion
/// group, so they reach the disk in the same flush as the win; never lowers a saved best.
void save_level_stars(int level);

}  // namespace busline
