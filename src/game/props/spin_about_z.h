#pragma once
// Spins its object about its own z axis.
#include "engine/component.h"

namespace busline {

class SpinAboutZ : public Component {
 public:
  /// Turn rate, degrees per game second.
  static constexpr float kDegreesPerSecond = 10;
  void update() override;
};

}  // namespace busline
