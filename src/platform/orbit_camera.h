#pragma once
// A camera that circles its target slowly, for showing a bus off while it stands.
#include "engine/component.h"

namespace busline {

class OrbitCamera : public Component {
 public:
  ObjRef target;         ///< the object circled
  float distance = 10;   ///< from the target on the ground plane, m
  float height = 3;      ///< above the target's origin, m
  float speed = 12;      ///< turn rate, degrees per second (negative: clockwise seen from above)
  float look_height = 1; ///< the point looked at sits this far above the target's origin, m

  /// Current angle around the target, degrees (0: on the target's +z side).
  float angle() const { return angle_; }

  void on_enable() override;
  void late_update() override;

 private:
  void place();
  float angle_ = 0;
};

}  // namespace busline
