#include "platform/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
constexpr float kClearance = 1.0f;  ///< m above the ground below the camera
constexpr float kProbe = 30.0f;     ///< m above the camera the ground ray starts
constexpr float kRoof = 3.6f;       ///< m above the bus's origin: the obstacle ray starts over its roof
constexpr float kStandOff = 0.6f;   ///< m the camera keeps in front of what it would pass through
constexpr int kViews = 3;
/// Where the driver's-seat view looks from on a bus without a "DriverEye", m from its origin.
constexpr Vec3 kDefaultEye{-0.6f, 2.6f, 4.4f};
constexpr float kShakeSeconds = 0.45f;   ///< how long a hit shakes the camera
constexpr float kShakeMetres = 0.35f;    ///< the strongest shake's reach
constexpr float kShakeFullKmh = 40.0f;   ///< a hit this hard (km/h into the obstacle) shakes fully

/// Where the ray from `a` along `d` (t in 0..1) first enters the box, or a value above 1.
float ray_box(Vec3 a, Vec3 d, Vec3 lo, Vec3 hi) {
  float t0 = 0, t1 = 1;
  const float as[3] = {a.x, a.y, a.z}, ds[3] = {d.x, d.y, d.z}, l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ds[i]) < 1e-6f) {
      if (as[i] < l[i] || as[i] > h[i]) return 2;
      continue;
    }
    float u = (l[i] - as[i]) / ds[i], v = (h[i] - as[i]) / ds[i];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return 2;
  }
  return t0;
}
}  // namespace

void ChaseCamera::next_view() { view = (view + 1) % kViews; }

void ChaseCamera::seat_view() { view = view == 1 ? 0 : 1; }

Vec3 ChaseCamera::clear_of_obstacles(Vec3 from, Vec3 p) {
  const Vec3 d = p - from;
  const float len = length(d);
  if (len < 1e-3f) return p;
  float t = 1;
  if (PhysicsWorld* w = scene().physics()) {
    Vec3 hit;
    if (w->raycast(from, p, &hit)) t = std::min(t, length(hit - from) / len);
  }
  if (!wall_tag.empty()) {
    if (!walls_found_) {
      for (const auto& o : scene().objects())
        if (o->tag() == wall_tag && o->get_component<BoxCollider>()) walls_.push_back(ObjRef(o.get()));
      walls_found_ = true;
    }
    for (const ObjRef& wall : walls_) {
      GameObject* o = wall.get();
      if (!o || !o->active_in_hierarchy()) continue;
      // Walls stand square to the world: their box is their position and scale.
      const BoxCollider* c = o->get_component<BoxCollider>();
      const Vec3 s = o->lossy_scale(), half{s.x * c->size.x / 2, s.y * c->size.y / 2, s.z * c->size.z / 2};
      const Vec3 mid = o->position() + c->center;
      t = std::min(t, ray_box(from, d, mid - half, mid + half));
    }
  }
  if (t >= 1) return p;
  return from + d * std::max(0.0f, t - kStandOff / len);
}

Vec3 ChaseCamera::shake_offset(const GameObject& t) {
  const Vehicle* v = t.get_component<Vehicle>();
  if (!v) return {};
  const double now = game_time();
  if (hits_seen_ >= 0 && v->hits > hits_seen_) {
    shake_start_ = now;
    shake_amplitude_ = kShakeMetres * std::clamp(v->last_hit_kmh / kShakeFullKmh, 0.0f, 1.0f);
  }
  hits_seen_ = v->hits;
  const float e = static_cast<float>(now - shake_start_);
  if (shake_start_ < 0 || e >= kShakeSeconds) return {};
  // A quick rattle from game time alone, so headless runs repeat it exactly.
  const float fade = shake_amplitude_ * (1.0f - e / kShakeSeconds);
  return {fade * std::sin(e * 71.0f), fade * 0.7f * std::sin(e * 53.0f + 1.3f), fade * 0.4f * std::sin(e * 37.0f + 2.1f)};
}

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

void ChaseCamera::on_enable() {
  if (placed_) return;
  GameObject* t = followed();
  if (!t) return;
  const Aim a = aim({t->position(), t->rotation()}, game_object().position(), false);
  game_object().set_position(a.position);
  game_object().look_at(a.look, a.up);
}

ChaseCamera::Aim ChaseCamera::aim(const DrawPose& t, Vec3 current, bool placed) {
  Vec3 f = t.rotation.rotate({0, 0, 1});
  Vec3 flat = normalize(Vec3{f.x, 0, f.z});
  if (length(flat) < 0.5f) flat = {0, 0, 1};
  if (switchable && view == 1) {
    // The driver's seat: at the driver's eyes in the cab (a bus without one: high at the front),
    // looking down the road; it moves with the bus, unsmoothed.
    const Vec3 eye = eye_local_;
    return {t.position + t.rotation.rotate(eye), t.position + t.rotation.rotate(Vec3{eye.x, eye.y - 4.5f, eye.z + 26.0f}),
            t.rotation.rotate(Vec3{0, 1, 0})};
  }
  if (switchable && view == 2) {
    // From above, the bus's nose at the top of the screen: the view for parking.
    return {t.position + Vec3{0, 34, 0} - flat * 6.0f, t.position + flat * 2.0f, flat};
  }
  Vec3 want = t.position - flat * distance + Vec3{0, height, 0};
  Vec3 p = want;
  if (placed && smoothing > 0) {
    // Exponential easing: the same path whatever the frame rate.
    float k = 1.0f - std::exp(-smoothing * static_cast<float>(delta_time()));
    p = current + (want - current) * k;
  }
  // Pulled in at once when something comes between camera and bus; eased back out after.
  if (avoid_obstacles) p = clear_of_obstacles(t.position + Vec3{0, kRoof, 0}, p);
  p = above_ground(p);
  return {p, t.position + Vec3{0, look_height, 0}, {0, 1, 0}};
}

void ChaseCamera::late_update() {
  GameObject* t = followed();
  if (!t) return;
  if (t != eye_of_.get()) {
    // Each bus's cab has the driver's eye point; looked up again only when another bus is followed.
    eye_of_ = ObjRef(t);
    eye_local_ = kDefaultEye;
    for (GameObject* c : t->children())
      if (c->name() == "DriverEye") eye_local_ = c->local_position();
  }
  if (switchable) {
    const bool down = input().key("c");
    if (down && !key_was_down_) next_view();
    key_was_down_ = down;
  }
  // The drawn track starts where the camera stands: at first, and when something else placed the
  // camera since the last frame (a level's set-up), rather than sweeping across from elsewhere.
  // Last frame's shake is taken off before easing, so a hit leaves the camera's track as it was.
  const bool moved_by_others = game_object().position() != left_at_;
  const Vec3 steady = moved_by_others ? game_object().position() : game_object().position() - shaken_by_;
  if (!drawn_placed_ || moved_by_others) drawn_position_ = steady;
  const bool was_placed = placed_;
  // The camera the game knows follows the bus as physics left it.
  const Aim a = aim({t->position(), t->rotation()}, steady, placed_);
  placed_ = true;
  shaken_by_ = shake_offset(*t);
  game_object().set_position(a.position + shaken_by_);
  game_object().look_at(a.look, a.up);
  left_at_ = game_object().position();
  if (!Engine::has_current() || !Engine::current().interpolating()) {
    drawn_placed_ = false;
    return;
  }
  // The drawn camera eases after the bus as it is drawn (between physics steps) on its own track,
  // so neither the bus nor the world behind it moves in steps.
  RenderPoses& poses = Engine::current().render_poses();
  const Aim d = aim(poses.pose_of(*t), drawn_position_, was_placed);
  drawn_placed_ = true;
  drawn_position_ = d.position;
  Vec3 dir = d.look - d.position;
  poses.set_override(game_object(), {d.position + shaken_by_,
                                     length(dir) < 1e-6f ? game_object().rotation() : Quat::look_rotation(dir, d.up)});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(ChaseCamera) {
  t.field("target", &ChaseCamera::target);
  t.field("distance", &ChaseCamera::distance);
  t.field("height", &ChaseCamera::height);
  t.field("smoothing", &ChaseCamera::smoothing);
  t.field("look_height", &ChaseCamera::look_height);
  t.field("avoid_obstacles", &ChaseCamera::avoid_obstacles);
  t.field("wall_tag", &ChaseCamera::wall_tag);
  t.field("switchable", &ChaseCamera::switchable);
  t.field("view", &ChaseCamera::view);
  t.handler("next_view", &ChaseCamera::next_view);
  t.handler("seat_view", &ChaseCamera::seat_view);
}

namespace busline {
void link_chase_camera() {}
}
