#include "engine/render_poses.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace busline {

DrawPose blend(const DrawPose& a, const DrawPose& b, float t) {
  DrawPose r;
  r.position = a.position + (b.position - a.position) * t;
  Quat q = b.rotation;
  // q and -q are the same turn; blending towards the nearer one never swings the long way round.
  if (a.rotation.x * q.x + a.rotation.y * q.y + a.rotation.z * q.z + a.rotation.w * q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  // Between two physics steps the turn is small, so a normalised straight blend is as good as a slerp.
  r.rotation = normalize(Quat{a.rotation.x + (q.x - a.rotation.x) * t, a.rotation.y + (q.y - a.rotation.y) * t,
                              a.rotation.z + (q.z - a.rotation.z) * t, a.rotation.w + (q.w - a.rotation.w) * t});
  return r;
}

namespace {
DrawPose world_pose(const GameObject& o) { return {o.position(), o.rotation()}; }
bool same(const DrawPose& a, const DrawPose& b) { return a.position == b.position && a.rotation == b.rotation; }
}  // namespace

void RenderPoses::clear() {
  scene_ = nullptr;
  scanned_objects_ = 0;
  bodies_.clear();
  moved_.clear();
  overrides_.clear();
  alpha_ = 0;
}

void RenderPoses::begin_frame(const Scene& scene) {
  overrides_.clear();
  moved_.clear();
  if (!enabled) return;
  if (scene_ != &scene || scanned_objects_ != scene.objects().size()) {
    // Bodies are the objects physics moves: rigid bodies and the wheels a vehicle places.
    std::vector<Body> found;
    auto add = [&](GameObject* o) {
      if (!o) return;
      for (const Body& b : found)
        if (b.raw == o) return;
      Body b;
      b.ref = ObjRef(o);
      b.raw = o;
      // Keep what was stepped before for a body seen already.
      for (const Body& old : bodies_)
        if (old.raw == o && old.ref.get() == o) b = old;
      found.push_back(b);
    };
    for (const auto& holder : scene.objects()) {
      if (holder->get_component<Rigidbody>()) add(holder.get());
      if (const Vehicle* v = holder->get_component<Vehicle>())
        for (const ObjRef& w : v->wheels) add(w.get());
    }
    bodies_ = std::move(found);
    scene_ = &scene;
    scanned_objects_ = scene.objects().size();
  }
}

void RenderPoses::before_step() {
  if (!enabled) return;
  for (Body& b : bodies_) {
    const GameObject* o = b.ref.get();
    b.stepped = o && o->active_in_hierarchy();
    if (b.stepped) b.prev = world_pose(*o);
  }
}

void RenderPoses::after_steps(float alpha) {
  if (!enabled) return;
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
  for (Body& b : bodies_) {
    const GameObject* o = b.ref.get();
    if (!o || !o->active_in_hierarchy()) {
      b.seen = b.stepped = false;
      continue;
    }
    if (b.stepped && b.seen) {
      b.cur = world_pose(*o);
    } else if (!b.seen) {
      // Just shown (or shown during the steps): it stands where it is until a step moves it.
      b.prev = b.cur = world_pose(*o);
      b.seen = true;
    }
    // A frame without a step keeps the poses of the last one.
    b.stepped = false;
  }
  // The shifts are found once for the frame; a body the game moves afterwards (a teleport in
  // `update`) no longer matches its stepped pose and is drawn where it is.
  for (const Body& b : bodies_) {
    Moved m;
    if (shift_of(b, m)) moved_.push_back(m);
  }
}

bool RenderPoses::shift_of(const Body& b, Moved& out) const {
  const GameObject* o = b.ref.get();
  if (!o || !b.seen || !o->active_in_hierarchy()) return false;
  if (same(b.prev, b.cur)) return false;
  if (!same(world_pose(*o), b.cur)) return false;
  const DrawPose drawn = blend(b.prev, b.cur, alpha_);
  out.raw = b.raw;
  out.from = b.cur.position;
  out.to = drawn.position;
  out.turn = normalize(drawn.rotation * b.cur.rotation.inverse());
  return true;
}

const RenderPoses::Moved* RenderPoses::nearest(const GameObject& o) const {
  for (const GameObject* a = &o; a; a = a->parent()) {
    // Still where the step (or the camera's own placing) left it? A teleport after that is drawn
    // where it is.
    for (const Moved& m : overrides_)
      if (m.raw == a) return m.from == a->position() ? &m : nullptr;
    for (const Moved& m : moved_)
      if (m.raw == a) return m.from == a->position() ? &m : nullptr;
  }
  return nullptr;
}

void RenderPoses::apply(const GameObject& o, Vec3& p, Quat& q) const {
  if (!enabled || (moved_.empty() && overrides_.empty())) return;
  const Moved* m = nearest(o);
  if (!m) return;
  p = m->to + m->turn.rotate(p - m->from);
  q = normalize(m->turn * q);
}

DrawPose RenderPoses::pose_of(const GameObject& o) const {
  DrawPose p = world_pose(o);
  apply(o, p.position, p.rotation);
  return p;
}

void RenderPoses::set_override(const GameObject& o, DrawPose pose) {
  if (!enabled) return;
  Moved m{&o, o.position(), pose.position, normalize(pose.rotation * o.rotation().inverse())};
  for (Moved& ov : overrides_)
    if (ov.raw == &o) {
      ov = m;
      return;
    }
  overrides_.push_back(m);
}

}  // namespace busline
