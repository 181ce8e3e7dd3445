#pragma once
// Where moving bodies are drawn. Physics steps at a fixed 1/60 s while frames come at whatever
// rate the display gives, so a body drawn at its last stepped pose moves in visible steps. The
// drawn pose is instead blended between the last two stepped poses by how far the frame's time
// has run into the next step (one step behind, but even). Only drawing asks for it: game logic
// keeps reading the stepped transforms, so runs stay the same with it on or off.
#include <vector>

#include "engine/handles.h"
#include "engine/math.h"

namespace busline {

class GameObject;
class Scene;

struct DrawPose {
  Vec3 position;
  Quat rotation;
};

/// `a` towards `b` by `t` (0..1): positions straight, rotations along the shorter way.
DrawPose blend(const DrawPose& a, const DrawPose& b, float t);

class RenderPoses {
 public:
  /// Off: everything is drawn where it is (the stepped transforms).
  bool enabled = true;

  /// A new scene: forgets every body and override.
  void clear();
  /// Start of a frame: overrides of the last one go; the body list follows new objects.
  void begin_frame(const Scene& scene);
  /// Right before a physics step.
  void before_step();
  /// After the frame's steps (none or several); `alpha` (0..1) is how far into the next step
  /// the frame's time has run.
  void after_steps(float alpha);

  /// The pose `o` is drawn at: its world pose carried along with its nearest interpolated
  /// ancestor (or itself), or an override a camera set this frame.
  DrawPose pose_of(const GameObject& o) const;
  /// The same for the world pose `p`/`q` of `o`, in place (the renderer's hook).
  void apply(const GameObject& o, Vec3& p, Quat& q) const;
  /// A camera that eases after the drawn bodies gives its drawn pose here, for this frame only;
  /// its children are carried along.
  void set_override(const GameObject& o, DrawPose pose);
  /// Whether anything is drawn off its stepped pose this frame (tests, and a fast way out).
  bool active() const { return enabled && (!moved_.empty() || !overrides_.empty()); }
  float alpha() const { return alpha_; }

 private:
  struct Body {
    ObjRef ref;
    const GameObject* raw = nullptr;
    DrawPose prev, cur;
    bool seen = false;     ///< prev/cur hold poses of the same shown run
    bool stepped = false;  ///< shown at the start of a step of this frame
  };
  struct Moved {
    const GameObject* raw;
    Vec3 from;   ///< stepped position
    Vec3 to;     ///< drawn position
    Quat turn;   ///< drawn rotation times the stepped one's inverse
  };
  /// The shift of `b` now, or false when it is drawn where it stands (game moved it since the step).
  bool shift_of(const Body& b, Moved& out) const;
  const Moved* nearest(const GameObject& o) const;

  const Scene* scene_ = nullptr;
  size_t scanned_objects_ = 0;
  std::vector<Body> bodies_;
  std::vector<Moved> moved_;
  /// Cameras' drawn poses, as shifts so that what hangs under a camera rig goes with it.
  std::vector<Moved> overrides_;
  float alpha_ = 0;
};

}  // namespace busline
