#include "platform/bullet_world.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace busline {

ShapeDesc box_shape(Vec3f half_extents, Vec3f center) {
  ShapeDesc s;
  s.kind = ShapeDesc::box;
  s.half_extents = half_extents;
  s.center = center;
  return s;
}

ShapeDesc sphere_shape(float radius, Vec3f center) {
  ShapeDesc s;
  s.kind = ShapeDesc::sphere;
  s.radius = radius;
  s.center = center;
  return s;
}

ShapeDesc capsule_shape(float radius, float height, Vec3f center) {
  ShapeDesc s;
  s.kind = ShapeDesc::capsule;
  s.radius = radius;
  s.height = height;
  s.center = center;
  return s;
}

namespace {

// Collision groups. A pair is only made where someone listens to it: static and kinematic
// bodies never pair with each other, and no trigger pairs with a static body (the ground, parked
// cars: what the bus must notice, boundaries included, is a trigger). A trigger standing in the
// level (no carrier) pairs with moving bodies and with triggers a body carries, never with other
// level triggers; a carried trigger also meets other carried triggers, except those on its own
// carrier, and never its carrier (the filter below).
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kFixedGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kLevelTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kCarriedTriggerGroup = btBroadphaseProxy::CharacterFilter;
constexpr int kAll = btBroadphaseProxy::AllFilter;
constexpr int kTriggerGroups = kLevelTriggerGroup | kCarriedTriggerGroup;
constexpr int kDynamicMask = kAll;
constexpr int kFixedMask = kDynamicGroup;
constexpr int kKinematicMask = kDynamicGroup | kTriggerGroups;
constexpr int kLevelTriggerMask = kDynamicGroup | kKinematicGroup | kCarriedTriggerGroup;
constexpr int kCarriedTriggerMask = kAll & ~kFixedGroup;

btVector3 to_bt(Vec3f v) { return {v.x, v.y, v.z}; }
Vec3f from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btQuaternion to_bt(Quatf q) {
  btQuaternion r(q.x, q.y, q.z, q.w);
  btScalar len2 = r.length2();
  if (!(len2 > btScalar(1e-12))) return btQuaternion::getIdentity();
  return r / btSqrt(len2);
}

btTransform to_bt(const Pose& p) { return btTransform(to_bt(p.rot), to_bt(p.pos)); }

Pose from_bt(const btTransform& t) {
  btQuaternion q = t.getRotation();
  return {from_bt(t.getOrigin()), {q.x(), q.y(), q.z(), q.w()}};
}

bool is_identity(Quatf q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }

}  // namespace

struct BulletWorld::Impl {
  enum class Kind { fixed, dynamic, trigger };

  struct Entry {
    Kind kind = Kind::fixed;
    BodyId id = kNoBody;
    uint64_t user = 0;
    // Shapes outlive the object using them: members are destroyed in reverse order.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;  // children first, root last
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btGhostObject> ghost;
    btCollisionObject* object = nullptr;
    btScalar mass = 0;
    btVector3 inertia{0, 0, 0};
    bool kinematic = false;
    bool enabled = true;
    bool in_world = false;
    bool sleep_allowed = true;
    bool rotation_frozen = false;
    BodyId carrier = kNoBody;            // triggers: the body this one follows
    BodyId rides_with = kNoBody;         // level triggers: the body this one never pairs with
    btTransform carrier_local = btTransform::getIdentity();
    std::vector<BodyId> carried;         // bodies: triggers following this one
    std::vector<BodyId> touching;        // triggers: sorted ids touched at the last step
  };

  // Group and mask first; for a carried trigger also its carrier and the carrier's other triggers,
  // and for a trigger riding in a body that body and the triggers it carries: contacts that would
  // only be discarded or would last the whole ride.
  struct PairFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
      if (!((a->m_collisionFilterGroup | b->m_collisionFilterGroup) & kTriggerGroups)) return true;
      const Entry* ea = impl->find(static_cast<const btCollisionObject*>(a->m_clientObject)->getUserIndex());
      const Entry* eb = impl->find(static_cast<const btCollisionObject*>(b->m_clientObject)->getUserIndex());
      if (!ea || !eb) return true;
      if (ea->rides_with != kNoBody && (ea->rides_with == eb->id || ea->rides_with == eb->carrier)) return false;
      if (eb->rides_with != kNoBody && (eb->rides_with == ea->id || eb->rides_with == ea->carrier)) return false;
      if (ea->carrier != kNoBody && (ea->carrier == eb->id || ea->carrier == eb->carrier)) return false;
      if (eb->carrier != kNoBody && eb->carrier == ea->id) return false;
      return true;
    }
  };

  // Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, written
  // through at construction: over 4 MB resident per world. With the pair filtering above the
  // heaviest level makes at most 12 contact pairs at once; past the pool Bullet allocates from
  // the heap, so small pools cost nothing in a busier world.
  static btDefaultCollisionConstructionInfo pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 32;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
    return info;
  }
  btDefaultCollisionConfiguration config{pool_sizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghost_pairs;
  PairFilter pair_filter;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<Entry>> entries{1};  // index = id; slot 0 is kNoBody
  std::vector<BodyId> triggers;                    // ascending, so events come out sorted
  std::vector<TriggerEvent> pending;               // exits of bodies that left between steps
  std::vector<BodyId> scratch;
  btManifoldArray manifolds;
  // Moving bodies placed by set_pose whose broadphase bounds are not refreshed yet: the step's
  // own pass refreshes every active body's, so a ray query before it does theirs first.
  std::vector<BodyId> stale_bounds;

  void refresh_stale_bounds() {
    for (BodyId id : stale_bounds)
      if (Entry* e = find(id); e && e->in_world) world.updateSingleAabb(e->object);
    stale_bounds.clear();
  }

  Impl() {
    world.setGravity(btVector3(0, btScalar(-9.81), 0));
    // Static bounds are refreshed only when set_pose moves a static body.
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    pair_filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
  }

  ~Impl() {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (*it) leave_world(**it);
    world.getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    world.getBroadphase()->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
  }

  Entry* find(BodyId id) {
    if (id <= 0 || static_cast<size_t>(id) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(id)].get();
  }
  const Entry* find(BodyId id) const { return const_cast<Impl*>(this)->find(id); }

  btRigidBody* dynamic_body(BodyId id) {
    Entry* e = find(id);
    return e && e->kind == Kind::dynamic ? e->body.get() : nullptr;
  }

  static std::unique_ptr<btCollisionShape> make_one(const ShapeDesc& d) {
    switch (d.kind) {
      case ShapeDesc::sphere:
        return std::make_unique<btSphereShape>(std::max(d.radius, 1e-3f));
      case ShapeDesc::capsule: {
        float r = std::max(d.radius, 1e-3f);
        return std::make_unique<btCapsuleShape>(r, std::max(d.height - 2 * r, 0.0f));
      }
      case ShapeDesc::box:
        break;
    }
    Vec3f h = d.half_extents;
    return std::make_unique<btBoxShape>(btVector3(std::max(h.x, 1e-3f), std::max(h.y, 1e-3f), std::max(h.z, 1e-3f)));
  }

  static void build_shape(Entry& e, const std::vector<ShapeDesc>& descs) {
    if (descs.empty()) {
      e.shapes.push_back(std::make_unique<btSphereShape>(btScalar(0.05)));
      return;
    }
    const ShapeDesc& first = descs.front();
    bool centred = first.center.x == 0 && first.center.y == 0 && first.center.z == 0 && is_identity(first.rot);
    if (descs.size() == 1 && centred) {
      e.shapes.push_back(make_one(first));
      return;
    }
    auto compound = std::make_unique<btCompoundShape>(descs.size() > 8, static_cast<int>(descs.size()));
    for (const ShapeDesc& d : descs) {
      e.shapes.push_back(make_one(d));
      compound->addChildShape(btTransform(to_bt(d.rot), to_bt(d.center)), e.shapes.back().get());
    }
    e.shapes.push_back(std::move(compound));
  }

  Entry& create(Kind kind, const std::vector<ShapeDesc>& descs, uint64_t user) {
    auto e = std::make_unique<Entry>();
    e->kind = kind;
    e->id = static_cast<BodyId>(entries.size());
    e->user = user;
    build_shape(*e, descs);
    entries.push_back(std::move(e));
    return *entries.back();
  }

  void enter_world(Entry& e) {
    if (e.in_world) return;
    if (e.kind == Kind::trigger) {
      if (e.carrier != kNoBody)
        world.addCollisionObject(e.object, kCarriedTriggerGroup, kCarriedTriggerMask);
      else
        world.addCollisionObject(e.object, kLevelTriggerGroup, kLevelTriggerMask);
    } else if (e.kind == Kind::fixed) {
      world.addRigidBody(e.body.get(), kFixedGroup, kFixedMask);
    } else if (e.kinematic) {
      world.addRigidBody(e.body.get(), kKinematicGroup, kKinematicMask);
    } else {
      world.addRigidBody(e.body.get(), kDynamicGroup, kDynamicMask);
    }
    e.in_world = true;
    if (e.kind == Kind::dynamic) {
      if (e.kinematic || !e.sleep_allowed)
        e.body->forceActivationState(DISABLE_DEACTIVATION);
      else
        e.body->forceActivationState(ACTIVE_TAG);
      e.body->setDeactivationTime(0);
    }
  }

  void leave_world(Entry& e) {
    if (!e.in_world) return;
    if (e.body)
      world.removeRigidBody(e.body.get());
    else
      world.removeCollisionObject(e.object);
    e.in_world = false;
  }

  // Ends every contact `e` has with a trigger; the exits go out with the next step.
  void end_contacts(Entry& e) {
    for (BodyId t : triggers) {
      Entry& te = *find(t);
      auto it = std::lower_bound(te.touching.begin(), te.touching.end(), e.id);
      if (it == te.touching.end() || *it != e.id) continue;
      te.touching.erase(it);
      pending.push_back({te.id, e.id, TriggerEvent::exit, te.user, e.user});
    }
    if (e.kind == Kind::trigger) {
      for (BodyId o : e.touching) pending.push_back({e.id, o, TriggerEvent::exit, e.user, find(o)->user});
      e.touching.clear();
    }
  }

  void follow_carrier(Entry& t) {
    Entry* c = find(t.carrier);
    if (!c) return;
    t.object->setWorldTransform(c->object->getWorldTransform() * t.carrier_local);
  }

  void move_carried(Entry& e) {
    for (BodyId t : e.carried) {
      Entry& te = *find(t);
      follow_carrier(te);
      if (te.in_world) world.updateSingleAabb(te.object);
    }
  }

  void sync_carried_triggers() {
    for (BodyId t : triggers) {
      Entry& te = *find(t);
      if (te.carrier != kNoBody) follow_carrier(te);
    }
  }

  // Whether the narrow phase of this step found the two shapes actually touching; overlapping
  // bounds alone do not count.
  bool touching(btCollisionObject* a, btCollisionObject* b) {
    btBroadphasePair* pair = world.getPairCache()->findPair(a->getBroadphaseHandle(), b->getBroadphaseHandle());
    if (!pair || !pair->m_algorithm) return false;
    manifolds.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      const btPersistentManifold* pm = manifolds[m];
      for (int p = 0; p < pm->getNumContacts(); ++p)
        if (pm->getContactPoint(p).getDistance() < 0) return true;
    }
    return false;
  }

  void diff_trigger(Entry& t, std::vector<TriggerEvent>& out) {
    scratch.clear();
    auto* ghost = t.ghost.get();
    for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
      btCollisionObject* o = ghost->getOverlappingObject(i);
      BodyId oid = o->getUserIndex();
      const Entry* oe = find(oid);
      if (!oe) continue;
      if (oe->kind == Kind::trigger) {
        if (oid < t.id) continue;  // the lower id of two triggers reports the pair
        if (t.carrier != kNoBody && oe->carrier == t.carrier) continue;
      }
      if (oid == t.carrier) continue;
      if (touching(ghost, o)) scratch.push_back(oid);
    }
    std::sort(scratch.begin(), scratch.end());

    // Merge the sorted old and new sets.
    size_t i = 0, j = 0;
    const std::vector<BodyId>& old = t.touching;
    while (i < old.size() || j < scratch.size()) {
      if (j == scratch.size() || (i < old.size() && old[i] < scratch[j])) {
        const Entry* oe = find(old[i]);
        out.push_back({t.id, old[i], TriggerEvent::exit, t.user, oe ? oe->user : 0});
        ++i;
      } else if (i == old.size() || scratch[j] < old[i]) {
        out.push_back({t.id, scratch[j], TriggerEvent::enter, t.user, find(scratch[j])->user});
        ++j;
      } else {
        out.push_back({t.id, scratch[j], TriggerEvent::stay, t.user, find(scratch[j])->user});
        ++i;
        ++j;
      }
    }
    t.touching.swap(scratch);
  }
};

BulletWorld::BulletWorld() : impl_(std::make_unique<Impl>()) {}
BulletWorld::~BulletWorld() = default;

BodyId BulletWorld::add_static(const std::vector<ShapeDesc>& shapes, const Pose& pose, uint64_t user) {
  Impl::Entry& e = impl_->create(Impl::Kind::fixed, shapes, user);
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shapes.back().get());
  info.m_startWorldTransform = to_bt(pose);
  e.body = std::make_unique<btRigidBody>(info);
  e.object = e.body.get();
  e.object->setUserIndex(e.id);
  impl_->enter_world(e);
  return e.id;
}

BodyId BulletWorld::add_dynamic(const std::vector<ShapeDesc>& shapes, const Pose& pose, float mass, uint64_t user) {
  Impl::Entry& e = impl_->create(Impl::Kind::dynamic, shapes, user);
  e.mass = mass > 0 ? mass : 1.0f;
  e.shapes.back()->calculateLocalInertia(e.mass, e.inertia);
  btRigidBody::btRigidBodyConstructionInfo info(e.mass, nullptr, e.shapes.back().get(), e.inertia);
  info.m_startWorldTransform = to_bt(pose);
  e.body = std::make_unique<btRigidBody>(info);
  e.object = e.body.get();
  e.object->setUserIndex(e.id);
  impl_->enter_world(e);
  return e.id;
}

BodyId BulletWorld::add_trigger(const std::vector<ShapeDesc>& shapes, const Pose& pose, uint64_t user) {
  Impl::Entry& e = impl_->create(Impl::Kind::trigger, shapes, user);
  e.ghost = std::make_unique<btGhostObject>();
  e.ghost->setCollisionShape(e.shapes.back().get());
  e.ghost->setWorldTransform(to_bt(pose));
  e.ghost->setCollisionFlags(e.ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // A sleeping trigger would stop its pairs from being tested against resting bodies.
  e.ghost->setActivationState(DISABLE_DEACTIVATION);
  e.object = e.ghost.get();
  e.object->setUserIndex(e.id);
  impl_->enter_world(e);
  impl_->triggers.push_back(e.id);  // ids only grow, so the list stays sorted
  return e.id;
}

void BulletWorld::remove(BodyId id) {
  Impl::Entry* e = impl_->find(id);
  if (!e) return;
  impl_->end_contacts(*e);
  impl_->leave_world(*e);
  for (BodyId t : e->carried)
    if (Impl::Entry* te = impl_->find(t)) {
      // Left behind as a level trigger, in that group.
      const bool was_in = te->in_world;
      impl_->leave_world(*te);
      te->carrier = kNoBody;
      if (was_in) impl_->enter_world(*te);
    }
  if (e->kind == Impl::Kind::trigger) {
    detach_trigger(id);
    auto& ts = impl_->triggers;
    ts.erase(std::lower_bound(ts.begin(), ts.end(), id));
  }
  impl_->entries[static_cast<size_t>(id)].reset();
}

bool BulletWorld::contains(BodyId id) const { return impl_->find(id) != nullptr; }

uint64_t BulletWorld::user(BodyId id) const {
  const Impl::Entry* e = impl_->find(id);
  return e ? e->user : 0;
}

void BulletWorld::set_kinematic(BodyId id, bool kinematic) {
  Impl::Entry* e = impl_->find(id);
  if (!e || e->kind != Impl::Kind::dynamic || e->kinematic == kinematic) return;
  btRigidBody* b = e->body.get();
  // Re-entering the world moves the body into the collision group of its new kind.
  bool was_in = e->in_world;
  impl_->leave_world(*e);
  e->kinematic = kinematic;
  if (kinematic) {
    // Bullet wants kinematic bodies massless, else the solver still treats them as movable.
    b->setMassProps(0, btVector3(0, 0, 0));
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(e->mass, e->inertia);
  }
  b->updateInertiaTensor();
  if (was_in) impl_->enter_world(*e);
}

bool BulletWorld::is_kinematic(BodyId id) const {
  const Impl::Entry* e = impl_->find(id);
  return e && e->kinematic;
}

void BulletWorld::set_sleep_allowed(BodyId id, bool allowed) {
  Impl::Entry* e = impl_->find(id);
  if (!e || e->kind != Impl::Kind::dynamic) return;
  e->sleep_allowed = allowed;
  if (e->in_world && !e->kinematic)
    e->body->forceActivationState(allowed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void BulletWorld::set_velocity(BodyId id, Vec3f velocity) {
  if (btRigidBody* b = impl_->dynamic_body(id)) {
    b->setLinearVelocity(to_bt(velocity));
    b->activate();
  }
}

Vec3f BulletWorld::get_velocity(BodyId id) const {
  const Impl::Entry* e = impl_->find(id);
  return e && e->body ? from_bt(e->body->getLinearVelocity()) : Vec3f{};
}

void BulletWorld::set_angular_velocity(BodyId id, Vec3f angular_velocity) {
  Impl::Entry* e = impl_->find(id);
  if (!e || e->kind != Impl::Kind::dynamic) return;
  e->body->setAngularVelocity(e->rotation_frozen ? btVector3(0, 0, 0) : to_bt(angular_velocity));
  e->body->activate();
}

void BulletWorld::freeze_rotation(BodyId id, bool frozen) {
  Impl::Entry* e = impl_->find(id);
  if (!e || e->kind != Impl::Kind::dynamic) return;
  e->rotation_frozen = frozen;
  e->body->setAngularFactor(frozen ? 0 : 1);
  // The angular factor only scales contact impulses; a spin already present would go on.
  if (frozen) e->body->setAngularVelocity(btVector3(0, 0, 0));
}

void BulletWorld::set_pose(BodyId id, const Pose& pose) {
  Impl::Entry* e = impl_->find(id);
  if (!e) return;
  btTransform t = to_bt(pose);
  if (e->body) {
    // Also sets the interpolation transform, so a kinematic body gets no velocity from a jump.
    e->body->setCenterOfMassTransform(t);
    if (e->kind == Impl::Kind::dynamic) e->body->activate();
  } else {
    e->object->setWorldTransform(t);
  }
  if (e->in_world) {
    if (e->kind == Impl::Kind::dynamic && e->object->isActive())
      impl_->stale_bounds.push_back(id);
    else
      impl_->world.updateSingleAabb(e->object);
  }
  impl_->move_carried(*e);
}

Pose BulletWorld::get_pose(BodyId id) const {
  const Impl::Entry* e = impl_->find(id);
  return e ? from_bt(e->object->getWorldTransform()) : Pose{};
}

void BulletWorld::set_enabled(BodyId id, bool enabled) {
  Impl::Entry* e = impl_->find(id);
  if (!e || e->enabled == enabled) return;
  e->enabled = enabled;
  if (enabled) {
    if (e->kind == Impl::Kind::trigger && e->carrier != kNoBody) impl_->follow_carrier(*e);
    impl_->enter_world(*e);
  } else {
    impl_->end_contacts(*e);
    impl_->leave_world(*e);
  }
}

void BulletWorld::attach_trigger(BodyId trigger, BodyId body, const Pose& local) {
  Impl::Entry* t = impl_->find(trigger);
  Impl::Entry* b = impl_->find(body);
  if (!t || !b || t->kind != Impl::Kind::trigger || b->kind == Impl::Kind::trigger) return;
  detach_trigger(trigger);
  // Re-entering moves it into the carried triggers' group; its contacts are found again by the
  // next step's collision pass, so one that goes on reports no exit.
  const bool was_in = t->in_world;
  impl_->leave_world(*t);
  t->carrier = body;
  t->carrier_local = to_bt(local);
  b->carried.push_back(trigger);
  impl_->follow_carrier(*t);
  if (was_in) impl_->enter_world(*t);
}

void BulletWorld::detach_trigger(BodyId trigger) {
  Impl::Entry* t = impl_->find(trigger);
  if (!t || t->carrier == kNoBody) return;
  if (Impl::Entry* b = impl_->find(t->carrier)) std::erase(b->carried, trigger);
  const bool was_in = t->in_world;
  impl_->leave_world(*t);
  t->carrier = kNoBody;
  if (was_in) impl_->enter_world(*t);
}

void BulletWorld::ride_with(BodyId trigger, BodyId body) {
  Impl::Entry* t = impl_->find(trigger);
  if (!t || t->kind != Impl::Kind::trigger || t->rides_with == body) return;
  t->rides_with = body;
  // Leaving and entering again drops the pair with the old body; the filter decides anew.
  if (t->in_world) {
    impl_->leave_world(*t);
    impl_->enter_world(*t);
  }
}

void BulletWorld::step(double dt, std::vector<TriggerEvent>& out) {
  out.clear();
  Impl& m = *impl_;
  // Carried triggers are placed before the step so the contact pass sees them where their
  // carrier is, and again after so get_pose shows them with it.
  m.sync_carried_triggers();
  // Bullet's pass refreshes the bounds of active bodies only; any that went to rest since it was
  // placed is refreshed here.
  for (BodyId id : m.stale_bounds)
    if (Impl::Entry* e = m.find(id); e && e->in_world && !e->object->isActive()) m.world.updateSingleAabb(e->object);
  m.stale_bounds.clear();
  m.world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  m.sync_carried_triggers();

  out.swap(m.pending);
  bool had_pending = !out.empty();
  for (BodyId t : m.triggers) {
    Impl::Entry& te = *m.find(t);
    if (te.in_world) m.diff_trigger(te, out);
  }
  if (had_pending) {
    std::stable_sort(out.begin(), out.end(), [](const TriggerEvent& a, const TriggerEvent& b) {
      return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
    });
  }
}

void BulletWorld::contacts_of(BodyId body, std::vector<BodyContact>& out) const {
  out.clear();
  const Impl::Entry* e = impl_->find(body);
  if (!e || !e->in_world) return;
  const btCollisionObject* me = e->object;
  btDispatcher& d = const_cast<btCollisionDispatcher&>(impl_->dispatcher);
  for (int m = 0; m < d.getNumManifolds(); ++m) {
    const btPersistentManifold* pm = d.getManifoldByIndexInternal(m);
    const bool first = pm->getBody0() == me;
    if (!first && pm->getBody1() != me) continue;
    const btCollisionObject* other = first ? pm->getBody1() : pm->getBody0();
    if (!other->hasContactResponse()) continue;  // a trigger
    BodyContact c;
    float deepest = 0;
    bool touching = false;
    for (int p = 0; p < pm->getNumContacts(); ++p) {
      const btManifoldPoint& pt = pm->getContactPoint(p);
      if (pt.getDistance() > btScalar(0.01)) continue;
      touching = true;
      c.impulse += static_cast<float>(pt.getAppliedImpulse());
      if (pt.getDistance() <= deepest) {
        deepest = static_cast<float>(pt.getDistance());
        // Bullet's normal points from body 1 towards body 0.
        c.normal = from_bt(first ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
      }
    }
    if (!touching) continue;
    if (c.normal.x == 0 && c.normal.y == 0 && c.normal.z == 0)
      c.normal = from_bt(first ? pm->getContactPoint(0).m_normalWorldOnB : -pm->getContactPoint(0).m_normalWorldOnB);
    c.other = other->getUserIndex();
    c.other_user = user(c.other);
    out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const BodyContact& a, const BodyContact& b) { return a.other < b.other; });
  // A compound meets a body through one manifold per child shape: one contact per body.
  size_t kept = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (kept > 0 && out[kept - 1].other == out[i].other) {
      out[kept - 1].impulse += out[i].impulse;
      continue;
    }
    out[kept++] = out[i];
  }
  out.resize(kept);
}

namespace {

enum class SegmentAndBox { misses, enters, starts_inside };

// Whether the segment a..b (in the box's own frame) misses the box, starts inside it or enters
// it: then at `t` of the way, through the face with outward `normal`.
SegmentAndBox segment_meets_box(const btVector3& a, const btVector3& b, const btVector3& half, btScalar& t,
                                btVector3& normal) {
  btScalar t_in = 0, t_out = 1;
  int axis_in = -1;
  btScalar side_in = 0;
  const btVector3 d = b - a;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < btScalar(1e-12)) {
      if (a[k] < -half[k] || a[k] > half[k]) return SegmentAndBox::misses;
      continue;
    }
    const btScalar inv = 1 / d[k];
    btScalar t0 = (-half[k] - a[k]) * inv, t1 = (half[k] - a[k]) * inv;
    btScalar side = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      side = 1;
    }
    if (t0 > t_in) {
      t_in = t0;
      axis_in = k;
      side_in = side;
    }
    t_out = std::min(t_out, t1);
    if (t_in > t_out) return SegmentAndBox::misses;
  }
  if (axis_in < 0) return SegmentAndBox::starts_inside;
  t = t_in;
  normal = btVector3(0, 0, 0);
  normal[axis_in] = side_in;
  return SegmentAndBox::enters;
}

// The closest solid body on a segment. Boxes (the ground, kerbs, walls: nearly every ray's
// target) are met exactly by slabs; other shapes go through Bullet's own ray test. Bullet's
// convex cast on a box is iterative, and the wheels and the camera cast several rays a frame.
struct ClosestSolidOnSegment : btBroadphaseRayCallback {
  btVector3 from, to;
  const btCollisionObject* skip = nullptr;
  int mask = 0;
  btScalar best = 1;
  const btCollisionObject* hit = nullptr;
  btVector3 normal{0, 1, 0};

  ClosestSolidOnSegment(const btVector3& a, const btVector3& b) : from(a), to(b) {
    btVector3 dir = b - a;
    const btScalar len = dir.length();
    if (len > 0) dir /= len;
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = len;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == skip || !o->hasContactResponse()) return true;
    if (!(proxy->m_collisionFilterGroup & mask) || !(proxy->m_collisionFilterMask & btBroadphaseProxy::DefaultFilter))
      return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& at = o->getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const btTransform inv = at.inverse();
      btScalar t;
      btVector3 n;
      const auto* box = static_cast<const btBoxShape*>(shape);
      switch (segment_meets_box(inv * from, inv * to, box->getHalfExtentsWithMargin(), t, n)) {
        case SegmentAndBox::enters:
          if (t < best) {
            best = t;
            hit = o;
            normal = at.getBasis() * n;
          }
          return true;
        case SegmentAndBox::misses: return true;
        case SegmentAndBox::starts_inside: break;  // Bullet's own test answers that
      }
    }
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // The default sub-simplex ray test is centimetres off on large boxes such as a road.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.m_closestHitFraction = best;
    btTransform ray_from = btTransform::getIdentity(), ray_to = btTransform::getIdentity();
    ray_from.setOrigin(from);
    ray_to.setOrigin(to);
    btCollisionWorld::rayTestSingle(ray_from, ray_to, o, shape, at, cb);
    if (cb.hasHit() && cb.m_closestHitFraction < best) {
      best = cb.m_closestHitFraction;
      hit = o;
      normal = cb.m_hitNormalWorld;
    }
    return true;
  }
};

}  // namespace

RayHit BulletWorld::raycast(Vec3f from, Vec3f to, BodyId ignore) const {
  if (!impl_->stale_bounds.empty()) impl_->refresh_stale_bounds();
  const btVector3 a = to_bt(from), b = to_bt(to);
  ClosestSolidOnSegment ray(a, b);
  ray.mask = kAll & ~kTriggerGroups;
  if (const Impl::Entry* e = impl_->find(ignore)) ray.skip = e->object;
  impl_->world.getBroadphase()->rayTest(a, b, ray);
  RayHit hit;
  if (!ray.hit) return hit;
  hit.hit = true;
  hit.point = from_bt(a.lerp(b, ray.best));
  hit.normal = from_bt(ray.normal.normalized());
  hit.body = ray.hit->getUserIndex();
  hit.user = user(hit.body);
  hit.fraction = ray.best;
  return hit;
}

btDiscreteDynamicsWorld* BulletWorld::native_world() { return &impl_->world; }

btRigidBody* BulletWorld::native_body(BodyId id) {
  Impl::Entry* e = impl_->find(id);
  return e ? e->body.get() : nullptr;
}

}  // namespace busline
