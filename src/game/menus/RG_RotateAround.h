#pragma once
// The garage's orbit camera.
#include "engine/component.h"

namespace busline {

class RG_RotateAround : public Component {
 public:
  /// A drag of the orbit camera is under way.
  static bool isDrag;
};

}  // namespace busline
