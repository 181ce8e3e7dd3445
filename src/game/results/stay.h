#pragma once
// The parking bay detector.
#include "engine/component.h"

namespace busline {

class stay : public Component {
 public:
  /// Wheel K of the bus is inside a parking bay (shared by every bay).
  static bool t1, t2, t3, t4;
};

}  // namespace busline
