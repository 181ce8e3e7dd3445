// The street furniture meshes: sound, where the scene generator expects them (the road's edge at
// 4.5 m, the surface at 0.04 m), cheap, and lit at night where a lamp shines; and the generated
// driving scene makes solid what stands, as drawn, and nothing that lies on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/math.h"
#include "mesh_checks.h"
#include "platform/meshes.h"

namespace busline {
namespace {

using testing::bounds;
using testing::MeshBounds;
using testing::wrongly_wound;

bool night_lit(const MeshVertex& v) { return v.color[3] == 128 && v.color[0] == 255; }

// The road's top is darker in each lane's two wheel tracks than on the crown between them, and
// dustier at the kerbs; the shading runs the whole length, so a stretched piece keeps it.
TEST(StreetModels, AsphaltIsWornWhereTheWheelsRun) {
  const MeshData m = make_mesh(MeshKind::asphalt);
  auto shade_at = [&](float x) {
    int best = -1;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
      const MeshVertex& v = m.vertices[i];
      if (v.position[1] < 0.49f || v.normal[1] < 0.9f) continue;
      if (best < 0 || std::fabs(v.position[0] - x) < std::fabs(m.vertices[static_cast<size_t>(best)].position[0] - x))
        best = static_cast<int>(i);
    }
    return best < 0 ? -1 : static_cast<int>(m.vertices[static_cast<size_t>(best)].color[0]);
  };
  const float track = 1.3f / 9, crown = 0.0f, kerb = 0.5f;  // 1.3 m from the centre line
  EXPECT_LT(shade_at(track), shade_at(crown));
  EXPECT_LT(shade_at(-track), shade_at(crown));
  EXPECT_GT(shade_at(kerb), shade_at(crown));
  for (const MeshVertex& v : m.vertices) EXPECT_EQ(v.color[3], 255) << "the whole surface takes the road's colour";
}

TEST(StreetModels, EachPieceIsSoundSizedAndCheap) {
  struct Case {
    MeshKind kind;
    Vec3 lo, hi;          // expected bounds, ±0.05 m
    size_t max_vertices;  // a street shows dozens of them
    bool lamp;            // has glass that glows at night
  };
  const Case cases[] = {
      {MeshKind::street, {-7.5f, 0, -25}, {7.5f, 0.14f, 25}, 500, false},
      {MeshKind::street_plain, {-7.5f, 0, -25}, {7.5f, 0.14f, 25}, 500, false},
      {MeshKind::street_bend, {4.1f, 0, -5}, {7.5f, 0.14f, 5}, 60, false},
      {MeshKind::zebra, {-3.75f, 0.049f, -1.5f}, {3.75f, 0.049f, 1.5f}, 40, false},
      {MeshKind::street_lamp, {-0.15f, 0, -0.2f}, {1.6f, 6.0f, 0.2f}, 120, true},
      {MeshKind::bus_shelter, {-0.9f, 0, -2.1f}, {0.9f, 3.05f, 2.64f}, 500, true},
      {MeshKind::road_sign, {-0.45f, 0, -0.04f}, {0.45f, 2.68f, 0.06f}, 60, false},
      {MeshKind::asphalt, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(mesh_kind_name(c.kind));
    const MeshData m = make_mesh(c.kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    EXPECT_EQ(wrongly_wound(m), 0);
    EXPECT_LE(m.vertices.size(), c.max_vertices);
    const testing::MeshBounds b = bounds(m);
    EXPECT_NEAR(b.lo.x, c.lo.x, 0.05f);
    EXPECT_NEAR(b.lo.y, c.lo.y, 0.05f);
    EXPECT_NEAR(b.lo.z, c.lo.z, 0.05f);
    EXPECT_NEAR(b.hi.x, c.hi.x, 0.05f);
    EXPECT_NEAR(b.hi.y, c.hi.y, 0.05f);
    EXPECT_NEAR(b.hi.z, c.hi.z, 0.05f);
    int glowing = 0;
    for (const MeshVertex& v : m.vertices) glowing += night_lit(v);
    EXPECT_EQ(glowing > 0, c.lamp);
  }
}

TEST(StreetModels, MarkingsLieOnTheAsphaltAndTheKerbStandsAtItsEdge) {
  const MeshData dashed = make_mesh(MeshKind::street), plain = make_mesh(MeshKind::street_plain);
  int centre = 0, kerb_top = 0, on_road = 0;
  for (const MeshVertex& v : dashed.vertices) {
    const float x = std::fabs(v.position[0]), y = v.position[1];
    if (x < 0.1f) ++centre;
    if (x < 4.5f - 1e-4f) {
      ++on_road;
      // Paint sits just over the asphalt (0.04 m): visible, and no step for the wheels.
      EXPECT_GT(y, 0.04f);
      EXPECT_LT(y, 0.06f);
    }
    if (x >= 4.5f && x <= 4.75f && y > 0.13f) ++kerb_top;
  }
  EXPECT_GE(centre, 8 * 4) << "about eight 3 m dashes in 50 m";
  EXPECT_GE(kerb_top, 8) << "a kerb each side";
  for (const MeshVertex& v : plain.vertices) EXPECT_GE(std::fabs(v.position[0]), 4.0f) << "no centre line";
  EXPECT_GT(on_road, 0);
}

/// The union of an object's solid colliders in its own unscaled frame, as the scene file gives them.
bool collider_bounds(const nlohmann::json& o, MeshBounds& out) {
  bool any = false;
  for (const auto& c : o.value("components", nlohmann::json::array())) {
    const std::string type = c.value("type", "");
    if (type.find("Collider") == std::string::npos || c.value("isTrigger", false)) continue;
    const auto v3 = [&](const char* key, Vec3 d) {
      if (!c.contains(key)) return d;
      return Vec3{c[key][0].get<float>(), c[key][1].get<float>(), c[key][2].get<float>()};
    };
    const Vec3 mid = v3("center", {0, 0, 0});
    Vec3 half = v3("size", {1, 1, 1}) * 0.5f;
    if (type == "CapsuleCollider") {
      const float r = c.value("radius", 0.5f), h = c.value("height", 2.0f);
      half = {r, h / 2, r};
    } else if (type == "SphereCollider") {
      const float r = c.value("radius", 0.5f);
      half = {r, r, r};
    }
    out.lo = {std::fmin(out.lo.x, mid.x - half.x), std::fmin(out.lo.y, mid.y - half.y), std::fmin(out.lo.z, mid.z - half.z)};
    out.hi = {std::fmax(out.hi.x, mid.x + half.x), std::fmax(out.hi.y, mid.y + half.y), std::fmax(out.hi.z, mid.z + half.z)};
    any = true;
  }
  return any;
}

// What the scene draws standing on the ground is solid, and its colliders fill the mesh's own
// extent (the generator builds them from the same numbers); what lies flat on the road is not.
TEST(StreetModels, TheDrivingSceneMakesWhatStandsSolidAsDrawnAndDrawsLampLightOnlyByNight) {
  std::ifstream in(std::string(BUSLINE_ASSET_DIR) + "/scenes/gameplay.json");
  ASSERT_TRUE(in);
  const nlohmann::json scene = nlohmann::json::parse(in);
  int tiles = 0, lamps = 0, shelters = 0, zebras = 0, signs = 0, buildings = 0, solid_boxes = 0, furniture = 0;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
    bool flat = false, must_be_solid = false, pool = o.value("name", "") == "Pool" || o.value("name", "") == "Core";
    std::string drawn;
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      if (c.value("type", "") != "MeshRenderer") continue;
      drawn = c.value("mesh", "box");
      if (drawn.rfind("street", 0) == 0 && drawn != "street_lamp") ++tiles, flat = true;
      if (drawn == "zebra") ++zebras, flat = true;
      if (drawn == "street_lamp") ++lamps, must_be_solid = true;
      if (drawn == "bus_shelter") ++shelters, must_be_solid = true;
      if (drawn == "road_sign" || drawn.rfind("sign_bend_", 0) == 0) ++signs, must_be_solid = true;
      static const char* const kBuildings[] = {"building",  "building_low", "block_shops", "block_flats", "block_offices",
                                               "warehouse", "factory",      "shop_low",    "house",       "barn"};
      for (const char* b : kBuildings)
        if (drawn == b) ++buildings, must_be_solid = true;
      // Signs, trees and street furniture stand in the bus's way like the rest.
      static const char* const kFurniture[] = {"speed_sign", "sign_bend_left", "sign_bend_right", "board_good_luck",
                                               "board_park_1", "board_park_2", "board_park_3", "board_turn_left",
                                               "finish_gantry", "pump_island", "bench", "litter_bin", "bollard",
                                               "tree_broad", "tree_conifer", "tree_birch", "name_plate_0",
                                               "name_plate_1", "name_plate_2", "name_plate_3"};
      for (const char* f : kFurniture)
        if (drawn == f) ++furniture, must_be_solid = true;
    }
    MeshBounds solid;
    const bool is_solid = collider_bounds(o, solid);
    if (flat) {
      EXPECT_FALSE(is_solid) << o["name"] << ": the road's surface and kerbs block nothing";
    }
    if (must_be_solid) {
      EXPECT_TRUE(is_solid) << o["name"] << ": a " << drawn << " the bus would pass through";
    }
    if (is_solid && !drawn.empty()) {
      int kind = 0;
      while (kind < kMeshKindCount && drawn != kMeshNames[kind]) ++kind;
      ASSERT_LT(kind, kMeshKindCount) << drawn;
      const MeshBounds mesh = bounds(make_mesh(static_cast<MeshKind>(kind)));
      solid_boxes += drawn == "box";
      for (int a = 0; a < 3; ++a) {
        const float lo[3] = {solid.lo.x, solid.lo.y, solid.lo.z}, hi[3] = {solid.hi.x, solid.hi.y, solid.hi.z};
        const float mlo[3] = {mesh.lo.x, mesh.lo.y, mesh.lo.z}, mhi[3] = {mesh.hi.x, mesh.hi.y, mesh.hi.z};
        EXPECT_NEAR(lo[a], mlo[a], 0.03f) << o["name"] << " (" << drawn << "), axis " << a;
        EXPECT_NEAR(hi[a], mhi[a], 0.03f) << o["name"] << " (" << drawn << "), axis " << a;
      }
    }
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      if (pool && c.value("type", "") == "MeshRenderer") {
        EXPECT_TRUE(c.value("emissive", false)) << o["name"];
      }
    }
    if (pool) {
      bool night_only = false;
      for (const auto& c : o["components"]) night_only |= c.value("type", "") == "NightOnly";
      EXPECT_TRUE(night_only) << "a lamp's pool of light shows by night only";
      EXPECT_FALSE(is_solid) << "light stops nothing";
    }
    for (const auto& k : o.value("children", nlohmann::json::array())) walk(k);
  };
  for (const auto& o : scene["objects"]) walk(o);
  EXPECT_GT(tiles, 200);
  EXPECT_GT(lamps, 40);
  EXPECT_GT(shelters, 10);
  EXPECT_GT(zebras, 10);
  EXPECT_GT(signs, 20);
  EXPECT_GT(buildings, 300);
  EXPECT_GT(solid_boxes, 300) << "fences, parked cars, containers, kiosks and signs";
  EXPECT_GT(furniture, 500) << "trees, benches, bins, bollards, signs and gantries";
}

}  // namespace
}  // namespace busline
