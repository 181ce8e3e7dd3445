#pragma once
// On-screen pedals and steering buttons: while a finger or the held mouse button rests on one,
// it feeds the bus's on-screen input; letting go clears it. Sits on a canvas button, which binds
// its press to `press` so taps are taken without calling anything else.
#include <string>

#include "engine/component.h"

namespace busline {

class Vehicle;

class OnScreenPedal : public Component {
 public:
  std::string role = "accelerator";  ///< left, right, accelerator or brake
  /// The bus root carrying the Vehicle; empty: the Vehicle whose control canvas contains this button.
  ObjRef vehicle;

  /// Whether a pointer or touch held this button in the last update.
  bool held() const { return held_; }
  /// The button's bound press; holding is read from the input each frame instead.
  void press() {}

  void update() override;
  void on_disable() override;

 private:
  Vehicle* find_vehicle();
  void apply(Vehicle& v, bool held);
  bool held_ = false;
};

}  // namespace busline
