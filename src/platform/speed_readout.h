#pragma once
// Writes the bus's speed into the Text on its own object, as a whole number of km/h.
#include "engine/component.h"

namespace busline {

class SpeedReadout : public Component {
 public:
  ObjRef vehicle;  ///< the bus root carrying the Vehicle

  void update() override;
};

}  // namespace busline
