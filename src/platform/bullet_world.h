#pragma once
// One Bullet dynamics world: rigid bodies, trigger volumes and ray queries addressed by integer
// ids. It knows nothing of game objects; every body carries a `user` value that the engine's
// adapter uses to find its own object again. Bullet headers stay in the .cpp files.
//
// Conventions: metres, kilograms, seconds; y is up, gravity is -9.81 m/s² along y. A body's
// origin is its centre of mass; shapes sit at offsets from it.
#include <cstdint>
#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace busline {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

/// Unit quaternion; the default is no rotation.
struct Quatf {
  float x = 0, y = 0, z = 0, w = 1;
};

struct Pose {
  Vec3f pos;  /// world position of the body's origin, m
  Quatf rot;  /// world orientation
};

/// Names a body or a trigger. Ids are never reused within one world.
using BodyId = int32_t;
inline constexpr BodyId kNoBody = 0;

/// One collision shape of a body; a body is a list of them.
struct ShapeDesc {
  enum Kind { box, sphere, capsule };
  Kind kind = box;
  Vec3f half_extents{0.5f, 0.5f, 0.5f};  /// box: half size along each local axis, m
  float radius = 0.5f;                   /// sphere and capsule radius, m
  float height = 2.0f;                   /// capsule: full length along local y, caps included, m
  Vec3f center;                          /// offset from the body's origin in the body's frame, m
  Quatf rot;                             /// orientation within the body's frame
};

ShapeDesc box_shape(Vec3f half_extents, Vec3f center = {});
ShapeDesc sphere_shape(float radius, Vec3f center = {});
ShapeDesc capsule_shape(float radius, float height, Vec3f center = {});

/// A change in what a trigger touches, found by comparing one step's contacts with the last's.
struct TriggerEvent {
  enum Kind { enter, stay, exit };
  BodyId trigger = kNoBody;   /// the trigger; when two triggers touch, the lower id of the two
  BodyId other = kNoBody;     /// the body or trigger touching it
  Kind kind = enter;
  uint64_t trigger_user = 0;  /// `user` of the trigger, kept even after it was removed
  uint64_t other_user = 0;    /// `user` of the other party, kept even after it was removed
};

struct RayHit {
  bool hit = false;
  Vec3f point;             /// world hit point, m
  Vec3f normal;            /// unit surface normal at the hit point
  BodyId body = kNoBody;   /// what was hit
  uint64_t user = 0;       /// its `user` value
  float fraction = 1.0f;   /// 0 at `from`, 1 at `to`
};

/// A solid body that a body touched in the last step.
struct BodyContact {
  BodyId other = kNoBody;
  uint64_t other_user = 0;
  Vec3f normal;          /// unit, from the other body towards this one (the deepest point's)
  float impulse = 0;     /// N·s the solver pushed the two apart with in the step
};

class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  /// An immovable body. An empty shape list stands for a small sphere.
  BodyId add_static(const std::vector<ShapeDesc>& shapes, const Pose& pose, uint64_t user);
  /// A body moved by gravity and contacts; `mass` in kg (values <= 0 read as 1 kg).
  BodyId add_dynamic(const std::vector<ShapeDesc>& shapes, const Pose& pose, float mass, uint64_t user);
  /// A volume that reports what touches it and pushes nothing (see attach_trigger for what it sees).
  BodyId add_trigger(const std::vector<ShapeDesc>& shapes, const Pose& pose, uint64_t user);
  /// Takes the body out for good; if it touched a trigger, the next step() reports the exit.
  void remove(BodyId id);

  bool contains(BodyId id) const;
  uint64_t user(BodyId id) const;

  /// Dynamic bodies only. A kinematic body ignores gravity and contacts and stays where set_pose
  /// puts it. The switch leaves the velocity to Bullet: it is not cleared on purpose.
  void set_kinematic(BodyId id, bool kinematic);
  bool is_kinematic(BodyId id) const;
  /// Whether Bullet may put the body to sleep when it rests (true by default).
  void set_sleep_allowed(BodyId id, bool allowed);
  void set_velocity(BodyId id, Vec3f velocity);
  Vec3f get_velocity(BodyId id) const;
  /// rad/s about world axes; ignored while rotation is frozen.
  void set_angular_velocity(BodyId id, Vec3f angular_velocity);
  /// Frozen rotation: contacts and set_angular_velocity no longer turn the body.
  void freeze_rotation(BodyId id, bool frozen);

  /// Teleports a body or trigger (velocity kept). A static body's bounds are refreshed here,
  /// since the world does not recompute static bounds on its own.
  void set_pose(BodyId id, const Pose& pose);
  Pose get_pose(BodyId id) const;

  /// A disabled body or trigger leaves the world (its contacts end with an exit on the next
  /// step) and comes back later with its pose and velocity as they were.
  void set_enabled(BodyId id, bool enabled);

  /// Makes a trigger follow `body` at `local` (in the body's frame) from now on, inside step().
  /// A trigger never reports the body carrying it, nor other triggers on the same carrier.
  /// Pairs nobody listens to are never made: no trigger sees static bodies, and a trigger that is
  /// not carried does not see other triggers that are not carried; every trigger sees moving
  /// (dynamic and kinematic) bodies and carried triggers.
  void attach_trigger(BodyId trigger, BodyId body, const Pose& local);
  void detach_trigger(BodyId trigger);
  /// A trigger that stands in the level but rides inside `body` (a passenger who boarded the
  /// bus) stops pairing with it and with the triggers it carries: the touch would last the whole
  /// ride and tell nothing. A touch going on ends with an exit on the next step; kNoBody pairs
  /// them again.
  void ride_with(BodyId trigger, BodyId body);

  /// Advances exactly `dt` seconds in one step, then replaces `out` with the trigger events of
  /// this step, sorted by trigger id, then other id (a pending exit before a new enter).
  /// Contacts are those of the step's collision pass, which sees the poses bodies had when the
  /// step began: a body teleported into a trigger enters on the very next step.
  void step(double dt, std::vector<TriggerEvent>& out);

  /// The solid bodies (not triggers) `body` touched in the last step, ordered by their id.
  void contacts_of(BodyId body, std::vector<BodyContact>& out) const;

  /// Closest non-trigger body on the segment, skipping `ignore`.
  RayHit raycast(Vec3f from, Vec3f to, BodyId ignore = kNoBody) const;

  /// For platform code that adds Bullet actions (the bus). Not for the game.
  btDiscreteDynamicsWorld* native_world();
  btRigidBody* native_body(BodyId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace busline
