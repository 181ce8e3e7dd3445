#include "game/level/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/progress/scene_names.h"
#include "game/traffic/traffic_controller.h"

namespace busline {

namespace {
constexpr float kStopRadius = 3.0f;        // m: close enough to a waiting point to count as there
constexpr float kKmh = 1.0f / 3.6f;
constexpr float kSidePull = 1.2f;          // m/s² of sideways pull a bend is taken at
constexpr float kSlowest = 3.5f;           // m/s: no bend is taken slower than this
constexpr float kTrafficGap = 3.5f;        // m kept from whatever stands ahead
constexpr float kTrackPointShare = 0.15f;  // of the wheelbase, ahead of the rear axle
constexpr float kBrakeResponse = 0.75f;    // m/s² of deceleration asked per m/s over the target

bool pressable(GameObject* o) {
  if (!o || !o->active_in_hierarchy()) return false;
  Button* b = o->get_component<Button>();
  return b && b->interactable;
}

void press(GameObject* o) {
  if (pressable(o)) o->get_component<Button>()->press();
}

/// The first shown child called `name` of a shown panel.
GameObject* shown_child(const ObjRef& panel, const char* name) {
  GameObject* p = panel.get();
  if (!p || !p->active_in_hierarchy()) return nullptr;
  for (int i = 0; i < static_cast<int>(p->child_count()); ++i)
    if (GameObject* c = p->child(i); c && c->name() == name) return c;
  return nullptr;
}

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

void Autopilot::load_route(GameObject& level_root) {
  points_.clear();
  arc_.clear();
  next_ = 1;
  located_ = false;
  route_root_ = ObjRef{};
  GameObject* route = nullptr;
  for (int i = 0; i < static_cast<int>(level_root.child_count()); ++i)
    if (GameObject* c = level_root.child(i); c && c->name() == "Route") route = c;
  if (!route) return;
  route_root_ = ObjRef(route);
  for (int i = 0; i < static_cast<int>(route->child_count()); ++i) {
    GameObject* c = route->child(i);
    if (!c) continue;
    Point p;
    p.position = c->position();
    if (RoutePoint* note = c->get_component<RoutePoint>()) {
      p.speed = note->speed_kmh * kKmh;
      p.wait = note->wait;
      p.press = note->press;
    }
    arc_.push_back(points_.empty() ? 0.0f : arc_.back() + flat_distance(points_.back().position, p.position));
    points_.push_back(std::move(p));
  }
  // Bends: a point without its own speed is passed at what a gentle sideways pull allows there.
  for (size_t i = 1; i + 1 < points_.size(); ++i) {
    Point& p = points_[i];
    if (p.speed > 0) continue;
    const Vec3 a = p.position - points_[i - 1].position;
    const Vec3 b = points_[i + 1].position - p.position;
    const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
    if (la < 1e-3f || lb < 1e-3f) continue;
    const float turn = std::acos(std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f));
    const float curvature = turn / (0.5f * (la + lb));  // 1/m
    if (curvature > 1e-3f) p.speed = std::max(kSlowest, std::sqrt(kSidePull / curvature));
  }
  // The route's end is always a stop: nothing lies beyond it but the boundary.
  if (!points_.empty()) points_.back().wait = true;
}

void Autopilot::press_panels() {
  LevelController* g = LevelController::instance.get();
  if (!g) return;
  for (int k = 1; k <= 10; ++k) press(shown_child(g->intro_panel(k), "OK"));
  press(shown_child(g->instructions_panel, "Close"));
}

void Autopilot::step() {
  LevelController* g = LevelController::instance.get();
  if (!g) return;
  press_panels();

  GameObject* root = nullptr;
  for (int n = 1; n <= 40 && !root; ++n)
    if (GameObject* r = g->level_root(n).get(); r && r->active_in_hierarchy()) root = r;
  if (!root) return;
  GameObject* route = route_root_.get();
  if (!route || !route->is_descendant_of(*root)) load_route(*root);
  if (points_.size() < 2) return;

  GameObject* bus = nullptr;
  if (g->bus_number >= 0 && static_cast<size_t>(g->bus_number) < g->buses.size())
    bus = g->buses[static_cast<size_t>(g->bus_number)].get();
  const Point& last = points_.back();
  GameObject* last_button = last.press.empty() ? nullptr : g->game_object().scene().find(last.press);

  if (!bus || !bus->active_in_hierarchy()) {
    // A cut scene has taken the bus away (refuelling): only its button is left to press.
    press(last_button);
    return;
  }
  Vehicle* v = bus->get_component<Vehicle>();
  if (!v) return;
  v->autopilot = true;
  Rigidbody* rb = bus->get_component<Rigidbody>();
  if (rb && rb->is_kinematic()) {
    v->input = DriveInput{};  // held at a stop or in a cut scene: wait with the pedals up
    stuck_since_ = -1;
    return;
  }

  // Axles and steering lock are the driven bus's own (the body's origin lies straight above the
  // object's, so the axle offsets hold for the object too).
  const BusDefinition& def = v->tuning;
  const Vec3 fwd = bus->forward();
  const Vec3 right = bus->right();
  // The point that follows the route sits a little ahead of the rear axle: on the axle itself a
  // long bus's nose swings wide over the next lane in a tight bend.
  const float ref_z = def.rear_axle_z + kTrackPointShare * def.wheelbase();
  const Vec3 tracked = bus->position() + fwd * ref_z;
  const float speed = v->speed_kmh * kKmh;

  // Where along the route the tracked point is: the nearest point of the next few segments.
  float best = 1e9f, along = arc_[next_ - 1];
  size_t best_seg = next_;
  // Freshly read (a drive picked up mid-level): look along the whole route once.
  const size_t window = located_ ? 6 : points_.size();
  located_ = true;
  for (size_t i = next_; i < points_.size() && i < next_ + window; ++i) {
    Vec3 a = points_[i - 1].position, b = points_[i].position;
    float len = std::max(1e-3f, flat_distance(a, b));
    float t = ((tracked.x - a.x) * (b.x - a.x) + (tracked.z - a.z) * (b.z - a.z)) / (len * len);
    t = std::clamp(t, 0.0f, 1.0f);
    Vec3 q{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t};
    float d = flat_distance(q, tracked);
    if (d < best) {
      best = d;
      best_seg = i;
      along = arc_[i - 1] + t * len;
    }
  }
  next_ = best_seg;

  // Pure pursuit: aim the tracked point's arc through a point a speed-dependent distance ahead.
  const float lookahead = std::clamp(5.0f + 0.7f * speed, 6.0f, 14.0f);
  const float goal_s = std::min(arc_.back(), along + lookahead);
  size_t j = next_;
  while (j + 1 < points_.size() && arc_[j] < goal_s) ++j;
  Vec3 a = points_[j - 1].position, b = points_[j].position;
  float seg = std::max(1e-3f, arc_[j] - arc_[j - 1]);
  float t = std::clamp((goal_s - arc_[j - 1]) / seg, 0.0f, 1.0f);
  Vec3 goal{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t};
  Vec3 to{goal.x - tracked.x, 0, goal.z - tracked.z};
  float ld = std::max(2.0f, std::hypot(to.x, to.z));
  float alpha = std::atan2(to.x * right.x + to.z * right.z, to.x * fwd.x + to.z * fwd.z);
  float wheel = std::atan(2 * def.wheelbase() * std::sin(alpha) / ld);
  float steer = std::clamp(wheel / def.lock_at(speed), -1.0f, 1.0f);

  // Speed: the slowest of what every point ahead allows, braking gently towards it.
  const float cruise = cruise_kmh * kKmh;
  float target = cruise;
  for (size_t i = next_; i < points_.size(); ++i) {
    float d = std::max(0.0f, arc_[i] - along - 1.0f);
    if (d > 60) break;
    float vi = points_[i].wait ? 0.0f : points_[i].speed > 0 ? points_[i].speed : cruise;
    target = std::min(target, std::sqrt(vi * vi + 2 * braking * d));
  }
  // The street: keep a safe distance behind whatever is ahead on the route (vehicles, people),
  // and stop at red lights and at crossings in use, braking gently.
  if (TrafficController* traffic = g->game_object().scene().find_component<TrafficController>();
      traffic && traffic->street()) {
    const float front = def.half_extents.z - ref_z;  // tracking point to the bus's nose
    const float reach = std::max(25.0f, speed * speed / (2 * braking) + 20.0f);
    look_ahead_.clear();
    for (float d = 0; d <= reach; d += 1.5f) {
      const float s = std::min(arc_.back(), along + front + d);
      size_t k = next_;
      while (k + 1 < points_.size() && arc_[k] < s) ++k;
      const float span = std::max(1e-3f, arc_[k] - arc_[k - 1]);
      const float u = std::clamp((s - arc_[k - 1]) / span, 0.0f, 1.0f);
      look_ahead_.push_back(points_[k - 1].position + (points_[k].position - points_[k - 1].position) * u);
      if (s >= arc_.back()) break;
    }
    const float free = traffic->free_distance(look_ahead_, def.half_extents.x + 0.1f, speed);
    target = std::min(target, std::sqrt(2 * braking * std::max(0.0f, free - kTrafficGap)));
  }
  // Sharp aim (a bend taken late): ease off so the wheels can bring the bus round.
  target = std::min(target, std::max(3.0f, cruise * (1.0f - std::fabs(alpha) / 1.2f)));

  DriveInput in;
  in.steer = steer;
  const bool at_end = flat_distance(bus->position(), last.position) < kStopRadius || along >= arc_.back() - 0.5f;
  if (at_end && last.wait) {
    in.handbrake = true;
    if (speed > 0.5f) in.brake = 1;
    // Stopped where the level wants: press its button, as a player would.
    if (speed < 0.6f) press(last_button);
  } else {
    // Gentle pedals with a band between them where the bus coasts, so it neither surges nor bucks.
    float err = target - speed;
    if (err >= 0) {
      in.throttle = std::clamp(0.2f + 0.3f * err, 0.0f, 1.0f);
    } else if (err < -1.2f) {
      // Ask for a deceleration in step with the speed error: a heavier bus presses harder.
      const float full_brake = 4 * def.max_brake_force / def.mass;  // m/s² at full pedal
      in.brake = std::clamp(-kBrakeResponse * err / full_brake, 0.0f, 1.0f);
    }
    if (target < 0.3f) in.handbrake = true;
  }
  // Stopped against something while the way is free (a long bus that cut a bend onto a post):
  // back away a few metres, as a driver would, and take it again from walking pace, where the aim
  // cuts the bend less.
  constexpr double kStuckSeconds = 2.5, kBackingSeconds = 2.0;
  const double now = game_time();
  if (now < backing_until_) {
    in = DriveInput{};
    in.brake = 0.6f;  // from a standstill the brake pedal reverses
  } else if (!at_end && target > 1.0f && speed < 0.05f && in.throttle > 0) {
    if (stuck_since_ < 0) stuck_since_ = now;
    if (now - stuck_since_ > kStuckSeconds) {
      backing_until_ = now + kBackingSeconds;
      stuck_since_ = -1;
    }
  } else {
    stuck_since_ = -1;
  }
  v->input = in;
}

std::string drive_level(Engine& engine, double timeout, double* seconds) {
  Autopilot pilot;
  const long long frames = static_cast<long long>(timeout * 60);
  long long i = 0;
  const double start = game_time();
  Vec3 last_seen{};
  // BUSLINE_AUTOPILOT_TRACE=1 prints the bus's state twice a second, for laying out routes.
  const bool trace = std::getenv("BUSLINE_AUTOPILOT_TRACE") != nullptr;
  // A refused result screen stops the level: nothing more to drive.
  for (; i < frames && engine.scene_name() != scenes::FailComplete && !engine.quit_requested() && !engine.any_load_failed();
       ++i) {
    pilot.step();
    if (LevelController* g = LevelController::instance.get())
      if (static_cast<size_t>(g->bus_number) < g->buses.size())
        if (GameObject* bus = g->buses[static_cast<size_t>(g->bus_number)].get()) {
          last_seen = bus->position();
          if (trace && i % 30 == 0)
            std::fprintf(stderr, "t %.1f pos %.1f %.1f %.1f fwd %.2f %.2f kmh %.1f target %zu in %.2f %.2f %.2f\n",
                         i / 60.0, last_seen.x, last_seen.y, last_seen.z, bus->forward().x, bus->forward().z,
                         bus->get_component<Vehicle>()->speed_kmh, pilot.target_index(),
                         bus->get_component<Vehicle>()->input.throttle, bus->get_component<Vehicle>()->input.brake,
                         bus->get_component<Vehicle>()->input.steer);
        }
    engine.frame();
  }
  const std::string where = " at x " + std::to_string(static_cast<int>(last_seen.x)) + ", z " +
                            std::to_string(static_cast<int>(last_seen.z));
  if (seconds) *seconds = game_time() - start;
  if (engine.any_load_failed() && !engine.load_errors().empty())
    return "expected the result screen, got it refused: " + engine.load_errors().front();
  if (engine.scene_name() != scenes::FailComplete)
    return "expected the level to end within " + std::to_string(static_cast<int>(timeout)) + " s, got scene \"" +
           engine.scene_name() + "\" still running (bus" + where + ")";
  if (LevelController::fail) return "expected the level completed, got it failed (the bus touched the boundary" + where + ")";
  if (!LevelController::complete) return "expected the level completed, got the result screen without a win";
  return "";
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(RoutePoint) {
  t.field("wait", &RoutePoint::wait);
  t.field("speed_kmh", &RoutePoint::speed_kmh);
  t.field("press", &RoutePoint::press);
}
