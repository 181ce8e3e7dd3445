#pragma once
// The driver's cab follows the bus it sits in: the speedometer's needle turns with the speed
// (backwards too), the steering wheel with the front wheels' angle, and the indicator arrows
// light while the bus's own indicators blink.
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/render_components.h"
#include "engine/type_builder.h"

namespace busline {

class CabDashboard : public Component {
 public:
  /// The needle's pivot: it turns about its own z (the dial's axis), pointing up at rest.
  ObjRef needle;
  /// The steering wheel's hub: it turns about its own y (the column).
  ObjRef wheel;
  /// The indicator arrows (with mesh renderers).
  ObjRef arrow_left, arrow_right;
  float full_scale_kmh = 120;  ///< the dial's last mark
  float sweep = 240;           ///< degrees from the dial's 0 to its last mark
  float wheel_ratio = 15;      ///< degrees of steering wheel per degree of the front wheels
  Color arrow_on{0.2f, 1.0f, 0.3f, 1};
  Color arrow_off{0.05f, 0.18f, 0.06f, 1};

  /// Degrees the needle stands from straight up (positive: towards the driver's left).
  static float needle_degrees(float kmh, float full_scale_kmh, float sweep);
  void late_update() override;
};

}  // namespace busline
