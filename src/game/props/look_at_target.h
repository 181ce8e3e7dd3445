#pragma once
// Keeps its object facing a target, the scene's up staying up.
#include "engine/component.h"

namespace busline {

class LookAtTarget : public Component {
 public:
  /// The object to face.
  ObjRef target;
  void update() override;
};

}  // namespace busline
