#pragma once
// Marks a piece of road surface the bus may drive on: a flat box (the object's position,
// heading and scale) whose edges are the kerbs. A wheel beyond every shown piece has gone over a
// kerb; the driving score counts it.
#include "engine/component.h"
#include "engine/math.h"

namespace busline {

/// A piece's footprint on the ground, taken once: road surfaces never move.
struct CarriagewayPiece {
  float x = 0, z = 0;            ///< centre, m
  float along_x = 0, along_z = 1;  ///< unit vector along the piece
  float half_width = 0, half_length = 0;  ///< m
  /// Whether the ground point (px, pz) lies on the piece, within `margin` metres past its edges.
  bool holds(float px, float pz, float margin) const;
};

class Carriageway : public Component {
 public:
  /// Where the piece lies now (only its heading counts: road surfaces lie flat).
  CarriagewayPiece piece() const;
};

}  // namespace busline
