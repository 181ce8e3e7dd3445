/*
 * Turns a mesh kind into vertices and 16-bit triangle indices, computed on the CPU. The simple
 * solids go through Builder, which stores vertices with their normals and settles each triangle's
 * winding from those normals, while the modelled kinds are handed on to the model functions.
 * make_mesh is the entry and picks the builder and the fineness. share_equal_vertices is a
 * separate step over a finished mesh, which renumbers its indices after folding exact copies.
 */
#include "platform/meshes.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/models/models.h"

namespace busline {
namespace {

constexpr float kPi = 3.14159265358979f;
// Low counts on purpose: software GL pays per triangle, and these shapes are small on screen.
struct Division {
  // Fewer than three would enclose no volume.
  int segments;  // around the axis
  // Must be even so that a ring falls exactly on the equator, where make_round splits the sphere:
  // with 8, ring 4 lies at 180 * 4 / 8 = 90 degrees. With 5, both halves would end at ring 2, at
  // 72 degrees, and a capsule would be cut above its widest part.
  int stacks;    // pole to pole, even
};
constexpr Division kFull{12, 8};
// A low sphere comes to 36 triangles against 168 at full division, and a low cylinder to 24
// against 48.
constexpr Division kLow{6, 4};

struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross3(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot3(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit(V3 a) {
  float l = std::sqrt(dot3(a, a));
  // A zero vector comes back unchanged, which avoids dividing by zero.
  return l > 0 ? a * (1.0f / l) : a;
}

// Collects one mesh. Vertices come first, since triangle() reads their positions and normals back
// through the indices that vertex() returned. Faces that meet at a hard edge need vertices of
// their own there, because a vertex holds just one normal.
class Builder {
 public:
  // Normalises n, so callers may pass a direction of any length but zero. The colour is left at
  // the struct's default, opaque white. Indices are 16 bits wide, so one mesh can address at most
  // 65536 vertices.
  uint16_t vertex(V3 p, V3 n) {
    n = unit(n);
    mesh_.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
    return static_cast<uint16_t>(mesh_.vertices.size() - 1);
  }
  // Orders the triangle so its winding agrees with its vertices' normals; saves hand-checking
  // every strip's direction and keeps back-face culling right.
  void triangle(uint16_t a, uint16_t b, uint16_t c) {
    V3 pa = pos(a), pb = pos(b), pc = pos(c);
    V3 face = cross3(pb - pa, pc - pa);
    // The sum stands in for the mean normal, as only its sign against the face matters. On a
    // smooth strip the three normals differ, but together they still point outward.
    V3 n = nrm(a) + nrm(b) + nrm(c);
    // The squared cross product is four times the squared area, so this drops triangles under
    // about 5e-7 in area. Their vertices stay in the mesh, unused by this triangle.
    if (dot3(face, face) < 1e-12f) return;  // degenerate (sphere poles)
    // Exchanging two corners reverses the winding without moving the triangle.
    if (dot3(face, n) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // u and v are whole edge vectors, not half extents: a centre of x * 0.5 with u = y and v = z
  // gives corners at y and z of plus or minus 0.5. n should be perpendicular to both, and it alone
  // decides which side is the front, so the order of u and v does not matter.
  void quad(V3 centre, V3 u, V3 v, V3 n) {
    uint16_t i0 = vertex(centre - u * 0.5f - v * 0.5f, n);
    uint16_t i1 = vertex(centre + u * 0.5f - v * 0.5f, n);
    uint16_t i2 = vertex(centre + u * 0.5f + v * 0.5f, n);
    uint16_t i3 = vertex(centre - u * 0.5f + v * 0.5f, n);
    triangle(i0, i1, i2);
    triangle(i0, i2, i3);
  }
  // Call this last: it moves the mesh out, so indices handed out before no longer refer to
  // anything in the builder.
  MeshData take() { return std::move(mesh_); }

 private:
  V3 pos(uint16_t i) const {
    const float* p = mesh_.vertices[i].position;
    return {p[0], p[1], p[2]};
  }
  V3 nrm(uint16_t i) const {
    const float* p = mesh_.vertices[i].normal;
    return {p[0], p[1], p[2]};
  }
  MeshData mesh_;
};

MeshData make_box() {
  Builder b;
  const V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  b.quad(x * 0.5f, y, z, x);
  b.quad(x * -0.5f, y, z, x * -1);
  b.quad(y * 0.5f, z, x, y);
  b.quad(y * -0.5f, z, x, y * -1);
  b.quad(z * 0.5f, x, y, z);
  b.quad(z * -0.5f, x, y, z * -1);
  return b.take();
}

// Radius 0.5 and height 1 about the y axis. The side and the caps use separate vertices along the
// rim, since one needs radial normals and the other vertical ones. With 12 segments that makes 48
// side vertices and 13 for each cap, 74 in all.
MeshData make_cylinder(Division div) {
  Builder b;
  const int n = div.segments;
  // Side: a smooth-shaded strip; the seam vertex is repeated so each column has its own pair.
  for (int i = 0; i < n; ++i) {
    float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
    V3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    uint16_t b0 = b.vertex(n0 * 0.5f + V3{0, -0.5f, 0}, n0);
    uint16_t t0 = b.vertex(n0 * 0.5f + V3{0, 0.5f, 0}, n0);
    uint16_t b1 = b.vertex(n1 * 0.5f + V3{0, -0.5f, 0}, n1);
    uint16_t t1 = b.vertex(n1 * 0.5f + V3{0, 0.5f, 0}, n1);
    b.triangle(b0, t0, b1);
    b.triangle(b1, t0, t1);
  }
  // Flat caps.
  for (float side : {-1.0f, 1.0f}) {
    V3 normal{0, side, 0};
    uint16_t centre = b.vertex({0, 0.5f * side, 0}, normal);
    uint16_t first = 0, prev = 0;
    for (int i = 0; i <= n; ++i) {
      float a = 2 * kPi * (i % n) / n;
      // The last step reuses the first rim vertex, so the fan closes exactly instead of relying on
      // sine and cosine of a full turn to match those of zero.
      uint16_t cur = i == n ? first : b.vertex({0.5f * std::cos(a), 0.5f * side, 0.5f * std::sin(a)}, normal);
      if (i == 0) first = cur;
      else b.triangle(centre, prev, cur);
      prev = cur;
    }
  }
  return b.take();
}

// A ramp filling half the unit cube: it rises from y = -0.5 at z = -0.5 to y = 0.5 at z = 0.5.
MeshData make_wedge() {
  Builder b;
  const V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  b.quad(y * -0.5f, z, x, y * -1);  // bottom
  b.quad(z * 0.5f, x, y, z);        // back wall
  // Slope from the front bottom edge up to the back top edge.
  V3 slope_n = unit({0, 1, -1});
  // The second edge runs one unit up and one back, so the slope is the square root of 2 long and
  // reaches both edges exactly. It is perpendicular to slope_n, as quad() needs.
  b.quad({0, 0, 0}, x, V3{0, 1, 1}, slope_n);
  for (float side : {-0.5f, 0.5f}) {
    // side is a half, so doubling it gives a unit normal pointing left or right.
    V3 normal = x * (side * 2);
    uint16_t i0 = b.vertex({side, -0.5f, -0.5f}, normal);
    uint16_t i1 = b.vertex({side, -0.5f, 0.5f}, normal);
    uint16_t i2 = b.vertex({side, 0.5f, 0.5f}, normal);
    b.triangle(i0, i1, i2);
  }
  return b.take();
}

// One unit square at y = 0, facing up only: back-face culling hides it from below.
MeshData make_plane() {
  Builder b;
  b.quad({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  return b.take();
}

// A sphere of radius 0.5 split at the equator and pulled apart by 2 × half_height; 0 gives a sphere.
MeshData make_round(float half_height, Division div) {
  Builder b;
  const int slices = div.segments;
  const int stacks = div.stacks;
  const int half = stacks / 2;
  struct Ring {
    float phi;      // polar angle from +y
    float y_shift;  // hemisphere offset
  };
  std::vector<Ring> rings;
  for (int i = 0; i <= half; ++i) rings.push_back({kPi * i / stacks, half_height});
  // The equator ring is entered twice, once for each half. In a capsule the band between the two
  // copies is the straight wall. In a sphere they coincide, and triangle() drops that band as
  // degenerate. With 8 stacks there are 10 rings.
  for (int i = half; i <= stacks; ++i) rings.push_back({kPi * i / stacks, -half_height});
  std::vector<std::vector<uint16_t>> ids(rings.size());
  for (size_t r = 0; r < rings.size(); ++r) {
    // Each ring holds slices + 1 vertices, the last at the place of the first, so the loop below
    // can use s + 1 without wrapping.
    for (int s = 0; s <= slices; ++s) {
      float theta = 2 * kPi * s / slices;
      float sp = std::sin(rings[r].phi);
      V3 n{sp * std::cos(theta), std::cos(rings[r].phi), sp * std::sin(theta)};
      ids[r].push_back(b.vertex(n * 0.5f + V3{0, rings[r].y_shift, 0}, n));
    }
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int s = 0; s < slices; ++s) {
      b.triangle(ids[r][s], ids[r + 1][s], ids[r][s + 1]);
      b.triangle(ids[r][s + 1], ids[r + 1][s], ids[r + 1][s + 1]);
    }
  }
  return b.take();
}

}  // namespace

// detail sets the division of the cylinder, capsule and sphere here, and is passed on to those
// model functions that take it; the other kinds come out the same at either level.
MeshData make_mesh(MeshKind kind, MeshDetail detail) {
  const Division div = detail == MeshDetail::low ? kLow : kFull;
  switch (kind) {
    case MeshKind::box: return make_box();
    case MeshKind::cylinder: return make_cylinder(div);
    case MeshKind::wedge: return make_wedge();
    case MeshKind::plane: return make_plane();
    // Radius 0.5 with each half shifted by 0.5, so the capsule reaches from y = -1 to 1, twice the
    // height of the other simple solids.
    case MeshKind::capsule: return make_round(0.5f, div);
    case MeshKind::sphere: return make_round(0.0f, div);
    case MeshKind::bus_city:
    case MeshKind::bus_lowfloor:
    case MeshKind::bus_articulated:
    case MeshKind::bus_doubledecker:
    case MeshKind::bus_coach:
    case MeshKind::bus_minibus:
    case MeshKind::bus_school:
      // Runs of related kinds are turned into an offset from the first of the run, which itself
      // gives 0. The kinds of a run must therefore stay consecutive in MeshKind and in the order
      // the model function expects; inserting or moving one shifts those after it.
      return model::make_bus(static_cast<int>(kind) - static_cast<int>(MeshKind::bus_city));
    case MeshKind::wheel: return model::make_wheel(detail);
    case MeshKind::bus_door: return model::make_bus_door();
    case MeshKind::torso: return model::make_torso(detail);
    case MeshKind::limb: return model::make_limb(detail);
    case MeshKind::building: return model::make_building(5, 6, detail);
    case MeshKind::building_low: return model::make_building(3, 2, detail);
    case MeshKind::street: return model::make_street(50, true);
    case MeshKind::street_plain: return model::make_street(50, false);
    case MeshKind::street_bend: return model::make_street(10, false, false);
    case MeshKind::zebra: return model::make_zebra();
    case MeshKind::street_lamp: return model::make_street_lamp();
    case MeshKind::bus_shelter: return model::make_bus_shelter();
    case MeshKind::road_sign: return model::make_road_sign();
    case MeshKind::asphalt: return model::make_asphalt();
    case MeshKind::car_hatchback:
    case MeshKind::car_saloon:
    case MeshKind::taxi:
    case MeshKind::police_car:
    case MeshKind::van:
    case MeshKind::ambulance:
    case MeshKind::fire_engine:
    case MeshKind::fuel_tanker:
      return model::make_vehicle(
          static_cast<model::Vehicle>(static_cast<int>(kind) - static_cast<int>(MeshKind::car_hatchback)), detail);
    case MeshKind::digit_0:
    case MeshKind::digit_1:
    case MeshKind::digit_2:
    case MeshKind::digit_3:
    case MeshKind::digit_4:
    case MeshKind::digit_5:
    case MeshKind::digit_6:
    case MeshKind::digit_7:
    case MeshKind::digit_8:
    case MeshKind::digit_9:
      return model::make_digit(static_cast<int>(kind) - static_cast<int>(MeshKind::digit_0));
    case MeshKind::speed_sign: return model::make_speed_sign();
    case MeshKind::sign_bend_left: return model::make_bend_sign(true);
    case MeshKind::sign_bend_right: return model::make_bend_sign(false);
    case MeshKind::board_good_luck: return model::make_board(model::Board::good_luck);
    case MeshKind::board_park_1: return model::make_board(model::Board::park_1);
    case MeshKind::board_park_2: return model::make_board(model::Board::park_2);
    case MeshKind::board_park_3: return model::make_board(model::Board::park_3);
    case MeshKind::board_turn_left: return model::make_board(model::Board::turn_left);
    case MeshKind::arrow_marker: return model::make_arrow_marker();
    case MeshKind::finish_gantry: return model::make_finish_gantry();
    case MeshKind::pump_island: return model::make_pump_island();
    case MeshKind::bench: return model::make_bench();
    case MeshKind::litter_bin: return model::make_litter_bin();
    case MeshKind::bollard: return model::make_bollard();
    case MeshKind::tree_broad: return model::make_tree(model::TreeKind::broad, detail);
    case MeshKind::tree_conifer: return model::make_tree(model::TreeKind::conifer, detail);
    case MeshKind::tree_birch: return model::make_tree(model::TreeKind::birch, detail);
    case MeshKind::name_plate_0:
    case MeshKind::name_plate_1:
    case MeshKind::name_plate_2:
    case MeshKind::name_plate_3:
      return model::make_name_plate(static_cast<int>(kind) - static_cast<int>(MeshKind::name_plate_0));
    case MeshKind::block_shops:
    case MeshKind::block_flats:
    case MeshKind::block_offices:
    case MeshKind::warehouse:
    case MeshKind::factory:
    case MeshKind::shop_low:
    case MeshKind::house:
    case MeshKind::barn:
      return model::make_building_kind(
          static_cast<model::BuildingKind>(static_cast<int>(kind) - static_cast<int>(MeshKind::block_shops)), detail);
    case MeshKind::hospital:
    case MeshKind::school:
    case MeshKind::gym:
    case MeshKind::airport_terminal:
    case MeshKind::control_tower:
    case MeshKind::airliner:
    case MeshKind::fuel_station:
    case MeshKind::tower_crane:
    case MeshKind::building_site:
      return model::make_sight(static_cast<model::Sight>(static_cast<int>(kind) - static_cast<int>(MeshKind::hospital)),
                               detail);
  }
  // Reached by a value that matches no case, so such a kind is drawn as a unit box. With no
  // default label, compilers can warn about an enumerator left out of the switch.
  return make_box();
}

// The range check keeps a bad value, such as one cast from an int, from reading outside
// kMeshNames.
const char* mesh_kind_name(MeshKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < kMeshKindCount ? kMeshNames[k] : "?";
}

// Renumbers vertices by first use. For indices 0 1 2, 3 2 4 where vertex 3 copies vertex 1, the
// result is 0 1 2, 1 2 3 with four vertices kept. Each index must lie within mesh.vertices, and an
// empty mesh comes back empty.
MeshData share_equal_vertices(MeshData mesh) {
  // Keyed by the vertex's bytes: only exact copies fold, so the picture stays the same.
  struct Key {
    unsigned char bytes[sizeof(MeshVertex)];
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different and are
    // not folded.
    bool operator==(const Key& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      size_t h = 1469598103934665603ull;
      for (unsigned char b : k.bytes) h = (h ^ b) * 1099511628211ull;
      return h;
    }
  };
  // Six floats and four colour bytes make 28. Padding would hold unspecified bytes, and equal
  // vertices could then fail to match.
  static_assert(sizeof(MeshVertex) == 28, "no padding in a vertex's bytes");
  std::unordered_map<Key, uint16_t, Hash> first_of;
  std::vector<MeshVertex> kept;
  // Walked in the triangles' order, so a vertex no triangle uses (a dropped sliver's) goes too.
  constexpr int kNotSeen = -1;
  // Old index to new one, so a vertex is hashed once however many triangles use it. It holds int
  // because -1 must stay distinct from all 16-bit indices.
  std::vector<int> renamed(mesh.vertices.size(), kNotSeen);
  for (uint16_t& index : mesh.indices) {
    if (renamed[index] == kNotSeen) {
      Key k;
      std::memcpy(k.bytes, &mesh.vertices[index], sizeof k.bytes);
      // The size before the push is the place the vertex will take in kept. For a repeat the map
      // keeps its earlier entry, and it->second is the first copy's number.
      auto [it, fresh] = first_of.try_emplace(k, static_cast<uint16_t>(kept.size()));
      if (fresh) kept.push_back(mesh.vertices[index]);
      renamed[index] = it->second;
    }
    index = static_cast<uint16_t>(renamed[index]);
  }
  // Replaced only after the loop, which still reads the old vertices by their old indices.
  mesh.vertices = std::move(kept);
  return mesh;
}

}  // namespace busline
