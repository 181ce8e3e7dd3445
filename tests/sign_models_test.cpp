// Signs and street furniture: each model is sound, as big as its colliders say and cheap; digits
// and words read the right way round on every face they are drawn on; and the driving scene shows
// the numbers the game uses (each speed-limit disc the limit the score holds its level to, each
// stop sign its level's line), a gantry over every finish line, and no trigger drawn as a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mesh_checks.h"
#include "platform/meshes.h"
#include "platform/models/models.h"

namespace busline {
namespace {

using testing::bounds;

MeshKind kind_named(const std::string& name) {
  for (int k = 0; k < kMeshKindCount; ++k)
    if (name == kMeshNames[k]) return static_cast<MeshKind>(k);
  ADD_FAILURE() << "no mesh " << name;
  return MeshKind::box;
}

TEST(SignModels, EachIsSoundSizedAndCheap) {
  struct Case {
    const char* mesh;
    Vec3 lo, hi;          // expected bounds, ±0.05 m
    size_t max_vertices;
    bool glows;           // has a part lit at night
  };
  const Case cases[] = {
      {"speed_sign", {-0.4f, 0, -0.035f}, {0.4f, 2.65f, 0.072f}, 200, false},
      {"sign_bend_left", {-0.45f, 0, -0.04f}, {0.45f, 2.68f, 0.062f}, 80, false},
      {"sign_bend_right", {-0.45f, 0, -0.04f}, {0.45f, 2.68f, 0.062f}, 80, false},
      {"board_good_luck", {-2, -1, -0.102f}, {2, 1, 0.102f}, 1200, false},
      {"board_park_1", {-0.5f, -0.5f, -0.102f}, {0.5f, 0.5f, 0.102f}, 400, false},
      {"board_turn_left", {-1, -1, -0.102f}, {1, 1, 0.102f}, 300, false},
      {"arrow_marker", {-0.12f, -0.8f, -0.8f}, {0.12f, 0.8f, 0.8f}, 120, false},
      {"finish_gantry", {-7.5f, 0, -0.3f}, {7.5f, 5.6f, 0.3f}, 1200, false},
      {"pump_island", {-0.62f, 0, -2.62f}, {0.62f, 1.95f, 2.62f}, 800, true},
      {"bench", {-0.9f, 0, -0.25f}, {0.9f, 0.9f, 0.2f}, 300, false},
      {"litter_bin", {-0.24f, 0, -0.24f}, {0.24f, 0.95f, 0.24f}, 250, false},
      {"bollard", {-0.11f, 0, -0.11f}, {0.11f, 1, 0.11f}, 250, false},
      {"tree_broad", {-1.225f, 0, -1.225f}, {1.225f, 4.7f, 1.225f}, 300, false},
      {"tree_conifer", {-1.5f, 0, -1.5f}, {1.5f, 7.5f, 1.5f}, 300, false},
      {"tree_birch", {-1.1f, 0, -1.1f}, {1.1f, 6.5f, 1.1f}, 300, false},
      {"name_plate_1", {-0.7f, 0, -0.04f}, {0.7f, 2.6f, 0.04f}, 800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    const MeshData m = make_mesh(kind_named(c.mesh));
    ASSERT_FALSE(m.indices.empty());
    for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    EXPECT_EQ(testing::wrongly_wound(m), 0);
    EXPECT_LE(m.vertices.size(), c.max_vertices);
    const testing::MeshBounds b = bounds(m);
    const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    const float elo[3] = {c.lo.x, c.lo.y, c.lo.z}, ehi[3] = {c.hi.x, c.hi.y, c.hi.z};
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], elo[a], 0.05f) << "axis " << a;
      EXPECT_NEAR(hi[a], ehi[a], 0.05f) << "axis " << a;
    }
    int glowing = 0;
    for (const MeshVertex& v : m.vertices) glowing += v.color[3] == 128 && v.color[0] == 255;
    EXPECT_EQ(glowing > 0, c.glows);
  }
  // Trees far off are cheaper.
  for (const char* tree : {"tree_broad", "tree_conifer", "tree_birch"})
    EXPECT_LT(make_mesh(kind_named(tree), MeshDetail::low).vertices.size() * 2, make_mesh(kind_named(tree)).vertices.size())
        << tree;
}

/// Columns (across the reader's view, left to right) holding a dot in each row band of a glyph
/// drawn 1 m tall on a face looking +z: the reader's left is +x there.
std::vector<std::string> glyph_rows(const MeshData& m) {
  std::vector<std::string> rows(7, std::string(5, '.'));
  // Sample the dot grid at each cell's middle: a cell is lit when a quad covers it.
  const float dot = 1.0f / 7, half_w = 2.5f * dot;
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 5; ++col) {
      const float x = half_w - (static_cast<float>(col) + 0.5f) * dot;  // reader's column col at world x
      const float y = 0.5f - (static_cast<float>(row) + 0.5f) * dot;
      for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const float* a = m.vertices[m.indices[i]].position;
        const float* b = m.vertices[m.indices[i + 1]].position;
        const float* c = m.vertices[m.indices[i + 2]].position;
        auto side = [&](const float* p, const float* q) { return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = '#';
      }
    }
  return rows;
}

// A digit is the font's glyph as the reader sees it: a "7" has its bar at the top and its stroke
// running down to the reader's left; a "4" its upright on the reader's right. Mirrored, these fail.
TEST(SignModels, DigitsReadTheRightWayRound) {
  const std::map<int, std::vector<std::string>> expected = {
      {7, {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
      {4, {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
      {2, {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
  };
  for (const auto& [digit, rows] : expected) {
    SCOPED_TRACE(digit);
    const MeshData m = make_mesh(static_cast<MeshKind>(static_cast<int>(MeshKind::digit_0) + digit));
    for (const MeshVertex& v : m.vertices) {
      EXPECT_NEAR(v.normal[2], 1.0f, 1e-5f) << "faces +z";
      EXPECT_EQ(v.color[3], 255) << "takes the instance's colour";
    }
    EXPECT_EQ(glyph_rows(m), rows);
  }
}

// Double-faced boards carry their words on both faces, as many bars each way.
TEST(SignModels, BoardsReadFromBothSides) {
  const struct {
    const char* mesh;
    float face;  // m: the faces' distance either side of the middle
  } cases[] = {{"board_good_luck", 0.102f}, {"board_park_2", 0.102f}, {"board_turn_left", 0.102f},
               {"finish_gantry", 0.102f}, {"name_plate_0", 0.032f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    const MeshData m = make_mesh(kind_named(c.mesh));
    int front = 0, back = 0;
    for (const MeshVertex& v : m.vertices) {
      if (v.normal[2] > 0.99f && std::fabs(v.position[2] - c.face) < 0.003f) ++front;
      if (v.normal[2] < -0.99f && std::fabs(v.position[2] + c.face) < 0.003f) ++back;
    }
    EXPECT_GT(front, 12);
    EXPECT_EQ(front, back);
  }
}

nlohmann::json read_json(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  return nlohmann::json::parse(in);
}

const nlohmann::json* child_named(const nlohmann::json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const auto& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

/// The number spelt by an object's digit children on its face looking `facing` (±z), in the
/// order the reader sees them (the reader's right is -x on a +z face).
std::string digits_on(const nlohmann::json& o, int facing) {
  std::vector<std::pair<float, char>> at;
  for (const auto& c : o.value("children", nlohmann::json::array())) {
    const auto& comps = c.value("components", nlohmann::json::array());
    if (comps.empty()) continue;
    const std::string mesh = comps[0].value("mesh", "");
    if (mesh.rfind("digit_", 0) != 0) continue;
    const bool turned = c.contains("rotation") && std::fabs(c["rotation"][1].get<float>()) > 90;
    if ((facing > 0) == turned) continue;
    at.push_back({c["position"][0].get<float>() * static_cast<float>(-facing), mesh.back()});
  }
  std::sort(at.begin(), at.end());
  std::string s;
  for (const auto& [x, ch] : at) s += ch;
  return s;
}

TEST(SignModels, TheDrivingSceneShowsTheNumbersTheGameUses) {
  const nlohmann::json scene = read_json(std::string(BUSLINE_ASSET_DIR) + "/scenes/gameplay.json");
  const nlohmann::json* levels = nullptr;
  for (const auto& o : scene["objects"])
    if (o.value("name", "") == "Levels") levels = &o;
  ASSERT_NE(levels, nullptr);
  int limits = 0, stop_signs = 0, gantries = 0, finishes = 0;
  for (const auto& root : (*levels)["children"]) {
    const int n = std::stoi(root["name"].get<std::string>().substr(6));
    SCOPED_TRACE(n);
    int kmh = 0;
    for (const auto& c : root.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "speed_limit") kmh = c.value("kmh", 0);
    const nlohmann::json* sign = child_named(root, "SpeedLimit");
    EXPECT_EQ(sign != nullptr, kmh > 0) << "a disc where the score holds the bus to a limit";
    if (sign) {
      ++limits;
      EXPECT_EQ(digits_on(*sign, 1), std::to_string(kmh));
    }
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
      const auto& comps = o.value("components", nlohmann::json::array());
      for (const auto& c : comps) {
        if (c.value("mesh", "") == "bus_shelter") {
          ++stop_signs;
          EXPECT_EQ(digits_on(o, 1), std::to_string(n)) << o["name"];
          EXPECT_EQ(digits_on(o, -1), std::to_string(n)) << o["name"];
        }
        if (c.value("mesh", "") == "finish_gantry") ++gantries;
        // What the bus drives through is never drawn as a block of colour.
        if (c.value("isTrigger", false)) {
          for (const auto& d : comps) {
            EXPECT_NE(d.value("type", ""), "MeshRenderer") << o["name"] << " draws its volume";
          }
        }
      }
      if (o.value("tag", "") == "finish") ++finishes;
      for (const auto& k : o.value("children", nlohmann::json::array())) walk(k);
    };
    walk(root);
  }
  EXPECT_EQ(limits, 10);
  EXPECT_GT(stop_signs, 20);
  EXPECT_GE(gantries, finishes) << "a gantry over every finish line";
  EXPECT_GT(finishes, 20);
}

}  // namespace
}  // namespace busline
