#pragma once
// Turning a standing figure towards a point: about the up axis only, so a figure facing a raised
// sign or a waypoint inside the bus stays upright instead of leaning towards it.
#include "engine/game_object.h"

namespace busline {

inline void turn_to_face(GameObject& figure, Vec3 point) {
  const Vec3 here = figure.position();
  figure.look_at(Vec3{point.x, here.y, point.z}, {0, 1, 0});
}

}  // namespace busline
