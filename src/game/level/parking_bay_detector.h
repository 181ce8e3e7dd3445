#pragma once
// The parking bay detector: follows the bus's tyres in and out of the bay's
// trigger volume and offers the park button once the bus has driven in.
#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

class ParkingBayDetector : public Component {
 public:
  /// Wheel K of the bus is inside a parking bay (shared by every bay).
  static bool tyre1_in_bay, tyre2_in_bay, tyre3_in_bay, tyre4_in_bay;

  /// The park button, hidden until tyre 1 enters the bay.
  ObjRef park_button;

  void start() override;
  void on_trigger_enter(GameObject& other) override;
  void on_trigger_exit(GameObject& other) override;

  /// Park button: ends the level as completed, wherever the bus stands.
  void park();
};

}  // namespace busline
