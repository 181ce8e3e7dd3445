#pragma once
// What a frame's 3D part draws and in which order, decided without GL: culling to the view (and
// to the fog's end), level of detail by on-screen size, which spot lights are used, which
// instances cast shadows, and the bucketing and sorting of instances into the runs that the GL
// passes draw. Plain code, so it is unit tested without a window.
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

#include "platform/draw_list.h"

namespace busline {

/// Column-major 4×4 matrix.
struct Mat4 {
  std::array<float, 16> m{};
  float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  static Mat4 identity();
  Mat4 operator*(const Mat4& b) const;
};

/// World to GL eye space. The engine's camera looks along +z; GL's eye looks along -z, so the
/// third row is negated. That mirror flips winding: outward-CCW triangles appear clockwise.
Mat4 view_matrix(const DrawCamera& cam);
Mat4 perspective(float fov_y_deg, float aspect, float near_clip, float far_clip);
/// What a mirror's glass shows to `eye` (drawing a target of `aspect`): the view from the glass's
/// middle along the eye's line of sight reflected off the glass, drawn over the glass's bounding
/// box on screen (a little inside it). False when the glass faces away, is out of sight, lies
/// partly behind the eye or covers almost nothing. `corners` are the glass's in the world.
bool mirror_view(const DrawCamera& eye, float aspect, const std::array<Vec3, 4>& corners, Vec3 normal, float fov_deg,
                 MirrorView& out);
/// Flattens geometry onto y = h along the light's travel direction d.
Mat4 planar_shadow(Vec3 d, float h);

struct Plane {
  float a, b, c, d;
};
/// The six clip planes of a view-projection matrix, normalised (inside: dot >= 0).
std::array<Plane, 6> frustum_planes(const Mat4& view_proj);
bool sphere_visible(const std::array<Plane, 6>& planes, Vec3 centre, float radius);

/// Half extents of a mesh about its origin.
struct Extents {
  float x = 0.5f, y = 0.5f, z = 0.5f;
};
Extents measure_extents(const MeshData& mesh);
using MeshExtents = std::array<Extents, kMeshKindCount>;
/// Bounding sphere radius of a mesh under its world matrix.
float bounding_radius(const MeshInstance& mi, const Extents& e);

/// Round shapes (and the modelled round parts) have a cheaper version for far away.
bool has_low_detail(MeshKind k);
/// Below this many pixels of on-screen radius a shape with a low-detail mesh uses it.
float low_detail_pixels(MeshKind k);
/// The detail level of an instance at world position `p` with bounding radius `r`.
MeshDetail choose_detail(const DrawCamera& cam, float pixels_per_unit, MeshKind kind, Vec3 p, float r);

/// One GPU mesh per kind and detail level.
inline constexpr size_t kMeshSlotCount = static_cast<size_t>(kMeshKindCount) * 2;
constexpr size_t slot_of(MeshKind kind, MeshDetail detail) {
  return static_cast<size_t>(kind) * 2 + (detail == MeshDetail::low ? 1 : 0);
}
/// Mesh kinds in the order their runs are drawn: big ground planes last, so the objects standing
/// on them have already claimed their pixels.
/// A new kind must be placed here too (the assertion below says so).
inline constexpr MeshKind kMeshDrawOrder[] = {
    MeshKind::bus_city,  MeshKind::bus_lowfloor, MeshKind::bus_articulated, MeshKind::bus_doubledecker,
    MeshKind::bus_coach, MeshKind::bus_minibus,  MeshKind::bus_school,      MeshKind::bus_door,
    MeshKind::car_hatchback, MeshKind::car_saloon, MeshKind::taxi, MeshKind::police_car, MeshKind::van,
    MeshKind::ambulance, MeshKind::fire_engine,  MeshKind::fuel_tanker,
    MeshKind::torso,     MeshKind::limb,         MeshKind::wheel,           MeshKind::building,
    MeshKind::building_low, MeshKind::block_shops, MeshKind::block_flats, MeshKind::block_offices,
    MeshKind::warehouse, MeshKind::factory, MeshKind::shop_low, MeshKind::house, MeshKind::barn,
    MeshKind::hospital, MeshKind::school, MeshKind::gym, MeshKind::airport_terminal, MeshKind::control_tower,
    MeshKind::airliner, MeshKind::fuel_station, MeshKind::tower_crane, MeshKind::building_site, MeshKind::street_lamp, MeshKind::bus_shelter, MeshKind::road_sign,
    MeshKind::tree_broad, MeshKind::tree_conifer, MeshKind::tree_birch, MeshKind::speed_sign,
    MeshKind::sign_bend_left, MeshKind::sign_bend_right, MeshKind::board_good_luck, MeshKind::board_park_1,
    MeshKind::board_park_2, MeshKind::board_park_3, MeshKind::board_turn_left, MeshKind::arrow_marker,
    MeshKind::finish_gantry, MeshKind::pump_island, MeshKind::bench, MeshKind::litter_bin, MeshKind::bollard,
    MeshKind::name_plate_0, MeshKind::name_plate_1, MeshKind::name_plate_2, MeshKind::name_plate_3,
    MeshKind::digit_0, MeshKind::digit_1, MeshKind::digit_2, MeshKind::digit_3, MeshKind::digit_4,
    MeshKind::digit_5, MeshKind::digit_6, MeshKind::digit_7, MeshKind::digit_8, MeshKind::digit_9,
    // Paint and paving before the road and pavement boxes they lie on, which then fail the depth test there.
    MeshKind::street,    MeshKind::street_plain, MeshKind::street_bend,     MeshKind::zebra, MeshKind::asphalt, MeshKind::box,
    MeshKind::wedge,     MeshKind::cylinder,     MeshKind::capsule,         MeshKind::sphere,
    MeshKind::plane};
/// A kind missing here would never be drawn (its slot reads as a second box): each exactly once.
constexpr bool draws_every_kind_once() {
  for (int k = 0; k < kMeshKindCount; ++k) {
    int seen = 0;
    for (MeshKind d : kMeshDrawOrder) seen += static_cast<int>(d) == k;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(draws_every_kind_once(), "kMeshDrawOrder must list every mesh kind once");

/// A display (sRGB) colour value in linear light, by the shaders' fit of the curve.
float srgb_to_linear(float display);
/// A display colour as linear light, times `intensity`.
Rgba linear_light(Rgba display, float intensity);
/// Share of the sky's ambient light that reaches a face looking straight down (the ground's
/// bounce); sideways faces get the mean of the two.
inline constexpr float kGroundBounce = 0.36f;

/// Spot light packed for the shaders' spot().
struct PackedSpot {
  float pos[4];  ///< xyz, 1 / range²
  float dir[4];  ///< xyz, cos of the outer half-angle
  float col[4];  ///< linear rgb × intensity, 1 / (cos inner − cos outer)
};
PackedSpot pack_spot(const SpotLight& s);
/// Each per-pixel spot light costs roughly a full-screen pass on software GL.
inline constexpr int kMaxPixelSpots = 4;
/// Of the spot lights whose reach touches the view, the first kMaxSpotLights in list order,
/// sorted by how near their reach comes to the camera; indices into `spots`.
void choose_spots(const std::vector<SpotLight>& spots, const std::array<Plane, 6>& view_planes, Vec3 camera,
                  std::vector<size_t>& out);

/// How the 3D scene's edges are smoothed: by a multisampled buffer, by a pass over the finished
/// picture (FXAA), or not at all.
enum class EdgeSmoothing { none, multisample, after_drawing };
/// What a frame asking for `msaa_samples` and `fxaa` gets from a driver offering `driver_max_samples`:
/// multisampling where asked and offered, else the pass where either was asked.
EdgeSmoothing choose_edge_smoothing(int msaa_samples, bool fxaa, int driver_max_samples);

/// True when the frame asks for a sun shadow map (the renderer may still fall back to planar).
bool wants_shadow_map(const FrameDrawList& f);
/// The sun's orthographic view of a square of the ground ahead of the camera, snapped to whole
/// texels of a `map_size` map so the shadows' edges do not crawl as the camera moves.
Mat4 sun_matrix(const FrameDrawList& f, Vec3 forward, int map_size);

/// One mesh instance as the shaders read it.
struct InstanceData {
  float world[16];
  float color[4];
  float emissive;
};
inline constexpr int kInstanceFloats = 21;
static_assert(sizeof(InstanceData) == kInstanceFloats * sizeof(float));
void pack_instance(const MeshInstance& mi, InstanceData& out);

/// `count` instances of mesh `slot`, starting at instance `first` of the plan's instance list.
struct DrawRun {
  size_t slot = 0, first = 0, count = 0;
};

struct MeshPlan {
  float aspect = 1;
  Mat4 proj, view_proj;
  Mat4 planar;              ///< Flattens casters onto the shadow plane.
  bool shadows = false;     ///< Sun shadows this frame (planar or mapped).
  bool mapping = false;     ///< Through the sun's shadow map.
  Mat4 sun_view_proj;       ///< The shadow map's view (mapping only).
  Mat4 sun_lookup;          ///< World to shadow-map texture space, 0..1 (mapping only).
  std::vector<size_t> spots;  ///< Spot lights used, indices into the frame's; nearest reach first.
  std::vector<InstanceData> instances;  ///< Everything below points into this, in this order:
  std::vector<DrawRun> spot_lit;    ///< Opaque, within a spot light's reach (drawn first: they are near).
  std::vector<DrawRun> sunlit;      ///< Opaque, under the shadow map (or all the rest, without one).
  std::vector<DrawRun> beyond_map;  ///< Opaque, beyond the shadow map: lit without looking it up.
  std::vector<DrawRun> casters;     ///< Shadow casters by slot: the depth pass, or the flattened copies.
  std::vector<DrawRun> blended;     ///< Translucent, far to near; a run per stretch of one mesh.
  /// Per-pixel spot lights for the spot-lit runs (the rest of `spots` are lit per vertex).
  int pixel_spots() const;
};

/// Plans frames into a MeshPlan, keeping its scratch between frames.
class MeshPlanner {
 public:
  /// `shadow_map_size` is the size of a shadow map the renderer has ready for this frame, 0 when
  /// it has none (then shadows, if asked for, are planar).
  void plan(const FrameDrawList& f, int width, int height, const MeshExtents& extents, int shadow_map_size,
            MeshPlan& out);
  /// The same seen from `cam` instead of the frame's camera (a mirror's view).
  void plan(const FrameDrawList& f, const DrawCamera& cam, int width, int height, const MeshExtents& extents,
            int shadow_map_size, MeshPlan& out);

 private:
  struct Sorted {
    float key;
    const MeshInstance* mi;
  };
  struct Blended {
    float key;
    const MeshInstance* mi;
    size_t slot;
  };
  enum Group : size_t { kUnderMap, kSpotLit, kBeyondMap, kGroupCount };
  std::array<std::vector<Sorted>, kMeshSlotCount * kGroupCount> by_slot_;
  std::array<std::vector<const MeshInstance*>, kMeshSlotCount> casters_;
  std::vector<Blended> blended_;
};

}  // namespace busline
