#pragma once
// The bus's lit route number: the level being driven, on seven-segment digits. Each digit object
// holds its seven segments (a to g: top, upper right, lower right, bottom, lower left, upper
// left, middle) as children in that order; lit ones take `lit`, the rest `unlit`.
#include <vector>

#include "engine/component.h"
#include "engine/color.h"

namespace busline {

class DestinationDisplay : public Component {
 public:
  /// Digit objects, most significant first.
  std::vector<ObjRef> digits;
  Color lit{1.0f, 0.62f, 0.1f, 1};
  Color unlit{0.06f, 0.04f, 0.02f, 1};

  /// Segment mask (bit 0 = a .. bit 6 = g) of a decimal digit; 0 for anything else.
  static unsigned segments_of(int digit);
  /// The number shown (the saved level), or -1 before the first update.
  int shown() const { return shown_; }

  void start() override;
  void update() override;

 private:
  void show(int number);
  int shown_ = -1;
};

}  // namespace busline
