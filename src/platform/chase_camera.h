#pragma once
// A camera that follows the bus from behind and above, easing after it so turns and bumps read
// smoothly, and never dips below the ground.
#include "engine/component.h"
#include "engine/math.h"

namespace busline {

class ChaseCamera : public Component {
 public:
  ObjRef target;          ///< the followed object (the bus root); empty or hidden: the shown bus
  float distance = 14;    ///< behind the target, m
  float height = 5;       ///< above the target's origin, m
  float smoothing = 4;    ///< how quickly it catches up, 1/s (0: snaps)
  float look_height = 1.5f;  ///< the point looked at sits this far above the target's origin, m

  /// What it follows now: `target` while shown, else the shown bus, preferring one whose controls are shown (or null).
  GameObject* followed() const;
  /// The place the camera heads for this frame, before easing.
  Vec3 desired_position() const;

  void start() override;
  void late_update() override;

 private:
  /// Lifts `p` to at least kClearance above the ground under it.
  Vec3 above_ground(Vec3 p) const;
  bool placed_ = false;
};

}  // namespace busline
