#pragma once
// Marks a piece of road surface the bus may drive on: a flat box (the object's position,
// heading and scale) whose edges are the kerbs. A wheel beyond every shown piece has gone over a
// kerb; the driving score counts it.
#include "engine/component.h"
#include "engine/math.h"

namespace busline {

class Carriageway : public Component {
 public:
  /// Whether the ground point `p` lies on this piece, within `margin` metres past its sides and
  /// ends (only the piece's heading counts: road surfaces lie flat).
  bool holds(Vec3 p, float margin) const;
};

}  // namespace busline
