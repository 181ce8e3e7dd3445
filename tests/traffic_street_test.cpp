// The street's own model, without a scene: drivers keep their gap and stop at red lights and
// crossings, people keep clear of the bus and of each other, and a seed gives the same street.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/traffic/traffic_sim.h"

namespace busline {
namespace {

/// A straight road of `length` m northwards from the origin.
RoadPlan straight_road(float length, float density, float people = 0) {
  RoadPlan p;
  for (float z = 0; z <= length; z += 50) p.centre.push_back({0, 0, z});
  p.density = density;
  p.pedestrians = people;
  p.seed = 7;
  return p;
}

/// Corners of a vehicle's body on the ground.
bool overlap(const TrafficSim::Vehicle& a, const TrafficSim::Vehicle& b) {
  // Separating axes of two rectangles.
  auto axes = [](const TrafficSim::Vehicle& v) {
    return std::vector<Vec3>{v.heading, right_of(v.heading)};
  };
  auto half = [](const TrafficSim::Vehicle& v, Vec3 axis) {
    return std::fabs(dot(v.heading, axis)) * v.shape.length / 2 + std::fabs(dot(right_of(v.heading), axis)) * v.shape.width / 2;
  };
  for (const auto& v : {a, b})
    for (Vec3 ax : axes(v)) {
      const float d = std::fabs(dot(a.position - b.position, ax));
      if (d > half(a, ax) + half(b, ax)) return false;
    }
  return true;
}

/// +1 on the right of the centre line's direction (lane 0), -1 on its left (lane 1).
float lane_side(int lane) { return lane == 0 ? 1.0f : -1.0f; }

bool touches_bus(Vec3 p, float r, const BusOnRoad& bus) {
  const Vec3 rel{p.x - bus.centre.x, 0, p.z - bus.centre.z};
  return std::fabs(dot(rel, bus.forward)) < bus.half_length + r &&
         std::fabs(dot(rel, right_of(bus.forward))) < bus.half_width + r;
}

TEST(TrafficStreet, DriversKeepTheirGapAndQueueBehindAStandingBus) {
  TrafficSim sim;
  sim.build(straight_road(400, 3));
  BusOnRoad bus;
  bus.present = true;
  bus.centre = {2.25f, 0, 250};  // standing in the northbound lane
  bus.speed = 0;
  sim.populate(bus);
  ASSERT_GT(sim.vehicles().size(), 4u);
  float closest = 1e9f;
  for (int i = 0; i < 60 * 90; ++i) {
    sim.step(1.0f / 60, bus);
    const auto& vs = sim.vehicles();
    for (size_t a = 0; a < vs.size(); ++a) {
      EXPECT_FALSE(touches_bus(vs[a].position, 0, bus) && vs[a].lane == 0) << "vehicle " << vs[a].id << " in the bus";
      for (size_t b = a + 1; b < vs.size(); ++b)
        ASSERT_FALSE(overlap(vs[a], vs[b])) << "vehicles " << vs[a].id << " and " << vs[b].id << " at step " << i;
      if (vs[a].lane == 0 && vs[a].position.z < bus.centre.z)
        closest = std::min(closest, (bus.centre.z - bus.half_length) - (vs[a].position.z + vs[a].shape.length / 2));
    }
  }
  // A queue formed behind the bus, its first a safe distance from the bus's back.
  int queued = 0;
  for (const auto& v : sim.vehicles())
    if (v.lane == 0 && v.position.z < bus.centre.z && v.v < 0.1f) ++queued;
  EXPECT_GE(queued, 2);
  EXPECT_GE(closest, 0.7f);
  EXPECT_LT(closest, 6.0f);
}

// Buses meet on the tightest bends the levels have (a quarter turn of 17 m radius): each keeps its
// body on its own side of the centre line, so two never swing into each other.
TEST(TrafficStreet, LongVehiclesKeepToTheirSideOfATightBend) {
  RoadPlan plan;
  plan.centre.push_back({0, 0, -40});
  constexpr float kRadius = 17, kPi = 3.14159265f;
  for (int i = 0; i <= 18; ++i) {  // a right-hand quarter turn about (17, 0)
    const float a = kPi / 2 * static_cast<float>(i) / 18;
    plan.centre.push_back({kRadius - kRadius * std::cos(a), 0, kRadius * std::sin(a)});
  }
  plan.centre.push_back({kRadius + 40, 0, kRadius});
  plan.density = 0;
  TrafficSim sim;
  sim.set_kinds({VehicleShape{12.0f, 2.55f, 1.0f}}, {1.0f});
  sim.build(plan);
  const LanePath centre(plan.centre);
  for (int lane = 0; lane < 2; ++lane) {
    const int id = sim.add_vehicle(lane, 5, 6);
    ASSERT_GE(id, 0);
  }
  BusOnRoad none;
  float closest = 1e9f;
  for (int i = 0; i < 60 * 20; ++i) {
    sim.step(1.0f / 60, none);
    for (const auto& v : sim.vehicles()) {
      if (v.lane > 1) continue;
      const Vec3 side = right_of(v.heading);
      for (float l : {-0.5f, 0.5f})
        for (float w : {-0.5f, 0.5f}) {
          const Vec3 corner = v.position + v.heading * (l * v.shape.length) + side * (w * v.shape.width);
          float lateral = 0;
          centre.project(corner, &lateral);
          // Lane 0 runs the centre line's way, on its right; lane 1 the other way, on its left.
          closest = std::min(closest, lane_side(v.lane) * lateral);
        }
    }
  }
  EXPECT_GT(closest, 0.2f) << "a body's corner came within " << closest << " m of the centre line";
}

TEST(TrafficStreet, NoDriverPassesARedLightOrAnOccupiedCrossing) {
  RoadPlan plan = straight_road(400, 2.5f, 6);
  plan.junctions.push_back({150, true, 3, 24});
  plan.crossings.push_back(300);
  TrafficSim sim;
  sim.build(plan);
  BusOnRoad nobody;
  sim.populate(nobody);
  const auto& fwd = sim.lanes()[0];
  float red_line = 0;
  for (const auto& st : fwd.stops)
    if (st.kind == TrafficSim::StopLine::signal) red_line = st.s;
  ASSERT_GT(red_line, 0);
  int stopped_at_red = 0, stopped_at_crossing = 0;
  for (int i = 0; i < 60 * 240; ++i) {
    const bool red = sim.light(0, false) == LightState::red;
    const bool occupied = sim.crossings()[0].occupied;
    std::vector<std::pair<int, float>> before;
    for (const auto& v : sim.vehicles())
      if (v.lane == 0) before.push_back({v.id, v.s + v.shape.length / 2});
    sim.step(1.0f / 60, nobody);
    for (const auto& v : sim.vehicles()) {
      if (v.lane != 0) continue;
      for (auto& [id, front] : before) {
        if (id != v.id) continue;
        const float now = v.s + v.shape.length / 2;
        if (red && front <= red_line) {
          EXPECT_LE(now, red_line + 1e-3f) << "vehicle " << id << " ran the red";
        }
        const float zebra = 300 - 3.0f;
        if (occupied && front <= zebra) {
          EXPECT_LE(now, zebra + 1e-3f) << "vehicle " << id << " drove onto the crossing";
        }
        if (red && v.v < 0.05f && std::fabs(now - red_line) < 2.0f) ++stopped_at_red;
        if (occupied && v.v < 0.05f && std::fabs(now - zebra) < 2.0f) ++stopped_at_crossing;
      }
    }
    // Nobody is ever run over.
    for (const auto& p : sim.pedestrians())
      for (const auto& v : sim.vehicles()) {
        const Vec3 rel = p.position - v.position;
        ASSERT_FALSE(std::fabs(dot(rel, v.heading)) < v.shape.length / 2 + 0.3f &&
                     std::fabs(dot(rel, right_of(v.heading))) < v.shape.width / 2 + 0.3f)
            << "person " << p.id << " under vehicle " << v.id;
      }
  }
  EXPECT_GT(stopped_at_red, 0) << "no vehicle ever waited at the red light";
  EXPECT_GT(stopped_at_crossing, 0) << "no vehicle ever waited for people crossing";
}

TEST(TrafficStreet, PeopleKeepClearOfTheBusAndOfEachOther) {
  RoadPlan plan = straight_road(300, 0, 10);
  plan.crossings = {80, 160, 240};
  TrafficSim sim;
  sim.build(plan);
  BusOnRoad bus;
  bus.present = true;
  bus.centre = {2.25f, 0, 10};
  sim.populate(bus);
  ASSERT_GT(sim.pedestrians().size(), 20u);
  int crossed = 0;
  for (int i = 0; i < 60 * 120; ++i) {
    // The bus drives up the lane as a careful driver: at 8 m/s, braking for anyone crossing ahead.
    std::vector<Vec3> ahead;
    for (float d = 0; d < 30; d += 1.5f) ahead.push_back(bus.centre + Vec3{0, 0, bus.half_length + d});
    const float free = sim.free_distance(ahead, bus.half_width + 0.1f, bus.speed, true);
    const float allowed = std::sqrt(2 * 2.0f * std::max(0.0f, free - 3.0f));
    bus.speed = std::max(0.0f, std::min({8.0f, allowed, bus.speed + 2.0f / 60}));
    bus.centre.z += bus.speed / 60;
    if (bus.centre.z > 285) bus.centre.z = 10;
    sim.step(1.0f / 60, bus);
    for (const auto& p : sim.pedestrians()) {
      if (p.state == TrafficSim::Pedestrian::on_crossing) ++crossed;
      ASSERT_FALSE(touches_bus(p.position, 0.1f, bus)) << "person " << p.id << " under the bus at step " << i;
    }
    const auto& ps = sim.pedestrians();
    for (size_t a = 0; a < ps.size(); ++a)
      for (size_t b = a + 1; b < ps.size(); ++b) {
        const Vec3 d = ps[a].position - ps[b].position;
        ASSERT_GT(std::hypot(d.x, d.z), 0.45f) << "people " << ps[a].id << " and " << ps[b].id << " at step " << i;
      }
  }
  EXPECT_GT(crossed, 0);
}

TEST(TrafficStreet, TheSameSeedMakesTheSameStreet) {
  RoadPlan plan = straight_road(400, 2, 4);
  plan.junctions.push_back({200, false, 3, 24});
  plan.crossings.push_back(120);
  auto run = [&](uint32_t seed) {
    plan.seed = seed;
    TrafficSim sim;
    sim.build(plan);
    BusOnRoad nobody;
    sim.populate(nobody);
    for (int i = 0; i < 60 * 60; ++i) sim.step(1.0f / 60, nobody);
    std::vector<float> out;
    for (const auto& v : sim.vehicles()) out.insert(out.end(), {static_cast<float>(v.id), v.position.x, v.position.z});
    for (const auto& p : sim.pedestrians()) out.insert(out.end(), {p.position.x, p.position.z});
    return out;
  };
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

}  // namespace
}  // namespace busline
