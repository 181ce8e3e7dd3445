/*
 * Ties scene objects to bodies in a BulletWorld, in both directions. Added colliders and rigid
 * bodies only queue up; the next step builds them, bodies before colliders, since a carried
 * trigger needs its body's id. A step then pushes objects the game moved into the world, runs the
 * simulation, and writes the poses of free bodies back to their objects. Transform versions tell a
 * game move from the class's own write-back, so each push or write-back must record the version it
 * leaves behind. Trigger events come back as user values, which are turned into objects through a
 * shared table.
 */
#include "platform/bullet_physics.h"

#include <algorithm>

#include "engine/game_object.h"

namespace busline {

namespace {

Vec3f to_f(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 from_f(Vec3f v) { return {v.x, v.y, v.z}; }
Quatf to_f(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat from_f(Quatf q) { return {q.x, q.y, q.z, q.w}; }

Pose pose_of(const GameObject& o) { return {to_f(o.position()), to_f(o.rotation())}; }

// Collider sizes are full extents while boxes take half extents, and a mirrored (negative) scale
// counts by its magnitude: size 2 at scale -3 gives a half extent of 3. Spheres and capsule radii
// cannot stretch unevenly, so they take the largest scale that applies to them.
ShapeDesc shape_of(const Collider& c, Vec3 scale, Vec3 center, Quat rot) {
  ShapeDesc s;
  auto absf = [](float v) { return v < 0 ? -v : v; };
  Vec3 sc{absf(scale.x), absf(scale.y), absf(scale.z)};
  switch (c.shape()) {
    case Collider::Shape::box: {
      Vec3 size = static_cast<const BoxCollider&>(c).size;
      s = box_shape({size.x * sc.x * 0.5f, size.y * sc.y * 0.5f, size.z * sc.z * 0.5f});
      break;
    }
    case Collider::Shape::sphere:
      s = sphere_shape(static_cast<const SphereCollider&>(c).radius * std::max({sc.x, sc.y, sc.z}));
      break;
    case Collider::Shape::capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      s = capsule_shape(cap.radius * std::max(sc.x, sc.z), cap.height * sc.y);
      break;
    }
  }
  s.center = to_f(center);
  s.rot = to_f(rot);
  return s;
}

/// Steps a touch may pause (a bump while grazing a wall) and still be the same hit.
constexpr int kSameHitSteps = 30;
/// A contact normal steeper than this (cosine from straight up) is the ground or a roof, not a hit.
constexpr float kUprightNormal = 0.7f;

/// The rigid body whose compound this collider belongs to (the nearest one above or on its object).
Rigidbody* carrier_of(const Collider& c) { return c.game_object().get_component_in_parent<Rigidbody>(); }

}  // namespace

BulletPhysics::BulletPhysics() = default;

BulletPhysics::~BulletPhysics() {
  // Vehicles leave the world before their bodies.
  for (auto& [_, b] : bodies_) b.vehicle.reset();
}

// Returns the index plus one, so that 0 stays free to mean "no object": the first object gets 1
// and sits in users_[0]. Entries are not erased, so an exit event that arrives after its body was
// removed can still be resolved.
uint64_t BulletPhysics::user_for(GameObject& o) {
  users_.emplace_back(&o);
  return users_.size();
}

void BulletPhysics::add_collider(Collider& c) { pending_colliders_.push_back(&c); }

// The collider may still be queued or already built, so both places are searched. placed_ points
// into the map's entry and must let go of it before the entry is erased.
void BulletPhysics::remove_collider(Collider& c) {
  std::erase(pending_colliders_, &c);
  auto it = colliders_.find(&c);
  if (it == colliders_.end()) return;
  if (it->second.id != kNoBody) world_.remove(it->second.id);
  std::erase(placed_, &it->second);
  colliders_.erase(it);
}

void BulletPhysics::add_rigidbody(Rigidbody& rb) { pending_bodies_.push_back(&rb); }

void BulletPhysics::remove_rigidbody(Rigidbody& rb) {
  std::erase(pending_bodies_, &rb);
  auto it = bodies_.find(&rb);
  if (it == bodies_.end()) return;
  it->second.vehicle.reset();
  // The vehicle was destroyed first, and the id is checked again in case the body went with it.
  if (world_.contains(it->second.id)) world_.remove(it->second.id);
  bodies_.erase(it);
}

// A body still in the queue needs nothing here, because build_body reads the flag itself.
void BulletPhysics::kinematic_changed(Rigidbody& rb) {
  auto it = bodies_.find(&rb);
  if (it == bodies_.end()) return;
  if (it->second.vehicle)
    it->second.vehicle->set_kinematic(rb.is_kinematic());
  else
    world_.set_kinematic(it->second.id, rb.is_kinematic());
}

Vec3 BulletPhysics::velocity(const Rigidbody& rb) const {
  auto it = bodies_.find(&rb);
  return it == bodies_.end() ? Vec3{} : from_f(world_.get_velocity(it->second.id));
}

void BulletPhysics::set_velocity(Rigidbody& rb, Vec3 v) {
  auto it = bodies_.find(&rb);
  if (it != bodies_.end()) world_.set_velocity(it->second.id, to_f(v));
}

BusVehicle* BulletPhysics::vehicle_of(const Vehicle& v) const {
  for (auto& [_, b] : bodies_)
    if (b.vehicle_component == &v) return b.vehicle.get();
  return nullptr;
}

void BulletPhysics::build_body(Rigidbody& rb) {
  GameObject& o = rb.game_object();
  BodyEntry e;
  e.object = ObjRef(&o);
  e.rigidbody = &rb;
  if (Vehicle* v = o.get_component<Vehicle>()) {
    const BusDefinition& t = v->tuning;
    // A vehicle's body origin lies above the object's origin. The offset is turned by the object's
    // rotation wherever it is added or subtracted, so it tilts with the bus.
    e.ride_offset = {0, t.ride_height(), 0};
    Pose start = pose_of(o);
    start.pos = to_f(o.position() + o.rotation().rotate(e.ride_offset));
    e.vehicle = std::make_unique<BusVehicle>(world_, t, start, user_for(o));
    e.vehicle_component = v;
    e.id = e.vehicle->body();
    if (rb.is_kinematic()) e.vehicle->set_kinematic(true);
  } else {
    // The compound: every solid collider at or below the body, up to the next body.
    std::vector<ShapeDesc> shapes;
    Quat inv = o.rotation().inverse();
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      // Skipping an object here also skips everything below it, as its children are never pushed.
      // The same holds for a nested rigid body, whose colliders go into its own compound.
      if (!g->active_in_hierarchy()) continue;
      if (g != &o && g->get_component<Rigidbody>()) continue;
      for (auto& comp : g->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && !c->isTrigger && c->enabled()) {
          // World offset from the body, turned back into the body's frame: with an unrotated body
          // at x = 10, a collider centred at x = 12 gets a local x of 2.
          Vec3 center = inv.rotate(g->transform_point(c->center) - o.position());
          shapes.push_back(shape_of(*c, g->lossy_scale(), center, inv * g->rotation()));
        }
      for (GameObject* ch : g->children()) stack.push_back(ch);
    }
    if (shapes.empty()) shapes.push_back(sphere_shape(0.1f));
    e.id = world_.add_dynamic(shapes, pose_of(o), rb.mass, user_for(o));
    if (rb.is_kinematic()) world_.set_kinematic(e.id, true);
    if (rb.freezeRotation) world_.freeze_rotation(e.id, true);
  }
  // The body was built at the object's present pose, so recording the version keeps the coming
  // step from treating it as a move.
  e.written_version = o.transform_version();
  bodies_[&rb] = std::move(e);
}

void BulletPhysics::build_collider(Collider& c) {
  GameObject& g = c.game_object();
  ColliderEntry e;
  e.collider = &c;
  e.object = ObjRef(&g);
  e.carrier = carrier_of(c);
  if (!c.isTrigger && e.carrier) {
    // The entry has no body id, but it must exist: build_pending uses it to see that the collider
    // is done.
    colliders_[&c] = e;  // part of its body's compound
    return;
  }
  // The body sits at the object's pose; the shape's centre is the collider's offset in that frame.
  Vec3 center = g.rotation().inverse().rotate(g.transform_point(c.center) - g.position());
  // No rotation is given to the shape, because the body itself takes the object's rotation.
  ShapeDesc s = shape_of(c, g.lossy_scale(), center, {});
  if (c.isTrigger) {
    e.id = world_.add_trigger({s}, pose_of(g), user_for(g));
    if (e.carrier) {
      auto it = bodies_.find(e.carrier);
      if (it != bodies_.end()) {
        GameObject& body_object = e.carrier->game_object();
        // The local pose is measured from the physics body's origin, not the object's. With a ride
        // height of 0.5, a trigger 1.5 above an upright bus object's origin is attached at 1.0.
        Vec3 body_origin = body_object.position() + body_object.rotation().rotate(it->second.ride_offset);
        Quat inv = body_object.rotation().inverse();
        Pose local{to_f(inv.rotate(g.position() - body_origin)), to_f(inv * g.rotation())};
        world_.attach_trigger(e.id, it->second.id, local);
      }
    }
  } else {
    e.id = world_.add_static({s}, pose_of(g), user_for(g));
  }
  e.version = g.transform_version();
  ColliderEntry& kept = colliders_[&c] = e;
  if (!e.carrier) placed_.push_back(&kept);
}

void BulletPhysics::build_pending() {
  if (pending_bodies_.empty() && pending_colliders_.empty()) return;
  // Bodies first, so that triggers they carry can attach to them.
  auto bodies = std::move(pending_bodies_);
  // A moved-from vector has no guaranteed content, so it is cleared before it is used again.
  // Something queued twice is built once, thanks to the map lookup in the loop.
  pending_bodies_.clear();
  for (Rigidbody* rb : bodies)
    if (!bodies_.count(rb)) build_body(*rb);
  auto colliders = std::move(pending_colliders_);
  pending_colliders_.clear();
  for (Collider* c : colliders)
    if (!colliders_.count(c)) build_collider(*c);
}

void BulletPhysics::step(double dt, std::vector<TriggerContact>& contacts) {
  build_pending();
  // Objects moved by the game: kinematic bodies follow them, others are teleported.
  for (auto& [rb, b] : bodies_) {
    GameObject* o = b.object.get();
    if (!o) continue;
    if (rb->detectCollisions != b.detecting && !b.vehicle) {
      // Stepping the version back by one forces a mismatch, so the pose is pushed below even if
      // the object did not move. Unsigned wrap-around at 0 still gives a different value.
      b.detecting = rb->detectCollisions;
      // Back where its object is now (the pose below), else out until it is wanted again.
      if (b.detecting) b.written_version = o->transform_version() - 1;
      world_.set_enabled(b.id, b.detecting);
    }
    if (!b.detecting) continue;
    if (o->transform_version() != b.written_version || rb->is_kinematic()) {
      Pose p = pose_of(*o);
      p.pos = to_f(o->position() + o->rotation().rotate(b.ride_offset));
      // A vehicle is teleported only when the game really moved its object, while other kinematic
      // bodies are placed every step.
      if (b.vehicle && o->transform_version() != b.written_version)
        b.vehicle->teleport(p);
      else if (!b.vehicle)
        world_.set_pose(b.id, p);
      b.written_version = o->transform_version();
    }
    if (b.vehicle && b.vehicle_component) {
      b.vehicle->set_input(b.vehicle_component->capped_input());
      b.vehicle->update(dt);
    }
  }
  for (ColliderEntry* e : placed_) {
    GameObject* o = e->object.get();
    if (!o || o->transform_version() == e->version) continue;
    world_.set_pose(e->id, pose_of(*o));
    e->version = o->transform_version();
    // Moving is also how an object changes parent: a trigger now under a body rides in it.
    if (e->collider->isTrigger) {
      // The carrier is looked up afresh because the entry's own one dates from when the collider
      // was built. Without a built body above, kNoBody ends the ride.
      auto it = bodies_.find(carrier_of(*e->collider));
      world_.ride_with(e->id, it != bodies_.end() ? it->second.id : kNoBody);
    }
  }
  // Sampled before the simulation, since the solver takes away the very speed that new_impact has
  // to measure.
  for (auto& [rb, b] : bodies_)
    if (b.vehicle) b.velocity_before = world_.get_velocity(b.id);
  events_.clear();
  world_.step(dt, events_);
  for (auto& [rb, b] : bodies_) {
    GameObject* o = b.object.get();
    if (o && rb->is_kinematic() && b.vehicle_component) {
      // A held bus stands still: its speedometer says so.
      b.vehicle_component->speed_kmh = b.vehicle_component->forward_kmh = 0;
    }
    if (Vehicle* v = b.vehicle_component) {
      v->impact_kmh = rb->is_kinematic() ? 0 : new_impact(b);
      if (v->impact_kmh > 0) {
        ++v->hits;
        v->last_hit_kmh = v->impact_kmh;
      }
    }
    // For held bodies the object is the source of the pose, so nothing is written back.
    if (!o || rb->is_kinematic() || !b.detecting) continue;
    Pose p = world_.get_pose(b.id);
    Quat q = from_f(p.rot);
    // Undoes the ride offset with the new rotation, the reverse of what the push above does.
    o->set_position(from_f(p.pos) - q.rotate(b.ride_offset));
    o->set_rotation(q);
    if (b.vehicle && b.vehicle_component) {
      b.vehicle_component->speed_kmh = b.vehicle->speed_kmh();
      b.vehicle_component->forward_kmh = b.vehicle->forward_speed() * 3.6f;
      b.vehicle_component->steer_angle = b.vehicle->steer_angle() / kDegToRad;
      auto& wheels = b.vehicle_component->wheels;
      for (int i = 0; i < b.vehicle->wheel_count() && i < static_cast<int>(wheels.size()); ++i)
        if (GameObject* w = wheels[static_cast<size_t>(i)].get()) {
          Pose wp = b.vehicle->wheel_pose(i);
          w->set_position(from_f(wp.pos));
          w->set_rotation(from_f(wp.rot));
        }
    }
    // Without this the write-back would look like a game move, and the next step would teleport
    // the vehicle.
    b.written_version = o->transform_version();
  }
  for (auto& ev : events_) {
    if (ev.trigger_user == 0 || ev.other_user == 0) continue;
    ObjRef a = users_[ev.trigger_user - 1], b = users_[ev.other_user - 1];
    int phase = ev.kind == TriggerEvent::enter ? 0 : ev.kind == TriggerEvent::stay ? 1 : 2;
    contacts.push_back({a, b, phase});
  }
}

// Ages every remembered touch, then resets those still in contact. A body last touched in step 100
// reaches 31 in step 131; contact in that step still counts as the same hit, otherwise it is
// forgotten and a later touch is a new one.
float BulletPhysics::new_impact(BodyEntry& b) {
  for (auto& t : b.touched) ++t.second;
  world_.contacts_of(b.id, contacts_);
  float strongest = 0;
  for (const BodyContact& c : contacts_) {
    if (c.normal.y > kUprightNormal || c.normal.y < -kUprightNormal) continue;
    auto it = std::find_if(b.touched.begin(), b.touched.end(), [&](const auto& t) { return t.first == c.other; });
    if (it == b.touched.end()) {
      // Speed into the obstacle as the step began: along the normal, towards it.
      const Vec3f v = b.velocity_before;
      // The normal points from the obstacle to the vehicle, hence the minus: velocity (10, 0, 0)
      // against normal (-1, 0, 0) gives 10 m/s, or 36 km/h. Moving away gives a negative value,
      // which leaves the result at 0, though the touch is still remembered.
      const float into = -(v.x * c.normal.x + v.y * c.normal.y + v.z * c.normal.z);
      strongest = std::max(strongest, into * 3.6f);
      b.touched.emplace_back(c.other, 0);
    } else {
      it->second = 0;
    }
  }
  std::erase_if(b.touched, [](const auto& t) { return t.second > kSameHitSteps; });
  return strongest;
}

// Triggers do not stop the ray. `hit` may be null, and it is left untouched when nothing is met.
bool BulletPhysics::raycast(Vec3 from, Vec3 to, Vec3* hit) const {
  RayHit h = world_.raycast(to_f(from), to_f(to));
  if (h.hit && hit) *hit = from_f(h.point);
  return h.hit;
}

}  // namespace busline
