#pragma once
// Shows a label while a bus is inside this trigger volume (test-drive markers).
#include "engine/component.h"

namespace busline {

class TriggerLabel : public Component {
 public:
  ObjRef label;  ///< shown while a bus is inside, hidden otherwise

  /// Buses inside now.
  int inside() const { return inside_; }

  void start() override;
  void on_trigger_enter(GameObject& other) override;
  void on_trigger_exit(GameObject& other) override;

 private:
  int inside_ = 0;
};

}  // namespace busline
