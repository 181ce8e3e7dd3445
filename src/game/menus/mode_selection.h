#pragma once
// The mode selection's controller.
#include "engine/component.h"

namespace busline {

class ModeSelection : public Component {
 public:
  /// Mode flags: mode K was chosen (m1 … m4).
  static bool mode1_chosen, mode2_chosen, mode3_chosen, mode4_chosen;
  /// Clears all four, in order m1 … m4.
  static void clear_modes() { mode1_chosen = mode2_chosen = mode3_chosen = mode4_chosen = false; }

  void mode1();
  void mode2();
  void mode3();
  void mode4();
  void back();
  void open_gas_station_link();

 private:
  /// Loads the level selection, then sets `flag` (the load takes effect after this returns).
  void choose(bool& flag);
};

}  // namespace busline
