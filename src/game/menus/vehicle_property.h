#pragma once
// The price tag every garage bus carries.
#include "engine/component.h"

namespace busline {

class VehicleProperty : public Component {
 public:
  /// Price of this bus, in points.
  int32_t price = 0;
};

}  // namespace busline
