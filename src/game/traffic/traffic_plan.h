#pragma once
// A level's street as its record describes it: the road's centre line, the speeds and densities,
// its junctions and crossings. Sits on the level's "Traffic" object; the `traffic` component
// reads the shown one.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "game/traffic/traffic_sim.h"

namespace busline {

class TrafficPlan : public Component {
 public:
  std::vector<Vec3> road;            ///< centre line, world, in the bus's direction
  int32_t seed = 1;                  ///< every choice of the street's traffic and people comes from it
  float density = 1.0f;              ///< vehicles per 100 m of each lane of the main road
  float pedestrians = 2.0f;          ///< people per 100 m of each pavement
  float speed_kmh = 40;              ///< the main road's limit
  float walk_offset = 6.2f;          ///< m from the centre line to where people walk
  std::vector<float> junction_at;    ///< m along the road of each junction
  std::vector<int32_t> junction_lights;  ///< per junction: 1 with lights
  std::vector<int32_t> junction_sides;   ///< per junction: 1 side street right, 2 left, 3 both
  float side_length = 24;            ///< m of a side street beyond the kerb
  std::vector<float> crossings;      ///< m along the road of each zebra crossing
  std::vector<Vec3> quiet;           ///< circles nobody strolls through (x, radius, z): where stops' passengers wait

  RoadPlan road_plan() const;
};

}  // namespace busline
