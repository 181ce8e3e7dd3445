#pragma once
// The level selection's controller.
#include "engine/component.h"

namespace busline {

class levelselection : public Component {
 public:
  /// Level-selection flags: level N was chosen (lvl1 … lvl40).
  static bool lvl1, lvl2, lvl3, lvl4, lvl5, lvl6, lvl7, lvl8, lvl9, lvl10;
  static bool lvl11, lvl12, lvl13, lvl14, lvl15, lvl16, lvl17, lvl18, lvl19, lvl20;
  static bool lvl21, lvl22, lvl23, lvl24, lvl25, lvl26, lvl27, lvl28, lvl29, lvl30;
  static bool lvl31, lvl32, lvl33, lvl34, lvl35, lvl36, lvl37, lvl38, lvl39, lvl40;
  /// The flag of level `n` (1..40), or nullptr outside that range.
  static bool* level_flag(int n);
};

}  // namespace busline
