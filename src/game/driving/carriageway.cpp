/*
 * Turns a road object's position, heading and scale into a flat rectangle on the ground and tests
 * points against it, by splitting their offset from the centre into parts along and across the
 * heading.
 */
#include "game/driving/carriageway.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

bool CarriagewayPiece::holds(float px, float pz, float margin) const {
  const float dx = px - x, dz = pz - z;
  const float along = dx * along_x + dz * along_z, across = dx * along_z - dz * along_x;
  return std::fabs(across) <= half_width + margin && std::fabs(along) <= half_length + margin;
}

CarriagewayPiece Carriageway::piece() const {
  const GameObject& o = game_object();
  CarriagewayPiece p;
  p.x = o.position().x;
  p.z = o.position().z;
  const Vec3 f = o.forward();
  const float len = std::hypot(f.x, f.z);
  // A forward vector pointing straight up or down has no heading on the ground; the piece then
  // keeps its default direction along z instead of dividing by zero.
  if (len > 1e-6f) {
    p.along_x = f.x / len;
    p.along_z = f.z / len;
  }
  const Vec3 size = o.lossy_scale();
  p.half_width = std::fabs(size.x) / 2;
  p.half_length = std::fabs(size.z) / 2;
  return p;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(Carriageway, "carriageway") {}
