#pragma once
// The stretch of road before a stop: a bus inside it is slowed smoothly to walking pace and told
// why, so the stop's freeze catches it at low speed instead of in one frame from town speed.
#include <string>

#include "engine/component.h"
#include "engine/i18n.h"
#include "engine/ui.h"

namespace busline {

class StopApproach : public Component {
 public:
  /// The stop's own marker; once it is gone (destroyed or hidden) the approach lets the bus go.
  ObjRef stop;
  /// Prompt shown while the bus is inside (a text label on the driving screen).
  ObjRef prompt;
  /// What the prompt says.
  std::string message = TR_MARK("BUS STOP AHEAD - SLOWING DOWN");
  /// Speed the bus is brought down to, km/h.
  float walking_kmh = 7;
  /// m from the marker (bus centre to its centre) where walking pace is reached: short of a stop's
  /// halt, 0 for a parking bay the bus should roll onto.
  float halt_short = 10;

  void on_trigger_enter(GameObject& other) override;
  void on_trigger_stay(GameObject& other) override;
  void on_trigger_exit(GameObject& other) override;
  void update() override;
  void on_disable() override;

 private:
  void catch_bus(GameObject& other);
  void let_go();
  /// The bus being slowed, while it is inside.
  ObjRef bus_;
};

}  // namespace busline
