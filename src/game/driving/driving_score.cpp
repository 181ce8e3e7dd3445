/*
 * Counts driving mistakes on the bus step by step and copies the counters to a file-wide array
 * that outlives the component. Each fixed_update takes the vehicle's impact first; then, unless
 * the body is kinematic, it checks the wheels against the road pieces and compares the speed with
 * that of 15 steps before. A kerb strike or harsh brake counts when it begins, and a flag holds
 * off the next until it is over. The count_ calls and reset end by publishing; a counter written
 * directly does not reach last_summary until one of them runs.
 */
#include "game/driving/driving_score.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "game/driving/carriageway.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
// Has to match the real interval between fixed_update calls, or every deceleration comes out
// scaled wrongly.
constexpr float kStepSeconds = 1.0f / 60;  ///< one physics step, s
constexpr float kLoudestHitKmh = 30.0f;    ///< a hit this hard plays the impact at full volume
constexpr float kQuietestHit = 0.2f;       ///< volume of the gentlest counted hit, 0..1
/// The counters of the driven bus as they stood last; see last_summary().
std::array<int32_t, 4> g_last{};

std::string describe(const std::array<int32_t, 4>& c) {
  return "collisions " + std::to_string(c[0]) + ", kerb hits " + std::to_string(c[1]) + ", red lights " +
         std::to_string(c[2]) + ", harsh brakes " + std::to_string(c[3]);
}
}  // namespace

void DrivingScore::reset() {
  collisions = kerb_hits = red_lights = harsh_brakes = 0;
  // The old speeds can stay in the ring: with filled_ at zero none is read before it has been
  // overwritten.
  filled_ = head_ = 0;
  braking_hard_ = false;
  off_carriageway_ = false;
  carriageway_found_ = false;  // the level shown now has its own road
  publish();
}

void DrivingScore::publish() const { g_last = {collisions, kerb_hits, red_lights, harsh_brakes}; }

bool DrivingScore::count_collision(float strength_kmh) {
  // Written as a negated comparison so that a NaN strength is refused too.
  if (!(strength_kmh >= kCollisionMinKmh)) return false;
  ++collisions;
  if (GameObject* o = impact_sound.get())
    if (AudioSource* a = o->get_component<AudioSource>()) {
      // A 15 km/h hit plays at 0.5; one of 3 km/h would give 0.1 and is raised to 0.2; from 30
      // km/h up it is 1.
      a->volume = std::clamp(strength_kmh / kLoudestHitKmh, kQuietestHit, 1.0f);
      a->play();
    }
  if (notice) {
    notice.set_active(true);
    // A further hit while the notice is up restarts its time.
    notice_until_ = game_time() + notice_seconds;
  }
  // The hit's own deceleration is not the driver's braking.
  filled_ = 0;
  publish();
  return true;
}

void DrivingScore::count_kerb_hit() {
  ++kerb_hits;
  publish();
}

void DrivingScore::count_red_light() {
  ++red_lights;
  publish();
}

void DrivingScore::count_harsh_brake() {
  ++harsh_brakes;
  publish();
}

std::string DrivingScore::summary() const { return describe({collisions, kerb_hits, red_lights, harsh_brakes}); }

std::string DrivingScore::last_summary() { return describe(g_last); }

DrivingScore& DrivingScore::on(GameObject& bus) {
  if (DrivingScore* s = bus.get_component<DrivingScore>()) return *s;
  return *bus.add_component<DrivingScore>();
}

void DrivingScore::watch_kerbs(const Vehicle& v) {
  if (!carriageway_found_) {
    carriageway_.clear();
    // The shown level's road, taken once: levels are not switched within a scene.
    for (const auto& o : scene().objects())
      if (const Carriageway* c = o->get_component<Carriageway>(); c && o->active_in_hierarchy())
        carriageway_.push_back(c->piece());
    carriageway_found_ = true;
  }
  if (carriageway_.empty()) return;  // a scene without marked roads has no kerbs to strike
  const GameObject& bus = game_object();
  const BusDefinition& d = v.tuning;
  const Vec3 fwd = bus.forward(), right = bus.right();
  bool all_on = true;
  for (float z : {d.front_axle_z, d.rear_axle_z})
    for (float side : {-1.0f, 1.0f}) {
      // Axle distances run along the bus's heading and the half track to either side, so the four
      // points turn with the bus.
      const Vec3 wheel = bus.position() + fwd * z + right * (side * d.wheel_half_track);
      bool on = false;
      for (const CarriagewayPiece& piece : carriageway_)
        if (piece.holds(wheel.x, wheel.z, kKerbMargin)) {
          on = true;
          break;
        }
      all_on = all_on && on;
    }
  // Each wheel may rest on a different piece. If the front wheels go over and the rear ones follow
  // before all are back, that is one strike.
  if (!all_on && !off_carriageway_) count_kerb_hit();
  off_carriageway_ = !all_on;
}

void DrivingScore::update() {
  if (notice_until_ >= 0 && game_time() >= notice_until_) {
    notice.set_active(false);
    notice_until_ = -1;
  }
}

void DrivingScore::fixed_update() {
  const Vehicle* v = get_component<Vehicle>();
  if (!v) return;
  // Comes before the kinematic check, so an impact counts even on a step where the bus is held.
  if (v->impact_kmh > 0) count_collision(v->impact_kmh);
  const Rigidbody* rb = get_component<Rigidbody>();
  if (rb && rb->is_kinematic()) {
    // Held at a stop: the speedometer drops to zero at once, which is no braking.
    filled_ = 0;
    braking_hard_ = false;
    return;
  }
  watch_kerbs(*v);
  // The absolute value makes braking in reverse count like braking forwards.
  const float now = std::fabs(v->forward_kmh) / 3.6f;
  // Once the ring is full, head_ marks its oldest entry, the speed 15 steps ago, which must be
  // read before the next line replaces it.
  const float then = filled_ == kWindow ? speeds_[static_cast<size_t>(head_)] : now;
  speeds_[static_cast<size_t>(head_)] = now;
  head_ = (head_ + 1) % kWindow;
  if (filled_ < kWindow) {
    ++filled_;
    // On the step that fills the ring, then equals now, so the deceleration is zero and
    // braking_hard_ clears; the first real comparison comes one step later.
    if (filled_ < kWindow) return;
  }
  // Falling from 10 to 9 m/s over the 0.25 s window gives 4 m/s², above the 3.5 limit.
  const float deceleration = (then - now) / (kStepSeconds * kWindow);
  if (deceleration > kHarshBrakeDeceleration) {
    if (!braking_hard_) count_harsh_brake();
    braking_hard_ = true;
  } else if (deceleration < 0.5f * kHarshBrakeDeceleration) {
    // The flag clears only below half the limit, 1.75 m/s², so a brake wavering around 3.5 is not
    // counted again and again.
    braking_hard_ = false;
  }
}

}  // namespace busline

using namespace busline;

// Scripts read the counters by these names, so renaming one means changing the scripts too.
BUSLINE_COMPONENT_AS(DrivingScore, "driving_score") {
  t.field("collisions", &DrivingScore::collisions);
  t.field("kerb_hits", &DrivingScore::kerb_hits);
  t.field("red_lights", &DrivingScore::red_lights);
  t.field("harsh_brakes", &DrivingScore::harsh_brakes);
  t.field("impact_sound", &DrivingScore::impact_sound);
  t.field("notice", &DrivingScore::notice);
  t.field("notice_seconds", &DrivingScore::notice_seconds);
}
