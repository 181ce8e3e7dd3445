/*
 * Turns a level's street record into the RoadPlan the simulation is built from, and checks the
 * record's values when it is loaded. junction_at decides how many junctions there are; the lists
 * beside it are matched by index and may be shorter, as road_plan fills the gaps, while the
 * validator reports longer ones.
 */
#include "game/traffic/traffic_plan.h"

#include "engine/load_context.h"
#include "engine/type_builder.h"

namespace busline {

// `quiet` is not carried over; TrafficController::build reads it directly and adds it as
// obstacles.
RoadPlan TrafficPlan::road_plan() const {
  RoadPlan p;
  p.centre = road;
  p.seed = static_cast<uint32_t>(seed);
  p.density = density;
  p.pedestrians = pedestrians;
  p.speed_kmh = speed_kmh;
  p.walk_offset = walk_offset;
  for (size_t i = 0; i < junction_at.size(); ++i) {
    RoadPlan::Junction j;
    j.at = junction_at[i];
    // A missing entry means no lights, and both side streets: junction_at {50, 120} with
    // junction_lights {1} and no junction_sides gives lights at 50 m only, and sides 3 at both.
    j.lights = i < junction_lights.size() && junction_lights[i] != 0;
    j.sides = i < junction_sides.size() ? junction_sides[i] : 3;
    j.side_length = side_length;
    p.junctions.push_back(j);
  }
  p.crossings = crossings;
  return p;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(TrafficPlan, "traffic_plan") {
  t.field("road", &TrafficPlan::road);
  t.field("seed", &TrafficPlan::seed);
  t.field("density", &TrafficPlan::density);
  t.field("pedestrians", &TrafficPlan::pedestrians);
  t.field("speed_kmh", &TrafficPlan::speed_kmh);
  t.field("walk_offset", &TrafficPlan::walk_offset);
  t.field("junction_at", &TrafficPlan::junction_at);
  t.field("junction_lights", &TrafficPlan::junction_lights);
  t.field("junction_sides", &TrafficPlan::junction_sides);
  t.field("side_length", &TrafficPlan::side_length);
  t.field("crossings", &TrafficPlan::crossings);
  t.field("quiet", &TrafficPlan::quiet);
  // The checks do not stop at the first error, so one load can report several fields.
  t.validate([](TrafficPlan& p, LoadContext& ctx) {
    auto bad = [&](const char* field, const std::string& message) {
      ctx.field = field;
      ctx.error(message);
    };
    if (p.road.size() == 1) bad("road", "a road needs at least two points, got one");
    if (p.density < 0 || p.density > 20) bad("density", "expected 0 to 20 vehicles per 100 m, got " + std::to_string(p.density));
    if (p.pedestrians < 0 || p.pedestrians > 20)
      bad("pedestrians", "expected 0 to 20 people per 100 m, got " + std::to_string(p.pedestrians));
    if (p.speed_kmh <= 0 || p.speed_kmh > 120) bad("speed_kmh", "expected more than 0 and at most 120 km/h");
    if (p.side_length < 5 || p.side_length > 200) bad("side_length", "expected 5 to 200 m");
    // Measured along the bends: (0, 0, 0), (0, 0, 100), (50, 0, 100) allows places from 0 to 150
    // m, both ends included.
    const float length = LanePath(p.road).length();
    for (float at : p.junction_at)
      if (at < 0 || at > length) bad("junction_at", "junction at " + std::to_string(at) + " m is off the road");
    for (float at : p.crossings)
      if (at < 0 || at > length) bad("crossings", "crossing at " + std::to_string(at) + " m is off the road");
    if (p.junction_lights.size() > p.junction_at.size())
      bad("junction_lights", "more entries than junction_at has junctions");
    if (p.junction_sides.size() > p.junction_at.size())
      bad("junction_sides", "more entries than junction_at has junctions");
    for (int32_t s : p.junction_sides)
      if (s < 1 || s > 3) bad("junction_sides", "expected 1 (right), 2 (left) or 3 (both), got " + std::to_string(s));
  });
}
