/*
 * Judges the ride of the driven bus and turns it into comfort events, a running score and a meter
 * on the driving screen. fixed_update first takes over what the driving score has counted, then
 * feeds the bus's velocity to ComfortGauge and checks the speed limit; on_trigger_enter measures
 * the door at stops. Each of these paths adds to the shared tally before it calls counted(),
 * because counted() reads the new score back from that tally. update() only moves the bar towards
 * the score, and save_level_stars reads the same tally at a win.
 */
#include "game/score/passenger_comfort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeindex>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/progress/saved_keys.h"
#include "game/progress/tags.h"
#include "game/replay/replay_keeper.h"

namespace busline {

namespace {

// Passed to the gauge and added to the speeding time as it stands, so it must match the rate at
// which fixed_update runs; otherwise accelerations and seconds come out scaled.
constexpr float kStepSeconds = 1.0f / 60;  ///< one physics step, s
/// Steps after the bus is let go (a stop, a cut scene) before its motion is judged: the body
/// settles on its springs first.
constexpr int kSettleSteps = 20;
/// Below this speed the bus is starting or standing: acceleration counts along its nose.
constexpr float kStandingMs = 0.5f;
/// The driving score's counters and the events they are.
struct ScoreCounter {
  const char* field;
  ComfortEvent event;
};
// Each row's position is also its slot in seen_, so a new row needs a larger seen_ as well.
constexpr std::array<ScoreCounter, 4> kScoreCounters = {{{"collisions", ComfortEvent::collision},
                                                         {"kerb_hits", ComfortEvent::kerb},
                                                         {"red_lights", ComfortEvent::red_light},
                                                         {"harsh_brakes", ComfortEvent::harsh_brake}}};

// The loop in fixed_update unpacks the gauge's result with the same shift.
unsigned bit(ComfortEvent e) { return 1u << static_cast<unsigned>(e); }

/// A field of a component as an integer, through the type registry (the score's own header is
/// not needed); nullopt when it has no such field.
std::optional<int32_t> int_field(const Component& c, const char* name) {
  // typeid on a reference gives the object's own class, not Component, so the lookup finds the
  // fields registered for that class.
  const TypeInfo* type = TypeRegistry::instance().find(std::type_index(typeid(c)));
  const FieldInfo* f = type ? type->field(name) : nullptr;
  if (!f || !f->to_text) return std::nullopt;
  // The value travels as text; strtol gives 0 when the text does not begin with a number.
  return static_cast<int32_t>(std::strtol(f->to_text(c).c_str(), nullptr, 10));
}

// Shares the star thresholds, so the bar changes colour exactly where the run drops a star.
Color meter_color(float score) {
  if (score >= kThreeStarScore) return {0.25f, 0.8f, 0.35f, 1};
  if (score >= kTwoStarScore) return {0.95f, 0.75f, 0.2f, 1};
  return {0.9f, 0.25f, 0.2f, 1};
}

}  // namespace

// ---------------------------------------------------------------- the gauge

void ComfortGauge::settle() {
  // With the windows empty, step() judges nothing until they refill, so no velocity from before a
  // hold is compared with one after it. The peaks stay, since they cover the whole run.
  filled_ = accel_filled_ = head_ = accel_head_ = 0;
  over_.fill(false);
}

// Both arrays are rings of kWindow + 1 samples, so after a write the next slot is the oldest one,
// 12 steps back. Gaining 0.8 m/s over those 0.2 s is 4 m/s², above the 3.0 of a hard start.
// Judging begins with the 13th velocity; jerk compares accelerations the same way and stays 0
// until the 25th.
unsigned ComfortGauge::step(Vec3 velocity, Vec3 forward, Vec3 right, float dt, bool count_braking, ComfortTally& tally) {
  const size_t n = velocity_.size();
  velocity_[static_cast<size_t>(head_)] = velocity;
  const int oldest = (head_ + 1) % static_cast<int>(n);
  head_ = oldest;
  if (filled_ < static_cast<int>(n)) ++filled_;
  if (filled_ < static_cast<int>(n)) return 0;
  // The head now holds the oldest velocity of the window.
  const Vec3 accel = (velocity - velocity_[static_cast<size_t>(oldest)]) * (1.0f / (dt * kWindow));
  accel_[static_cast<size_t>(accel_head_)] = accel;
  accel_head_ = (accel_head_ + 1) % static_cast<int>(n);
  if (accel_filled_ < static_cast<int>(n)) ++accel_filled_;
  float jerk = 0;
  if (accel_filled_ == static_cast<int>(n)) {
    const Vec3 d = accel - accel_[static_cast<size_t>(accel_head_)];
    // Only the parts along and across the bus enter, so a bounce along its up axis adds no jerk.
    jerk = std::sqrt(dot(d, forward) * dot(d, forward) + dot(d, right) * dot(d, right)) / (dt * kWindow);
  }
  const float along_speed = dot(velocity, forward);
  float along = dot(accel, forward);
  if (along_speed < -kStandingMs) along = -along;  // reversing: speeding up is towards the tail
  const float lateral = std::fabs(dot(accel, right));
  peak_acceleration = std::max(peak_acceleration, along);
  peak_deceleration = std::max(peak_deceleration, -along);
  peak_lateral = std::max(peak_lateral, lateral);
  peak_jerk = std::max(peak_jerk, jerk);

  unsigned events = 0;
  // Between half the threshold and the threshold the flag keeps its state. For cornering at 3.5, a
  // value of 3.6 counts, a dip to 3.0 and back to 3.6 does not count again, and only a fall below
  // 1.75 lets the next one count.
  auto judge = [&](ComfortEvent e, float value) {
    const float threshold = comfort_rule(e).threshold;
    bool& over = over_[static_cast<size_t>(e)];
    if (value > threshold) {
      if (!over) {
        tally.add(e);
        events |= bit(e);
      }
      over = true;
    } else if (value < 0.5f * threshold) {
      over = false;
    }
  };
  if (count_braking) judge(ComfortEvent::harsh_brake, -along);
  judge(ComfortEvent::hard_start, along);
  judge(ComfortEvent::hard_corner, lateral);
  judge(ComfortEvent::jolt, jerk);
  return events;
}

// ---------------------------------------------------------------- the component

PassengerComfort& PassengerComfort::on(GameObject& bus) {
  if (PassengerComfort* c = bus.get_component<PassengerComfort>()) return *c;
  return *bus.add_component<PassengerComfort>();
}

// Clears the shared tally and peaks as well as this component. Call it before start(): the limit
// goes to 0 here and start() is what reads it. With seen_ at 0, whatever the driving score's
// counters hold at the next read is counted in full.
void PassengerComfort::reset() {
  current_comfort() = {};
  current_peaks() = {};
  set_stars_of_this_run(0);
  score = 100;
  hard_starts = hard_corners = jolts = speeding_seconds = stops_off_marker = 0;
  worst_stop_m = 0;
  speed_limit_kmh = 0;
  shown_score_ = 100;
  over_limit_s_ = 0;
  gauge_ = {};
  was_held_ = true;
  seen_.fill(0);
}

void PassengerComfort::start() {
  // The shown level's limit, when its record gives one (the level is shown by now).
  if (LevelController* level = LevelController::instance.get())
    for (int n = 1; n <= 40; ++n)
      if (GameObject* root = level->level_root(n).get(); root && root->active_in_hierarchy())
        if (SpeedLimit* limit = root->get_component<SpeedLimit>()) speed_limit_kmh = limit->kmh;
  // Comes after the limit is read, because the label's LIMIT text is written once, when the meter
  // is built.
  build_meter();
}

// Follows up an event that is already in the tally; it does not add to the tally itself. Events
// without a field here, such as kerb strikes and red lights, take the default branch but still
// refresh the score and the notice. When several events fall in one step, the last one's notice is
// the one that stays.
void PassengerComfort::counted(ComfortEvent event, int32_t times) {
  if (times <= 0) return;
  switch (event) {
    case ComfortEvent::hard_start: hard_starts += times; break;
    case ComfortEvent::hard_corner: hard_corners += times; break;
    case ComfortEvent::jolt: jolts += times; break;
    case ComfortEvent::speeding: speeding_seconds += times; break;
    case ComfortEvent::stop_accuracy: stops_off_marker += times; break;
    default: break;
  }
  score = current_comfort().score();
  if (notice_) {
    notice_->text = tr(comfort_rule(event).notice);
    notice_until_ = game_time() + notice_seconds;
  }
}

// Counts only growth: a counter that goes from 2 to 4 adds two events. If a counter falls, seen_
// follows it down without counting, so the next rise is measured from the lower value.
void PassengerComfort::read_driving_score() {
  Component* ds = game_object().get_component("driving_score");
  // Decides who judges harsh braking: with a driving score present the gauge leaves it alone, so
  // one brake is not charged twice.
  has_driving_score_ = ds != nullptr;
  if (!ds) return;
  for (size_t i = 0; i < kScoreCounters.size(); ++i) {
    const std::optional<int32_t> now = int_field(*ds, kScoreCounters[i].field);
    if (!now) continue;
    const int32_t added = *now - seen_[i];
    seen_[i] = *now;
    if (added > 0) {
      current_comfort().add(kScoreCounters[i].event, added);
      counted(kScoreCounters[i].event, added);
    }
  }
}

void PassengerComfort::fixed_update() {
  const Vehicle* v = get_component<Vehicle>();
  if (!v) return;
  // Done before the checks for a held bus, so counters that rise during a stop or a cut scene
  // still reach the tally.
  read_driving_score();
  const Rigidbody* rb = get_component<Rigidbody>();
  if (!rb || rb->is_kinematic()) {
    // Held at a stop or in a cut scene: the speed drops to nothing at once, which nobody felt.
    was_held_ = true;
    return;
  }
  // The first free step after a hold empties the gauge and starts the wait. Twenty steps are
  // skipped and 13 more fill the velocity window, so the first judgement falls on the 33rd step, a
  // little over half a second after release.
  if (was_held_) {
    was_held_ = false;
    gauge_.settle();
    settle_steps_ = kSettleSteps;
  }
  if (settle_steps_ > 0) {
    --settle_steps_;
    return;
  }
  const GameObject& bus = game_object();
  const unsigned events = gauge_.step(rb->velocity(), bus.forward(), bus.right(), kStepSeconds, !has_driving_score_,
                                      current_comfort());
  for (int e = 0; e < kComfortEventCount; ++e)
    if (events & (1u << e)) counted(static_cast<ComfortEvent>(e));
  ComfortPeaks& peaks = current_peaks();
  peaks.acceleration = gauge_.peak_acceleration;
  peaks.deceleration = gauge_.peak_deceleration;
  peaks.lateral = gauge_.peak_lateral;
  peaks.jerk = gauge_.peak_jerk;
  if (speed_limit_kmh > 0) {
    // The absolute value makes reversing too fast count as well. Time over the limit is kept when
    // the bus slows down again, so two spells of 0.6 s count one second and carry 0.2 s forward.
    const float over = std::fabs(v->forward_kmh) - speed_limit_kmh;
    if (over > comfort_rule(ComfortEvent::speeding).threshold) {
      over_limit_s_ += kStepSeconds;
      if (over_limit_s_ >= 1.0f) {
        over_limit_s_ -= 1.0f;
        current_comfort().add(ComfortEvent::speeding);
        counted(ComfortEvent::speeding);
      }
    }
  }
}

void PassengerComfort::on_trigger_enter(GameObject& other) {
  // The stops that hold the bus for boarding or alighting: how far the door stopped from the mark.
  if (!other.compare_tag(tags::PickPoint1) && !other.compare_tag(tags::Destination1) && !other.compare_tag(tags::Stop))
    return;
  const Vehicle* v = get_component<Vehicle>();
  if (!v) return;
  const GameObject& bus = game_object();
  const BusDefinition& d = v->tuning;
  // The front door: at the front axle, on the kerb side.
  const Vec3 door = bus.position() + bus.forward() * d.front_axle_z + bus.right() * d.half_extents.x;
  Vec3 apart = door - other.position();
  // Height is dropped, so a marker above or below the bus's origin adds no distance.
  apart.y = 0;
  const float metres = length(apart);
  // Recorded for good stops too: at 6.0 m the worst distance may rise but nothing is charged,
  // while 7.0 m is past the 6.5 threshold and costs 5 points.
  worst_stop_m = std::max(worst_stop_m, metres);
  current_peaks().stop_m = worst_stop_m;
  if (metres > comfort_rule(ComfortEvent::stop_accuracy).threshold) {
    current_comfort().add(ComfortEvent::stop_accuracy);
    counted(ComfortEvent::stop_accuracy);
  }
}

// The meter hangs on the vehicle's controls canvas. Without a vehicle or canvas none is built, and
// events are counted all the same, just without a notice. A meter that already exists is left
// alone.
void PassengerComfort::build_meter() {
  const Vehicle* v = get_component<Vehicle>();
  GameObject* canvas = v ? v->controls.get() : nullptr;
  if (!canvas || meter_) return;
  Scene& s = scene();
  auto element = [&](const char* name, GameObject* parent, Vec3 anchor, Vec3 pivot, Vec3 offset, Vec3 size) {
    GameObject* o = s.create_object(name, parent);
    UiRect* r = o->add_component<UiRect>();
    r->anchor = anchor;
    r->pivot = pivot;
    r->offset = offset;
    r->size = size;
    return o;
  };
  // Top left, under the corner banner: out of the way of the pedals and the wheel.
  GameObject* panel = element("ComfortMeter", canvas, {0, 0, 0}, {0, 0, 0}, {16, 104, 0}, {236, 62, 0});
  Image* back = panel->add_component<Image>();
  back->color = {0.05f, 0.07f, 0.1f, 0.55f};
  back->corner_radius = 8;
  back->raycast_target = false;  // the controls beneath stay touchable
  GameObject* label = element("Label", panel, {0, 0, 0}, {0, 0, 0}, {10, 4, 0}, {216, 22, 0});
  Text* t = label->add_component<Text>();
  t->text = tr("COMFORT");
  if (speed_limit_kmh > 0)
    t->text += "  \u00b7  " + trf("LIMIT {limit} km/h", {{"limit", std::to_string(static_cast<int>(std::lround(speed_limit_kmh)))}});
  t->font_size = 16;
  t->bold = true;
  t->align = "left";
  GameObject* track = element("Track", panel, {0, 0, 0}, {0, 0, 0}, {10, 28, 0}, {216, 10, 0});
  Image* track_image = track->add_component<Image>();
  track_image->color = {1, 1, 1, 0.18f};
  track_image->raycast_target = false;
  // As wide as the track; show_meter() scales this same 216, so the widths have to change
  // together.
  GameObject* fill = element("Bar", track, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {216, 10, 0});
  bar_ = CompRef<Image>(fill->add_component<Image>());
  bar_->raycast_target = false;
  bar_rect_ = CompRef<UiRect>(fill->get_component<UiRect>());
  GameObject* note = element("Notice", panel, {0, 0, 0}, {0, 0, 0}, {10, 40, 0}, {216, 20, 0});
  notice_ = CompRef<Text>(note->add_component<Text>());
  notice_->font_size = 16;
  notice_->bold = true;
  notice_->align = "left";
  notice_->color = {1, 0.8f, 0.3f, 1};
  meter_ = ObjRef(panel);
  show_meter();
}

void PassengerComfort::show_meter() {
  if (!bar_ || !bar_rect_) return;
  // A shown score of 79 gives a bar about 171 wide, in the middle colour because 79 is below 84.
  bar_rect_->size.x = 216.0f * std::clamp(shown_score_, 0.0f, 100.0f) / 100.0f;
  bar_->color = meter_color(shown_score_);
  // A negative notice_until_ means no notice is waiting to be cleared.
  if (notice_ && notice_until_ >= 0 && game_time() >= notice_until_) {
    notice_->text.clear();
    notice_until_ = -1;
  }
}

void PassengerComfort::update() {
  // The bar slides down to the score over about half a second, so a dip is seen as one.
  const float target = static_cast<float>(score);
  // At 60 points a second, a collision's 15 points take a quarter of a second. max() stops the
  // slide at the score, and shows a rise at once.
  shown_score_ = std::max(target, shown_score_ - 60.0f * static_cast<float>(delta_time()));
  if (shown_score_ < target) shown_score_ = target;
  show_meter();
}

void save_level_stars(int level) {
  const int32_t stars = current_comfort().stars();
  // Passed on even when lower than the saved best: 2 stars after a saved 3 hands on the 2 and
  // leaves the 3 in the store.
  set_stars_of_this_run(stars);
  PrefsStore& store = prefs();
  const std::string key = keys::level_stars(level);
  // Inside the win's group (the caller opened it): the stars never reach the disk without "lN".
  store.begin_group();
  if (stars > store.get_int(key)) store.set_int(key, stars);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(SpeedLimit, "speed_limit") { t.field("kmh", &SpeedLimit::kmh); }

// Fields are looked up by these strings, so changing one affects whatever reads it by name.
BUSLINE_COMPONENT_AS(PassengerComfort, "passenger_comfort") {
  t.field("score", &PassengerComfort::score);
  t.field("hard_starts", &PassengerComfort::hard_starts);
  t.field("hard_corners", &PassengerComfort::hard_corners);
  t.field("jolts", &PassengerComfort::jolts);
  t.field("speeding_seconds", &PassengerComfort::speeding_seconds);
  t.field("stops_off_marker", &PassengerComfort::stops_off_marker);
  t.field("worst_stop_m", &PassengerComfort::worst_stop_m);
  t.field("speed_limit_kmh", &PassengerComfort::speed_limit_kmh);
  t.field("notice_seconds", &PassengerComfort::notice_seconds);
}
