#pragma once
// The mode selection's controller.
#include "engine/component.h"

namespace busline {

class ModeSelection : public Component {
 public:
  /// Mode flags: mode K was chosen (m1 … m4).
  static bool m1, m2, m3, m4;
  /// Clears all four, in order m1 … m4.
  static void clear_modes() { m1 = m2 = m3 = m4 = false; }

  void mode1();
  void mode2();
  void mode3();
  void mode4();
  void back();
  void Gas_Station();

 private:
  /// Loads the level selection, then sets `flag` (the load takes effect after this returns).
  void choose(bool& flag);
};

}  // namespace busline
