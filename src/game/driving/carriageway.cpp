#include "game/driving/carriageway.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

bool Carriageway::holds(Vec3 p, float margin) const {
  const GameObject& o = game_object();
  const Vec3 d = p - o.position();
  const Vec3 along = o.forward(), across = o.right();
  const Vec3 size = o.lossy_scale();
  const float z = d.x * along.x + d.z * along.z, x = d.x * across.x + d.z * across.z;
  return std::fabs(x) <= std::fabs(size.x) / 2 + margin && std::fabs(z) <= std::fabs(size.z) / 2 + margin;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(Carriageway, "carriageway") {}
