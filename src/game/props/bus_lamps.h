#pragma once
// The bus's tail lamps and indicators follow its driving: the brake lamps light while the brake
// pedal (or handbrake) is down, and the indicators on the side it steers hard to blink. The
// headlamps' light (the bus's own spot lights) shines only under a night sky: by day a lit spot
// only paints a bright blob on the road in front of the bus, where the stop cameras look.
#include <vector>

#include "engine/component.h"
#include "engine/render_components.h"
#include "engine/color.h"

namespace busline {

class BusLamps : public Component {
 public:
  /// Brake lamps (with mesh renderers): dim red, bright while braking.
  std::vector<ObjRef> brake;
  /// Indicator lamps on the left and right side.
  std::vector<ObjRef> left;
  std::vector<ObjRef> right;
  Color brake_on{1.0f, 0.12f, 0.08f, 1};
  Color brake_off{0.35f, 0.04f, 0.04f, 1};
  Color indicator_on{1.0f, 0.62f, 0.05f, 1};
  Color indicator_off{0.35f, 0.22f, 0.05f, 1};
  /// Share of full lock beyond which an indicator blinks.
  float steer_threshold = 0.45f;
  /// Blinks per second.
  float blink_hz = 1.5f;

  bool braking() const { return braking_; }
  /// The left (right) indicators are lit this frame.
  bool left_lit() const { return left_lit_; }
  bool right_lit() const { return right_lit_; }
  void update() override;

 private:
  bool braking_ = false;
  bool left_lit_ = false, right_lit_ = false;
  double blink_time_ = 0;
  /// The bus's spot and point lights, found once.
  std::vector<CompRef<Light>> headlamps_;
  bool headlamps_found_ = false;
  bool headlamps_on_ = false;
};

}  // namespace busline
