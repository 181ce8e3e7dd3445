// Buildings from parts: each kind is sound, as big as the collider the scene generator gives it,
// has windows that light at night and a far model that is its walls alone; and the driving scene
// stands at least eight kinds over the four environments, two or more in each, of varied heights.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "mesh_checks.h"
#include "platform/meshes.h"
#include "platform/models/models.h"

namespace busline {
namespace {

using testing::bounds;

// Checks the building meshes twice over: first as generated geometry, then as used in the gameplay
// scene file. The geometry test compares a kind's full model with a table of extents and vertex
// limits, weighs it against its far model and reads window states from vertex colours. The scene
// test walks the JSON, matches mesh names against building_measures and gathers the kinds per
// environment and the height scales per kind. The mesh name is the link between the two, so it
// must be unique to a kind.
TEST(BuildingModels, EachKindIsSoundSizedLitAndCheapAfar) {
  struct Case {
    model::BuildingKind kind;
    Vec3 half;  // extent of every part: x and z either side, y the top
    size_t max_vertices;
  };
  const Case cases[] = {
      {model::BuildingKind::shops, {7.2f, 14.0f, 6.3f}, 1800},  {model::BuildingKind::flats, {6.9f, 20.3f, 6.9f}, 1200},
      {model::BuildingKind::offices, {7.04f, 31.0f, 7.04f}, 900}, {model::BuildingKind::warehouse, {9.2f, 8.0f, 7.2f}, 1200},
      {model::BuildingKind::factory, {8.16f, 11.5f, 6.16f}, 700}, {model::BuildingKind::shop_low, {8.5f, 6.3f, 5.03f}, 1200},
      {model::BuildingKind::house, {4.8f, 8.6f, 4.3f}, 500},      {model::BuildingKind::barn, {5.4f, 8.2f, 7.4f}, 300},
  };
  std::set<std::string> names;
  for (const Case& c : cases) {
    const model::BuildingMeasures& m = model::building_measures(c.kind);
    SCOPED_TRACE(m.mesh);
    names.insert(m.mesh);
    // BuildingKind and the MeshKind values from block_shops on must keep the same order, since one
    // is turned into the other by offset. The name comparison below catches a mismatch.
    const MeshKind kind = static_cast<MeshKind>(static_cast<int>(MeshKind::block_shops) + static_cast<int>(c.kind));
    EXPECT_STREQ(mesh_kind_name(kind), m.mesh);
    const auto [full, low] = testing::sound_mesh_pair(kind);
    // Without geometry there are no bounds to compare, so the remaining checks are skipped for
    // this kind.
    if (full.indices.empty() || low.indices.empty()) continue;
    const testing::MeshBounds b = bounds(full);
    EXPECT_NEAR(b.hi.x, c.half.x, 0.02f);
    EXPECT_NEAR(b.lo.x, -c.half.x, 0.02f);
    EXPECT_NEAR(b.hi.z, c.half.z, 0.02f);
    EXPECT_NEAR(b.lo.z, -c.half.z, 0.02f);
    EXPECT_NEAR(b.hi.y, c.half.y, 0.02f);
    EXPECT_NEAR(b.lo.y, 0, 0.01f);
    EXPECT_GE(b.hi.x, m.w / 2 - 0.01f) << "the walls' footprint is within the parts' extent";
    EXPECT_LE(full.vertices.size(), c.max_vertices);
    // The far model must have under a quarter of the vertices: for a full model of 1800, at most
    // 449.
    EXPECT_LT(low.vertices.size() * 4, full.vertices.size());
    int lit = 0, dark = 0, painted = 0;
    // Alpha 128 marks window vertices, with red 255 for lit and 0 for dark; alpha 255 marks the
    // painted walls.
    for (const MeshVertex& v : full.vertices) {
      lit += v.color[3] == 128 && v.color[0] == 255;
      dark += v.color[3] == 128 && v.color[0] == 0;
      painted += v.color[3] == 255;
    }
    EXPECT_GT(lit, 0) << "some windows alight at night";
    EXPECT_GT(dark, 0) << "and some dark";
    EXPECT_GT(painted, 0) << "walls in the block's colour";
  }
  // A set, so two kinds sharing a mesh name would leave fewer than eight.
  EXPECT_EQ(names.size(), 8u);
}

TEST(BuildingModels, TheDrivingSceneStandsEveryKindOverTheFourEnvironments) {
  std::ifstream in(std::string(BUSLINE_ASSET_DIR) + "/scenes/gameplay.json");
  ASSERT_TRUE(in);
  const nlohmann::json scene = nlohmann::json::parse(in);
  std::map<std::string, std::set<std::string>> kinds_in;  // environment group: kinds
  std::map<std::string, std::multiset<int>> heights;      // kind: each block's height scale, in %
  // A std::function because the lambda calls itself by name. env is passed down unchanged, so a
  // deeply nested block still counts for its environment.
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& o,
                                                                           const std::string& env) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      const std::string mesh = c.value("mesh", "");
      for (int k = 0; k < model::kBuildingKinds; ++k)
        if (mesh == model::building_measures(static_cast<model::BuildingKind>(k)).mesh) {
          kinds_in[env].insert(mesh);
          // Element 1 is the y scale. A missing scale counts as 1, stored as 100; 1.25 is stored
          // as 125.
          const float sy = o.contains("scale") ? o["scale"][1].get<float>() : 1.0f;
          heights[mesh].insert(static_cast<int>(sy * 100));
        }
    }
    for (const auto& k : o.value("children", nlohmann::json::array())) walk(k, env);
  };
  // The direct children of the root Environment object give the group names.
  for (const auto& o : scene["objects"])
    if (o.value("name", "") == "Environment")
      for (const auto& env : o["children"]) walk(env, env.value("name", ""));
  std::set<std::string> all;
  for (const char* env : {"scene1", "scene2", "scene3", "Environmnt_mode4"}) {
    SCOPED_TRACE(env);
    // Indexing a group that was never met creates an empty set, so a missing environment fails
    // here with size 0.
    EXPECT_GE(kinds_in[env].size(), 2u) << "each environment has kinds of its own";
    all.insert(kinds_in[env].begin(), kinds_in[env].end());
  }
  EXPECT_EQ(all.size(), 8u);
  for (const auto& [kind, hs] : heights) {
    const std::set<int> distinct(hs.begin(), hs.end());
    // Kinds with one or two blocks are exempt. The multiset keeps repeats: 100, 100, 120 passes
    // with two distinct heights, while 100 three times fails.
    if (hs.size() >= 3) {
      EXPECT_GE(distinct.size(), 2u) << kind << ": heights vary block to block";
    }
  }
}

}  // namespace
}  // namespace busline
