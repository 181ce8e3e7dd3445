// The sights the level texts speak of: each model is sound, cheap far away, fills exactly the
// boxes its colliders are made of, and has the parts that tell it apart from the road (a cross,
// lettering, a canopy, a clock, railings, glass, a lattice); and the driving scene builds every
// sight the level records name from its models, solid with those same boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mesh_checks.h"
#include "platform/meshes.h"
#include "platform/models/models.h"

namespace busline {
namespace {

using testing::bounds;

// Checks the sight models as meshes and as placed in the scene. The first test builds a full and a
// low mesh for each sight in its table, then measures them against sight_measures and a list of
// features: regions that must hold enough vertices of a given ink. The second reads the level
// records and gameplay.json, follows a sight's kind to its object under its level, and compares
// the meshes and colliders found there. Both rest on sight_measures, so changing a box there means
// changing the mesh and the scene's colliders with it.
enum class Ink { any, red, white, blue, yellow, concrete, hoarding, glass, lit_glass, tinted };

// Alpha sorts the surfaces first: 0 for plain paint, 128 for glass, 255 for parts that take their
// colour from the instance; the paints are then told apart by r, g and b. Inks may overlap: lit
// glass also counts as glass, and (20, 60, 180) is both blue, since 180 > 20 + 80, and hoarding.
bool inked(const MeshVertex& v, Ink ink) {
  const int r = v.color[0], g = v.color[1], b = v.color[2], a = v.color[3];
  switch (ink) {
    case Ink::any: return true;
    case Ink::red: return a == 0 && r > 180 && g < 60 && b < 60;
    case Ink::white: return a == 0 && r > 225 && g > 225 && b > 225;
    case Ink::blue: return a == 0 && b > r + 80;
    case Ink::yellow: return a == 0 && r > 200 && g > 150 && b < 60;
    // A mid grey whose channels nearly agree: (150, 148, 140) passes with differences of 2 and 8,
    // while (150, 140, 140) fails because red and green are 10 apart.
    case Ink::concrete: return a == 0 && r > 140 && r < 175 && std::abs(r - g) < 8 && std::abs(g - b) < 12;
    case Ink::hoarding: return a == 0 && b > 160 && r < 60;
    case Ink::glass: return a == 128;
    case Ink::lit_glass: return a == 128 && r == 255;
    case Ink::tinted: return a == 255;
  }
  // Reached only by a value outside the enum, as each enumerator returns from the switch.
  return false;
}

struct Feature {
  const char* what;
  Vec3 lo, hi;  // where its vertices lie, in the model's frame
  Ink ink;
  int at_least;
};

// Counts vertices, not faces, with the bounds inclusive. A large face that crosses the region with
// its corners outside adds nothing, so a feature's region has to take in the corners of the part
// it looks for.
int count_in(const MeshData& m, const Feature& f) {
  int n = 0;
  for (const MeshVertex& v : m.vertices) {
    const float* p = v.position;
    // The whole conjunction is one bool, adding 1 or 0.
    n += p[0] >= f.lo.x && p[0] <= f.hi.x && p[1] >= f.lo.y && p[1] <= f.hi.y && p[2] >= f.lo.z && p[2] <= f.hi.z &&
         inked(v, f.ink);
  }
  return n;
}

TEST(SightModels, EachIsSoundFillsItsBoxesAndShowsWhatTellsItApart) {
  constexpr float B = 99;  // no bound on that side
  struct Case {
    model::Sight sight;
    size_t max_vertices;
    std::vector<Feature> features;
  };
  // Regions are cut to keep neighbouring parts out of each other's counts. The hospital's posts
  // stop at y = 3.39 because its canopy starts at 3.4, and lettering is sought in a slab a few
  // centimetres thick just in front of its wall.
  const Case cases[] = {
      {model::Sight::hospital, 3000,
       {{"red cross on the roof board", {-5.7f, 12.6f, -1.7f}, {-5.3f, 16, 1.7f}, Ink::red, 16},
        {"HOSPITAL over the entrance", {-7.1f, 10.4f, -B}, {-7.0f, 11.8f, B}, Ink::red, 60},
        {"the ambulance bay's canopy", {-10.6f, 3.4f, -4.5f}, {-7.05f, 4.0f, 4.5f}, Ink::any, 24},
        {"its posts", {-10.5f, 0, -B}, {-10.2f, 3.39f, B}, Ink::any, 20},
        {"glass doors", {-7.1f, 0, -3}, {-7.0f, 3.2f, 3}, Ink::glass, 16}}},
      {model::Sight::school, 4000,
       {{"SCHOOL over the door", {-5.1f, 2.9f, -2.5f}, {-5.0f, 3.6f, 2.5f}, Ink::white, 30},
        {"a clock on the turret", {-0.9f, 9.3f, -0.7f}, {-0.8f, 10.7f, 0.7f}, Ink::white, 16},
        {"the yard's railings", {-9.06f, 0, -B}, {-8.94f, 1.4f, B}, Ink::any, 150},
        {"a tiled roof", {-5.3f, 6.35f, -8.3f}, {5.3f, 9.0f, 8.3f}, Ink::any, 8}}},
      {model::Sight::gym, 2000,
       {{"GYM on the sign", {-6.3f, 5.6f, -2.5f}, {-6.25f, 7.0f, 2.5f}, Ink::white, 20},
        {"the glass front", {-6.1f, 0, -8}, {-6.0f, 5.4f, 8}, Ink::glass, 60}}},
      {model::Sight::airport_terminal, 3000,
       {{"the glass front", {-7.1f, 0, -15}, {-7.0f, 8.7f, 15}, Ink::glass, 80},
        {"AIRPORT along the roof's edge", {-10.1f, 9.1f, -B}, {-10.0f, 10.3f, B}, Ink::blue, 40},
        {"the roof's columns", {-9.8f, 0, -B}, {-9.4f, 8.99f, B}, Ink::any, 40}}},
      {model::Sight::control_tower, 800,
       {{"the glazed cab", {-3, 20.4f, -3}, {3, 22.9f, 3}, Ink::lit_glass, 24},
        {"the antenna", {-0.2f, 23.5f, -0.2f}, {0.2f, 27, 0.2f}, Ink::red, 8}}},
      {model::Sight::airliner, 2000,
       {{"the tail fin", {-0.2f, 6, -B}, {0.2f, 10.5f, B}, Ink::tinted, 4},
        {"the wings", {-B, 1.9f, -8}, {-10, 2.4f, 5}, Ink::any, 8},
        {"the engines", {4.2f, 0.5f, 0.5f}, {5.8f, 2.1f, 4.5f}, Ink::any, 40},
        {"cabin windows", {1.5f, 3, -9}, {2, 4, 11}, Ink::glass, 40}}},
      {model::Sight::fuel_station, 3000,
       {{"the canopy's red fascia", {-4.6f, 4.6f, -10.1f}, {9.4f, 5.5f, 2.1f}, Ink::red, 16},
        {"its posts", {-4.45f, 0, -B}, {-3.95f, 4.59f, B}, Ink::any, 32},
        {"prices on the sign", {10, 1.6f, -16.3f}, {12, 4.0f, -15.7f}, Ink::yellow, 40},
        {"the shop's glass", {11.9f, 0, -3}, {12.1f, 3, 7}, Ink::glass, 12}}},
      {model::Sight::tower_crane, 5000,
       {{"the lattice mast", {-0.85f, 1, -0.85f}, {0.85f, 20, 0.85f}, Ink::yellow, 300},
        {"the jib", {-20, 21, -0.7f}, {-10, 22.5f, 0.7f}, Ink::yellow, 100},
        {"the counter-jib's weights", {6.5f, 19.8f, -1}, {9, 21, 1}, Ink::concrete, 24},
        {"the hook", {-12.5f, 14.4f, -0.4f}, {-11.5f, 16, 0.4f}, Ink::red, 24}}},
      {model::Sight::building_site, 5000,
       {{"the hoarding", {-9.1f, 0, -10.1f}, {9.1f, 2.2f, 10.1f}, Ink::hoarding, 100},
        {"its warning", {-9.1f, 1.6f, -B}, {-9.0f, 2.2f, B}, Ink::red, 40},
        {"the frame's columns up to the top floor", {-1, 7, -6}, {8, 10.2f, 6}, Ink::concrete, 80},
        {"the scaffolding", {-2.7f, 0, -6.1f}, {-1.5f, 11, 6.1f}, Ink::any, 300}}},
  };
  // Gathers distinct mesh names, so that the count at the end shows the table covers all the
  // models: a sight left out or listed twice leaves the set too small.
  std::set<std::string> names;
  for (const Case& c : cases) {
    const model::SightMeasures& m = model::sight_measures(c.sight);
    SCOPED_TRACE(m.mesh);
    names.insert(m.mesh);
    // Relies on the sights' mesh kinds standing together from MeshKind::hospital on, in the order
    // of model::Sight. The name comparison that follows catches the two enums drifting apart.
    const MeshKind kind = static_cast<MeshKind>(static_cast<int>(MeshKind::hospital) + static_cast<int>(c.sight));
    EXPECT_STREQ(mesh_kind_name(kind), m.mesh);
    const auto [full, low] = testing::sound_mesh_pair(kind);
    // An empty mesh has no bounds or features to measure; the loop goes on to the next sight.
    if (full.indices.empty() || low.indices.empty()) continue;
    EXPECT_LE(full.vertices.size(), c.max_vertices);
    // Strictly less than half: a full mesh of 3000 vertices allows at most 1499 in the low one.
    EXPECT_LT(low.vertices.size() * 2, full.vertices.size()) << "far away a sight is its masses";
    // What is drawn fills the union of the boxes its colliders are made of, and no more.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    // With no boxes, lo and hi would keep their starting values of ±1e9 and the bounds checks
    // would mean nothing. This and the next check end the whole test on failure, before the box
    // array is read.
    ASSERT_GT(m.boxes, 0);
    ASSERT_LE(m.boxes, model::kMaxSightBoxes);
    for (int i = 0; i < m.boxes; ++i) {
      const model::SightBox& b = m.box[i];
      for (int a = 0; a < 3; ++a) EXPECT_LT(b.lo[a], b.hi[a]) << "box " << i;
      lo = {std::fmin(lo.x, b.lo[0]), std::fmin(lo.y, b.lo[1]), std::fmin(lo.z, b.lo[2])};
      hi = {std::fmax(hi.x, b.hi[0]), std::fmax(hi.y, b.hi[1]), std::fmax(hi.z, b.hi[2])};
      // Every box is something drawn, not air: the mesh reaches into it.
      const Feature inside{"", {b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]}, Ink::any, 1};
      // Four vertices are the corners of one rectangular face.
      EXPECT_GE(count_in(full, inside), 4) << "box " << i << " holds nothing drawn";
    }
    const testing::MeshBounds d = bounds(full);
    EXPECT_NEAR(d.lo.x, lo.x, 0.03f);
    EXPECT_NEAR(d.lo.y, 0.0f, 0.01f) << "stands on the ground";
    EXPECT_NEAR(lo.y, 0.0f, 0.01f);
    EXPECT_NEAR(d.lo.z, lo.z, 0.03f);
    EXPECT_NEAR(d.hi.x, hi.x, 0.03f);
    EXPECT_NEAR(d.hi.y, hi.y, 0.03f);
    EXPECT_NEAR(d.hi.z, hi.z, 0.03f);
    // A missing part does not stop the loop, so one run names all the parts a model lacks.
    for (const Feature& f : c.features) EXPECT_GE(count_in(full, f), f.at_least) << f.what;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(model::kSightModels));
}

// Looks at direct children only and returns the first match, or null when there is none or no
// child list. The pointer leads into `o`, so the parsed document must outlive it.
const nlohmann::json* child_named(const nlohmann::json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const auto& k : o["children"])
    if (k.value("name", "") == name) return &k;
  return nullptr;
}

// An empty result means nothing is drawn, while a renderer that names no mesh counts as "box".
// Only the first MeshRenderer is looked at.
std::string drawn_mesh(const nlohmann::json& o) {
  for (const auto& c : o.value("components", nlohmann::json::array()))
    if (c.value("type", "") == "MeshRenderer") return c.value("mesh", "box");
  return "";
}

// Turns a mesh name back into its index in model::Sight, or -1 for a mesh that is no sight.
int sight_of(const std::string& mesh) {
  for (int k = 0; k < model::kSightModels; ++k)
    if (mesh == model::sight_measures(static_cast<model::Sight>(k)).mesh) return k;
  return -1;
}

TEST(SightModels, TheDrivingSceneBuildsEachSightTheRecordsNameFromItsModels) {
  std::ifstream in(std::string(BUSLINE_ASSET_DIR) + "/scenes/gameplay.json");
  ASSERT_TRUE(in);
  const nlohmann::json scene = nlohmann::json::parse(in);
  const nlohmann::json* levels = nullptr;
  for (const auto& o : scene["objects"])
    if (o.value("name", "") == "Levels") levels = &o;
  ASSERT_NE(levels, nullptr);
  // Each kind of sight: the object the scene builds it as and the models it is drawn with.
  const std::map<std::string, std::pair<std::string, std::set<std::string>>> modelled = {
      {"hospital", {"Hospital", {"hospital"}}},
      {"school", {"School", {"school"}}},
      {"gym", {"Gym", {"gym"}}},
      {"airport", {"Airport", {"airport_terminal", "control_tower", "airliner"}}},
      {"fuel_station", {"FuelStation", {"fuel_station"}}},
      {"crane_site", {"CraneSite", {"building_site", "tower_crane"}}},
  };
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(BUSLINE_ASSET_DIR) + "/levels")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream rf(entry.path());
    const nlohmann::json rec = nlohmann::json::parse(rf);
    for (const auto& s : rec.value("sights", nlohmann::json::array())) {
      const auto it = modelled.find(s.value("kind", ""));
      if (it == modelled.end()) continue;
      SCOPED_TRACE(entry.path().filename().string() + ": " + it->first);
      seen.insert(it->first);
      // The level number comes from the record itself, not from its file name.
      const nlohmann::json* level = child_named(*levels, "Level_" + std::to_string(rec["level"].get<int>()));
      ASSERT_NE(level, nullptr);
      const nlohmann::json* sight = child_named(*level, it->second.first);
      ASSERT_NE(sight, nullptr);
      std::set<std::string> meshes;
      // A std::function, because the lambda has to call itself by name to reach nested children.
      std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        const std::string mesh = drawn_mesh(o);
        if (!mesh.empty()) meshes.insert(mesh);
        for (const auto& k : o.value("children", nlohmann::json::array())) walk(k);
      };
      walk(*sight);
      for (const std::string& want : it->second.second) EXPECT_TRUE(meshes.count(want)) << "drawn by " << want;
      for (const char* stand_in : {"building", "building_low", "cylinder", "wedge"})
        EXPECT_FALSE(meshes.count(stand_in)) << "no " << stand_in << " stands in for it";
      if (it->first != "school") {  // (the school's boxes are its crossing's stripes)
        // This also catches a renderer with no mesh named, which drawn_mesh reports as "box".
        EXPECT_FALSE(meshes.count("box")) << "no box stands in for it";
      }
    }
  }
  // Without this the loop above would pass even if no record named a sight.
  EXPECT_EQ(seen.size(), modelled.size()) << "every kind of modelled sight is in some level";

  // Wherever a sight model is drawn solid, its colliders are its model's boxes, one for one.
  int solid = 0;
  std::function<void(const nlohmann::json&)> check = [&](const nlohmann::json& o) {
    const int s = sight_of(drawn_mesh(o));
    if (s >= 0) {
      const model::SightMeasures& m = model::sight_measures(static_cast<model::Sight>(s));
      std::vector<const nlohmann::json*> boxes;
      // Matches any collider type by substring, so one of another shape is gathered here and then
      // fails the BoxCollider check instead of going unnoticed.
      for (const auto& c : o["components"])
        if (c.value("type", "").find("Collider") != std::string::npos) boxes.push_back(&c);
      // A sight model may be drawn with no colliders at all; the comparison applies once it has
      // one.
      if (!boxes.empty()) {
        ++solid;
        // A failure here leaves only this call: the object's children are skipped, but the walk
        // goes on through the rest of the scene.
        ASSERT_EQ(boxes.size(), static_cast<size_t>(m.boxes)) << o["name"];
        // Pairs colliders with boxes by position, so the scene must list them in the model's
        // order.
        for (int i = 0; i < m.boxes; ++i) {
          const nlohmann::json& c = *boxes[static_cast<size_t>(i)];
          EXPECT_EQ(c.value("type", ""), "BoxCollider");
          for (int a = 0; a < 3; ++a) {
            // The model keeps corners, the scene a size and a centre: a box from -2 to 6 becomes
            // size 8, centre 2.
            const float size = m.box[i].hi[a] - m.box[i].lo[a], mid = (m.box[i].hi[a] + m.box[i].lo[a]) / 2;
            EXPECT_NEAR(c["size"][a].get<float>(), size, 0.002f) << o["name"] << " box " << i;
            EXPECT_NEAR(c["center"][a].get<float>(), mid, 0.002f) << o["name"] << " box " << i;
          }
        }
      }
    }
    for (const auto& k : o.value("children", nlohmann::json::array())) check(k);
  };
  for (const auto& o : scene["objects"]) check(o);
  // Nine is the number of models in the table above: three for the airport, two for the crane site
  // and one for each of the other four.
  EXPECT_GE(solid, 9) << "the six sights' models stand solid in their levels";
}

}  // namespace
}  // namespace busline
