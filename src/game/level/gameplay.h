#pragma once
// The driving scene's level controller.
#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

class gameplay : public Component {
 public:
  // Process-wide state.
  /// The controller of the driving scene now loaded.
  static CompRef<gameplay> instance;
  /// The level in play has been failed.
  static bool fail;
  /// The level in play has been completed.
  static bool complete;
  /// The level just completed was the last of modes 1 to 3 (10, 20 or 30).
  static bool ml1;
};

}  // namespace busline
