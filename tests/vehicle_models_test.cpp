// The street's vehicles: each model is sound and as big as its measures say (which the scene
// generator and the traffic table copy), painted where a livery goes, its headlamps lit at night,
// cheap at a distance; the lettering reads the right way round; the traffic's looks stand their
// wheels and brake lamps where the models have them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "engine/animator.h"
#include "engine/render_components.h"
#include "game/traffic/vehicle_kinds.h"
#include "mesh_checks.h"
#include "platform/meshes.h"
#include "platform/models/lettering.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::bounds;
using model::Vehicle;

bool night_lit(const MeshVertex& v) { return v.color[3] == 128 && v.color[0] == 255; }

MeshKind kind_of(Vehicle v) {
  return static_cast<MeshKind>(static_cast<int>(MeshKind::car_hatchback) + static_cast<int>(v));
}

TEST(VehicleModels, EachIsSoundSizedAsMeasuredPaintedAndLitAtNight) {
  std::set<std::tuple<size_t, int, int>> shapes;  // vertices, length and height in cm
  for (int i = 0; i < model::kVehicleModels; ++i) {
    const Vehicle v = static_cast<Vehicle>(i);
    const model::VehicleMeasures& m = model::vehicle_measures(v);
    SCOPED_TRACE(m.mesh);
    EXPECT_STREQ(mesh_kind_name(kind_of(v)), m.mesh);
    const MeshData full = make_mesh(kind_of(v)), low = make_mesh(kind_of(v), MeshDetail::low);
    for (const MeshData* d : {&full, &low}) {
      ASSERT_FALSE(d->indices.empty());
      for (uint16_t k : d->indices) ASSERT_LT(k, d->vertices.size());
      EXPECT_EQ(testing::wrongly_wound(*d), 0);
    }
    // The extent the colliders are built from: bumpers, mirrors, roof gear; the body clears the road.
    const testing::MeshBounds b = bounds(full);
    shapes.insert({full.vertices.size(), static_cast<int>(std::lround(m.length * 100)), static_cast<int>(std::lround(b.hi.y * 100))});
    EXPECT_NEAR(b.hi.z, m.length / 2, 0.03f);
    EXPECT_NEAR(b.lo.z, -m.length / 2, 0.03f);
    EXPECT_NEAR(b.hi.x, m.half_width, 0.02f);
    EXPECT_NEAR(b.lo.x, -m.half_width, 0.02f);
    EXPECT_NEAR(b.hi.y, m.height, 0.03f);
    EXPECT_NEAR(b.lo.y, m.sill, 0.03f);
    // The far model keeps the silhouette within the same box for a fraction of the cost.
    const testing::MeshBounds lb = bounds(low);
    EXPECT_LE(lb.hi.y, m.height + 0.03f);
    EXPECT_GE(lb.hi.y, m.height - 0.4f);
    EXPECT_LT(low.vertices.size() * 4, full.vertices.size());
    int painted = 0, lamps = 0;
    for (const MeshVertex& vx : full.vertices) {
      painted += vx.color[3] == 255;
      lamps += night_lit(vx);
    }
    EXPECT_GT(painted, 30) << "the body takes the vehicle's paint";
    EXPECT_GE(lamps, 8) << "two headlamps that glow at night";
    EXPECT_LT(full.vertices.size(), 4000u) << "the street shows dozens";
    // The wheels fit under the body, inside its length and width.
    EXPECT_GT(m.front_axle + m.wheel_radius, 0);
    EXPECT_LT(m.front_axle + m.wheel_radius, m.length / 2);
    EXPECT_GT(m.rear_axle - m.wheel_radius, -m.length / 2);
    EXPECT_LT(m.track + 0.13f, m.half_width);
    EXPECT_LT(m.sill, 2 * m.wheel_radius) << "the wheels show below the body";
  }
  EXPECT_EQ(shapes.size(), static_cast<size_t>(model::kVehicleModels)) << "eight different models";
}

// Letters face the reader the right way round from the front, the back and either side: the
// first letter's dots lie to the reader's left.
TEST(VehicleModels, LetteringReadsTheRightWayRoundFromEverySide) {
  struct Case {
    const char* facing;
    model::V3 right, out;  // the reader's right; the direction towards the reader
  };
  // The world is left-handed: looking along -z (standing in front), +x is to the left.
  const Case cases[] = {{"front", {-1, 0, 0}, {0, 0, 1}}, {"back", {1, 0, 0}, {0, 0, -1}},
                        {"right side", {0, 0, 1}, {1, 0, 0}}, {"left side", {0, 0, -1}, {-1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facing);
    model::Kit k;
    const float w = model::lettering(k, "LE", {0, 0, 0}, c.right, {0, 1, 0}, 0.7f, model::fixed(1, 1, 1));
    EXPECT_NEAR(w, model::lettering_width("LE") * 0.7f, 1e-5f);
    const MeshData& m = k.mesh();
    ASSERT_FALSE(m.vertices.empty());
    for (const MeshVertex& v : m.vertices) {
      EXPECT_NEAR(v.normal[0], c.out.x, 1e-5f);
      EXPECT_NEAR(v.normal[2], c.out.z, 1e-5f);
    }
    EXPECT_EQ(testing::wrongly_wound(m), 0);
    // "L": its upright is the glyph's left column, its foot the bottom row; the "E" ends a full glyph further right.
    float along_min = 1e9f, along_max = -1e9f;
    for (const MeshVertex& v : m.vertices) {
      const float along = v.position[0] * c.right.x + v.position[2] * c.right.z;
      along_min = std::fmin(along_min, along);
      along_max = std::fmax(along_max, along);
    }
    EXPECT_NEAR(along_min, 0, 1e-5f) << "starts at its origin";
    EXPECT_NEAR(along_max, w, 1e-4f) << "runs to the reader's right";
  }
  // A word costs a bar per run of dots, not a quad per dot; unknown letters are gaps.
  model::Kit k;
  model::lettering(k, "TAXI", {}, {1, 0, 0}, {0, 1, 0}, 1, model::fixed(0, 0, 0));
  EXPECT_LT(k.mesh().vertices.size(), 4u * 40);
  EXPECT_TRUE(model::has_glyph('Q'));
  EXPECT_TRUE(model::has_glyph('7'));
  EXPECT_FALSE(model::has_glyph('@'));
  model::Kit gap;
  model::lettering(gap, "@", {}, {1, 0, 0}, {0, 1, 0}, 1, model::fixed(0, 0, 0));
  EXPECT_TRUE(gap.mesh().vertices.empty());
}

// The traffic's table copies each model's wheels and tail lamps: a look whose numbers drift from
// its model would float its wheels or light its brakes in mid-air.
TEST(VehicleModels, TrafficLooksStandWheelsAndBrakeLampsOnTheirModels) {
  const struct {
    const VehicleLook* look;
    Vehicle model;
  } cases[] = {{&kHatchback, Vehicle::hatchback}, {&kSaloon, Vehicle::saloon}, {&kTaxi, Vehicle::taxi},
               {&kVan, Vehicle::van}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.look->mesh);
    const model::VehicleMeasures& m = model::vehicle_measures(c.model);
    EXPECT_STREQ(c.look->mesh, m.mesh);
    EXPECT_FLOAT_EQ(c.look->wheel_radius, m.wheel_radius);
    EXPECT_NEAR(c.look->track, m.track + 0.01f, 1e-4f);
    EXPECT_FLOAT_EQ(c.look->front_axle, m.front_axle);
    EXPECT_FLOAT_EQ(c.look->rear_axle, m.rear_axle);
    // The brake lamp's box covers a red tail lamp of the model at its back.
    const MeshData mesh = make_mesh(kind_of(c.model));
    const Vec3 at = c.look->tail_lamp, half = c.look->lamp_size * 0.5f;
    int red_inside = 0;
    for (const MeshVertex& v : mesh.vertices) {
      const bool red = v.color[3] == 0 && v.color[0] > 120 && v.color[1] < 30;
      const bool inside = std::fabs(v.position[0] - at.x) <= half.x && std::fabs(v.position[1] - at.y) <= half.y &&
                          std::fabs(v.position[2] - at.z) <= half.z + 0.01f;
      red_inside += red && inside;
    }
    EXPECT_GE(red_inside, 4);
  }
  // Every kind's models fit its solid box.
  for (const VehicleKind& k : kVehicleKinds)
    for (const VehicleLook* look : k.looks) {
      ASSERT_NE(look, nullptr);
      for (int i = 0; i < model::kVehicleModels; ++i) {
        const model::VehicleMeasures& m = model::vehicle_measures(static_cast<Vehicle>(i));
        if (std::string(m.mesh) != look->mesh) continue;
        EXPECT_LE(m.length, k.length + 1e-4f) << look->mesh;
        EXPECT_LE(2 * m.half_width, k.width + 0.1f) << look->mesh;
      }
    }
}

// A blinking lamp draws half of each period; two with phases half a period apart take turns.
class BlinkScene : public testing::GameFixture {};

TEST_F(BlinkScene, BlinkingLampsTakeTurns) {
  load_json("blink", R"({"objects": [
    {"name": "A", "components": [{"type": "MeshRenderer"}, {"type": "Animator", "motion": "blink", "speed": 2}]},
    {"name": "B", "components": [{"type": "MeshRenderer"}, {"type": "Animator", "motion": "blink", "speed": 2, "amount": 0.5}]}
  ]})");
  auto lit = [&](const char* name) { return find(name)->get_component<MeshRenderer>()->enabled(); };
  int a_on = 0, both = 0, neither = 0, flips = 0;
  bool last = false;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    a_on += lit("/A");
    both += lit("/A") && lit("/B");
    neither += !lit("/A") && !lit("/B");
    flips += f > 0 && lit("/A") != last;
    last = lit("/A");
  }
  EXPECT_NEAR(a_on, 60, 2) << "half the time";
  EXPECT_EQ(both, 0);
  EXPECT_EQ(neither, 0);
  EXPECT_NEAR(flips, 8, 1) << "two flashes a second for two seconds";
}

}  // namespace
}  // namespace busline
