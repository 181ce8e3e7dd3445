// The modelled meshes: every bus is closed enough to cull right, sized as its measures say,
// painted where the livery goes and glazed where it does not; the kit's shapes are sound.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/math.h"
#include "game/game_setup.h"
#include "mesh_checks.h"
#include "platform/meshes.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"
#include "scene_buses.h"

namespace busline {
namespace {

using testing::bounds;
using Bounds = testing::MeshBounds;

// Unit normals, indices in range, and every triangle wound to face the way its vertices' normals do.
void expect_sound(const MeshData& m, const std::string& what) {
  ASSERT_FALSE(m.indices.empty()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (const MeshVertex& v : m.vertices)
    EXPECT_NEAR(length(Vec3{v.normal[0], v.normal[1], v.normal[2]}), 1.0f, 1e-3f) << what;
  for (size_t i = 0; i < m.indices.size(); ++i) ASSERT_LT(m.indices[i], m.vertices.size()) << what;
  EXPECT_EQ(testing::wrongly_wound(m), 0) << what << ": triangles wound against their normals";
}

TEST(Models, EveryBusIsSoundSizedPaintedAndGlazed) {
  std::set<size_t> sizes;
  for (int i = 0; i < model::kBusModels; ++i) {
    const model::BusMeasures& bm = model::bus_measures(i);
    const MeshKind kind = static_cast<MeshKind>(static_cast<int>(MeshKind::bus_city) + i);
    SCOPED_TRACE(bm.mesh);
    EXPECT_STREQ(mesh_kind_name(kind), bm.mesh);
    MeshData m = make_mesh(kind);
    expect_sound(m, bm.mesh);
    sizes.insert(m.vertices.size());
    Bounds b = bounds(m);
    // Length from bumper to bumper, roof (plus its housing) and width with the mirrors out.
    EXPECT_NEAR(b.hi.z - b.lo.z, bm.length, 0.2f);
    EXPECT_NEAR(b.hi.y, bm.height, 0.25f);
    EXPECT_GT(b.hi.x, bm.half_width + 0.2f) << "mirrors stand out";
    EXPECT_NEAR(b.lo.y, 0.3f, 0.05f) << "the body clears the ground; the wheels carry it";
    // Paint takes the livery colour; glass keeps its own dark colour under any paint.
    int painted = 0, glass = 0;
    for (const MeshVertex& v : m.vertices) {
      painted += v.color[3] == 255;
      glass += v.color[3] == 0 && v.color[2] > v.color[0] && v.color[2] < 80;
    }
    EXPECT_GT(painted, 100);
    EXPECT_GT(glass, 40) << "windscreen and side windows";
    // The front door's leaf (hinge to 0.9 m ahead) stays within the body.
    EXPECT_LT(bm.door_z + 0.9f, bm.length / 2);
    EXPECT_LT(m.vertices.size(), 65535u);
  }
  EXPECT_EQ(sizes.size(), static_cast<size_t>(model::kBusModels)) << "seven different models";
}

TEST(Models, WheelFitsTheCylinderAndShowsItsTurn) {
  for (MeshDetail d : {MeshDetail::full, MeshDetail::low}) {
    MeshData m = make_mesh(MeshKind::wheel, d);
    expect_sound(m, "wheel");
    Bounds b = bounds(m);
    EXPECT_NEAR(b.hi.x, 0.5f, 0.01f);
    EXPECT_NEAR(b.lo.y, -0.5f, 0.01f);
    EXPECT_NEAR(b.hi.y, 0.5f, 0.01f);
    // Rubber outside, metal inside: the tread is dark, the rim bright.
    int tread = 0, rim = 0;
    for (const MeshVertex& v : m.vertices) {
      float r = std::hypot(v.position[0], v.position[2]);
      if (r > 0.45f) tread += v.color[0] < 30;
      if (r > 0.12f && r < 0.35f) rim += v.color[0] > 150;
    }
    EXPECT_GT(tread, 8);
    EXPECT_GT(rim, 8);
  }
  // Spokes break the symmetry: a turned wheel looks different.
  MeshData m = make_mesh(MeshKind::wheel);
  int off_axis = 0;
  for (const MeshVertex& v : m.vertices)
    off_axis += std::fabs(std::fabs(v.position[1]) - 0.405f) < 1e-3f;
  EXPECT_GE(off_axis, 40);
}

TEST(Models, KitShapesAreClosedAndWhereAsked) {
  using namespace model;
  struct Case {
    const char* what;
    void (*build)(Kit&);
    Vec3 lo, hi;
  };
  const Case cases[] = {
      {"bevelled box", [](Kit& k) { k.box({-1, 0, -2}, {1, 1, 2}, kTinted, 0.1f); }, {-1, 0, -2}, {1, 1, 2}},
      {"rounded box", [](Kit& k) { k.rounded_box({-1, 0, -2}, {1, 1, 2}, 0.3f, 3, kTinted); }, {-1, 0, -2}, {1, 1, 2}},
      {"extruded profile",
       [](Kit& k) { k.extrude({{-2, 0}, {2, 0}, {2, 1}, {1.5f, 1.5f}, {-2, 1.5f}}, 1, 0.1f, kTinted); },
       {-1, 0, -2},
       {1, 1.5f, 2}},
      {"lathe", [](Kit& k) { k.lathe({{0, 0}, {1, 0}, {1, 2}, {0, 2}}, 12, {kTinted}); }, {-1, 0, -1}, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    Kit k;
    c.build(k);
    const MeshData& m = k.mesh();
    expect_sound(m, c.what);
    Bounds b = bounds(m);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR((&b.lo.x)[a], (&c.lo.x)[a], 1e-3f) << c.what << " axis " << a;
      EXPECT_NEAR((&b.hi.x)[a], (&c.hi.x)[a], 1e-3f) << c.what << " axis " << a;
    }
    // Closed: the signed volume is positive and the surface encloses it once.
    double volume = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const float* p0 = m.vertices[m.indices[i]].position;
      const float* p1 = m.vertices[m.indices[i + 1]].position;
      const float* p2 = m.vertices[m.indices[i + 2]].position;
      volume += dot(Vec3{p0[0], p0[1], p0[2]}, cross(Vec3{p1[0], p1[1], p1[2]}, Vec3{p2[0], p2[1], p2[2]})) / 6.0;
    }
    EXPECT_GT(volume, 0.5) << c.what;
  }
  // A panel with two openings: glass set back, the rest flush.
  Kit k;
  k.panel({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 3, 1, {{0.2f, 0.2f, 1.2f, 0.8f}, {1.5f, 0.2f, 2.8f, 0.8f}}, 0.05f,
          kTinted, fixed(0, 0, 0.2f));
  expect_sound(k.mesh(), "panel");
  int back = 0;
  for (const MeshVertex& v : k.mesh().vertices) back += std::fabs(v.position[2] + 0.05f) < 1e-5f && v.color[3] == 0;
  EXPECT_EQ(back, 8) << "two glass quads";
}

TEST(Models, BakedOcclusionDarkensTheBottomOnly) {
  model::Kit k;
  k.box({-1, 0, -1}, {1, 2, 1}, model::kTinted);
  k.bake_ao(0, 1, 0.5f);
  for (const MeshVertex& v : k.mesh().vertices) {
    if (v.position[1] > 1.5f) {
      EXPECT_EQ(v.color[0], 255);
    }
    if (v.position[1] < 0.01f) {
      EXPECT_LT(v.color[0], 200);
    }
  }
}

// The scene generator keeps its own table of the models' measures; the driving scene's doors,
// lamps and signs must sit where this build's models have them.
TEST(Models, DrivingSceneBusesMatchTheirModels) {
  const std::vector<testing::SceneBus> buses = testing::driving_scene_buses();
  ASSERT_EQ(buses.size(), static_cast<size_t>(model::kBusModels));
  for (int i = 0; i < model::kBusModels; ++i) {
    const model::BusMeasures& m = model::bus_measures(i);
    SCOPED_TRACE(m.mesh);
    const auto& parts = buses[static_cast<size_t>(i)].parts;
    ASSERT_TRUE(parts.count("Body") && parts.count("Bus_Doors") && parts.count("Light0") && parts.count("Light2") &&
                parts.count("Door"));
    EXPECT_EQ(parts.at("Body")["components"][0]["mesh"], m.mesh);
    EXPECT_NEAR(parts.at("Bus_Doors")["position"][2].get<float>(), m.door_z, 1e-3f) << "door hinge";
    EXPECT_NEAR(parts.at("Door")["position"][2].get<float>(), m.door_z, 1e-3f) << "passengers board at the door";
    EXPECT_NEAR(parts.at("Light2")["position"][2].get<float>(), -m.length / 2 - 0.01f, 1e-3f) << "tail lamp on the back";
    EXPECT_NEAR(parts.at("Light0")["position"][2].get<float>(), m.length / 2 + 0.01f, 1e-3f) << "headlamp on the front";
  }
}

}  // namespace
}  // namespace busline
