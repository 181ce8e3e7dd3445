#pragma once
// Spins two wheels about their own x axes once the scene has started.
#include "engine/component.h"

namespace busline {

class WheelSpinner : public Component {
 public:
  /// Turn rate of each wheel, degrees per game second.
  static constexpr float kDegreesPerSecond = 200;

  /// First wheel.
  ObjRef first_wheel;
  /// Second wheel.
  ObjRef second_wheel;
  /// The wheels turn while set; set at start, never cleared.
  bool rotate = false;

  void start() override;
  void update() override;
};

}  // namespace busline
