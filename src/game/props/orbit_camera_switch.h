#pragma once
// Switches on the orbiting camera behaviour of its own object (wired to a button or an event).
#include "engine/component.h"

namespace busline {

class OrbitCameraSwitch : public Component {
 public:
  /// Enables the orbit camera component on this object; nothing else, and nothing if there is none.
  void enable_orbit_camera();
};

}  // namespace busline
