// The renderer's GL-free decisions, without a window: what is culled, which detail level and
// lights are used, which runs the passes draw in which order, which shader variant each pass
// builds, the sky's grid and stars, and how the canvas is batched and its text laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas_plan.h"
#include "platform/mesh_passes.h"
#include "platform/render_plan.h"
#include "platform/sky_geometry.h"
#include "platform/sky_texture.h"
#include "platform/text_atlas.h"

namespace busline {
namespace {

// A 16:9 canvas, passed to the planner by plan_of. The sideways limits in the culling cases depend
// on this aspect, so changing it can move a box across the edge of the view.
constexpr int kW = 1280, kH = 720;

// Fills the whole table with default extents, so the planner can cull and pick detail without real
// meshes. Apparent size then differs between instances only through scale and distance.
MeshExtents unit_extents() {
  MeshExtents e;
  e.fill(Extents{});
  return e;
}

// Places a mesh unrotated at p with one scale on the three axes. The alpha of the colour matters
// to the tests: 1 puts the instance among the opaque runs, 0.5 among the blended ones, and 0 drops
// it.
MeshInstance at(MeshKind kind, Vec3 p, float scale = 1, Rgba color = {1, 1, 1, 1}) {
  MeshInstance m;
  m.kind = kind;
  m.color = color;
  compose_world(p, Quat{}, {scale, scale, scale}, m.world);
  return m;
}

// A camera at the origin looking along +z, no fog, no shadows, no spots.
FrameDrawList frame() {
  FrameDrawList f;
  f.camera.position = {0, 0, 0};
  // The distances in the tests are chosen around this value: shapes at 900 are still drawn, the
  // box at 1200 is not.
  f.camera.far_clip = 1000;
  f.sun.enabled = true;
  return f;
}

// Uses a new planner on each call, so no state passes from one plan to the next. map_size is the
// size of the shadow map that is ready to use; 0 means there is none, whatever the frame asks for.
MeshPlan plan_of(const FrameDrawList& f, int map_size = 0) {
  MeshPlanner planner;
  MeshPlan plan;
  planner.plan(f, kW, kH, unit_extents(), map_size, plan);
  return plan;
}

// Adds up instances rather than runs, since one run can hold several instances of the same mesh.
size_t drawn(const std::vector<DrawRun>& runs) {
  size_t n = 0;
  for (const DrawRun& r : runs) n += r.count;
  return n;
}

// Leaves out casters, which have instance entries of their own and would count a shadow-casting
// mesh twice, and blended runs.
size_t opaque_drawn(const MeshPlan& p) { return drawn(p.spot_lit) + drawn(p.sunlit) + drawn(p.beyond_map); }

// The index is into the plan's own reordered list, so it has to come from a run's first, not from
// a position in f.meshes. Element 14 is the z translation of the column-major matrix.
float instance_z(const MeshPlan& p, size_t i) { return p.instances[i].world[14]; }

TEST(RenderPlanCulling, KeepsWhatTheViewSees) {
  struct Case {
    const char* what;
    Vec3 position;
    bool fog;
    bool drawn;
  };
  // The two boxes at 400 differ only in the fog flag: with fog ending at 300 the first is dropped,
  // while the second stays because 400 is still within the far clip of 1000.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, false, true},
      {"behind", {0, 0, -10}, false, false},
      {"far to the side", {200, 0, 10}, false, false},
      {"just outside the edge, its radius reaching in", {10.2f, 0, 10}, false, true},
      {"beyond the fog's end", {0, 0, 400}, true, false},
      {"beyond the same distance without fog", {0, 0, 400}, false, true},
      {"past the far clip", {0, 0, 1200}, false, false},
  };
  for (const Case& c : cases) {
    FrameDrawList f = frame();
    f.fog = {c.fog, {1, 1, 1, 1}, 50, 300};
    f.meshes.push_back(at(MeshKind::box, c.position));
    // Counts across the three opaque lists, so the result does not depend on which of them the box
    // lands in.
    EXPECT_EQ(opaque_drawn(plan_of(f)), c.drawn ? 1u : 0u) << c.what;
  }
}

TEST(RenderPlanCulling, InvisibleInstancesAreLeftOut) {
  FrameDrawList f = frame();
  // The same place as the "ahead" case above, which is drawn, so only the zero alpha can be the
  // reason it is missing.
  f.meshes.push_back(at(MeshKind::box, {0, 0, 10}, 1, {1, 0, 0, 0}));
  MeshPlan p = plan_of(f);
  EXPECT_TRUE(p.instances.empty());
}

TEST(RenderPlanDetail, FarRoundShapesUseTheirLowMesh) {
  struct Case {
    MeshKind kind;
    float distance;
    MeshDetail expected;
  };
  // With equal extents and scale, only kind and distance decide. At 30 a building is already low
  // while a sphere is still full, which pins down that the two have separate thresholds.
  const Case cases[] = {
      {MeshKind::sphere, 5, MeshDetail::full},         {MeshKind::sphere, 900, MeshDetail::low},
      {MeshKind::cylinder, 900, MeshDetail::low},      {MeshKind::box, 900, MeshDetail::full},  // no low mesh
      {MeshKind::plane, 900, MeshDetail::full},        {MeshKind::building, 5, MeshDetail::full},
      // Buildings switch sooner than small round parts at the same size.
      {MeshKind::building, 30, MeshDetail::low},       {MeshKind::sphere, 30, MeshDetail::full},
  };
  for (const Case& c : cases) {
    FrameDrawList f = frame();
    f.meshes.push_back(at(c.kind, {0, 0, c.distance}));
    MeshPlan p = plan_of(f);
    // With no spots and no shadow map, a single opaque mesh gives exactly one sunlit run. The
    // assertion stops the test before sunlit[0] would be read from an empty list.
    ASSERT_EQ(p.sunlit.size(), 1u) << kMeshNames[static_cast<int>(c.kind)] << " at " << c.distance;
    EXPECT_EQ(p.sunlit[0].slot, slot_of(c.kind, c.expected)) << kMeshNames[static_cast<int>(c.kind)] << " at " << c.distance;
  }
}

TEST(RenderPlanLights, NearestReachingSpotsAreChosenUpToTheLimit) {
  FrameDrawList f = frame();
  // Twelve lights ahead at growing distance, one behind out of reach of the view, one with no range.
  for (int i = 0; i < 12; ++i) f.spots.push_back({{0, 3, 20.0f + 10.0f * static_cast<float>(11 - i)}, {0, -1, 0}});
  // This light gets index 12 and the one without range index 13, so the check for indices below 12
  // rules out both.
  f.spots.push_back({{0, 3, -100}, {0, -1, 0}});
  SpotLight dark;
  // Nearer than the other lights ahead, so it would come first in the choice if a zero range did
  // not exclude it.
  dark.position = {0, 3, 5};
  dark.range = 0;
  f.spots.push_back(dark);
  MeshPlan p = plan_of(f);
  // The limit is 8, four per-pixel lights plus four per-vertex ones. The loop above stores the
  // lights far to near, index 0 at z 130 and index 11 at z 20, so the nearest eight are 11 down to
  // 4, at z 20 to 90, and taking them in stored order would fail.
  ASSERT_EQ(p.spots.size(), static_cast<size_t>(kMaxSpotLights));
  for (size_t i = 0; i < p.spots.size(); ++i) {
    EXPECT_LT(p.spots[i], 12u) << "only lights reaching into view, with a range";
    if (i > 0) {
      // The lights share x and y and the eye is at the origin, so comparing z is enough to compare
      // distance.
      EXPECT_LE(f.spots[p.spots[i - 1]].position.z, f.spots[p.spots[i]].position.z) << "nearest first";
    }
  }
  // More lights are chosen than can be shaded per pixel, so this count stops at its own, lower
  // limit.
  EXPECT_EQ(p.pixel_spots(), kMaxPixelSpots);
}

TEST(RenderPlanLights, OnlyInstancesInAReachUseTheSpotProgram) {
  FrameDrawList f = frame();
  // Intensity 1, range 6 and a 90 degree cone, pointing straight down from height 3. The box at z
  // 10 is 3 below the lamp; the one at z 40 is 30 away along z, five times the range.
  f.spots.push_back({{0, 3, 10}, {0, -1, 0}, {1, 1, 1, 1}, 1, 6, 90});
  f.meshes.push_back(at(MeshKind::box, {0, 0, 10}));  // under the lamp
  f.meshes.push_back(at(MeshKind::box, {0, 0, 40}));  // far from it
  MeshPlan p = plan_of(f);
  EXPECT_EQ(p.pixel_spots(), 1);
  ASSERT_EQ(drawn(p.spot_lit), 1u);
  // Both lists hold one box, so the z value is what shows that the right one went to the spot
  // program.
  EXPECT_FLOAT_EQ(instance_z(p, p.spot_lit[0].first), 10);
  ASSERT_EQ(drawn(p.sunlit), 1u);
  EXPECT_FLOAT_EQ(instance_z(p, p.sunlit[0].first), 40);
}

TEST(RenderPlanLights, PackedSpotCarriesRangeConeAndColour) {
  SpotLight s{{1, 2, 3}, {0, -2, 0}, {1, 0.5f, 0.25f, 1}, 2, 10, 60};
  PackedSpot ps = pack_spot(s);
  // The fourth position component holds one over the range squared: a range of 10 gives 1 / (10 ×
  // 10) = 0.01.
  EXPECT_FLOAT_EQ(ps.pos[3], 1.0f / 100);
  EXPECT_FLOAT_EQ(ps.dir[1], -1);  // normalised
  // The cone is given as its full angle but packed as the cosine of half of it: 60 degrees becomes
  // cos 30, about 0.866.
  EXPECT_NEAR(ps.dir[3], std::cos(30 * kDegToRad), 1e-6);
  EXPECT_FLOAT_EQ(ps.col[0], 2);      // linear colour × intensity
  EXPECT_NEAR(ps.col[1], 2 * 0.214f, 0.004f);  // 0.5 shown is 0.214 of the light (the sRGB curve)
  SpotLight point = s;
  point.angle_deg = 180;
  // Half of 180 degrees has cosine 0, which would still cut off the half space behind the light. A
  // value under -1 is below the cosine of any angle, so a test against it passes in every
  // direction.
  EXPECT_LT(pack_spot(point).dir[3], -1) << "a point light lights every direction";
}

TEST(RenderPlanBuckets, RunsFollowTheDrawOrderAndSortNearToFar) {
  FrameDrawList f = frame();
  // Added first but expected last among the opaque runs, so input order cannot produce the right
  // answer by chance.
  f.meshes.push_back(at(MeshKind::plane, {0, -1, 30}, 10));
  f.meshes.push_back(at(MeshKind::box, {0, 0, 30}));
  f.meshes.push_back(at(MeshKind::box, {0, 0, 10}));
  f.meshes.push_back(at(MeshKind::sphere, {0, 0, 900}));  // low detail
  f.meshes.push_back(at(MeshKind::sphere, {0, 0, 20}));   // full detail
  f.meshes.push_back(at(MeshKind::bus_city, {0, 0, 50}));
  f.meshes.push_back(at(MeshKind::box, {0, 0, 15}, 1, {1, 1, 1, 0.5f}));     // blended
  f.meshes.push_back(at(MeshKind::box, {0, 0, 25}, 1, {1, 1, 1, 0.5f}));     // blended
  f.meshes.push_back(at(MeshKind::sphere, {0, 0, 35}, 1, {1, 1, 1, 0.5f}));  // blended
  MeshPlan p = plan_of(f);
  std::vector<size_t> slots;
  for (const DrawRun& r : p.sunlit) slots.push_back(r.slot);
  // Mesh order outranks distance between runs: the bus at 50 comes before the boxes at 10 and 30.
  // Distance sorts only inside a run. The two spheres get separate runs because their detail
  // levels use different slots.
  const std::vector<size_t> expected = {slot_of(MeshKind::bus_city, MeshDetail::full), slot_of(MeshKind::box, MeshDetail::full),
                                        slot_of(MeshKind::sphere, MeshDetail::full), slot_of(MeshKind::sphere, MeshDetail::low),
                                        slot_of(MeshKind::plane, MeshDetail::full)};
  EXPECT_EQ(slots, expected);
  const DrawRun& boxes = p.sunlit[1];
  ASSERT_EQ(boxes.count, 2u);
  EXPECT_LT(instance_z(p, boxes.first), instance_z(p, boxes.first + 1)) << "near first";
  // Blended: far to near, after every opaque instance, one run per stretch of one mesh.
  ASSERT_EQ(p.blended.size(), 2u);
  // Blended instances go strictly by depth: sphere at 35, box at 25, box at 15. The boxes are
  // neighbours in that order and share a run; a sphere between them would split it.
  EXPECT_EQ(p.blended[0].slot, slot_of(MeshKind::sphere, MeshDetail::full));
  EXPECT_EQ(p.blended[1].slot, slot_of(MeshKind::box, MeshDetail::full));
  EXPECT_EQ(p.blended[1].count, 2u);
  EXPECT_FLOAT_EQ(instance_z(p, p.blended[1].first), 25);
  EXPECT_GE(p.blended[0].first, opaque_drawn(p));
  // Runs tile the instance list without gaps or overlaps.
  size_t next = 0;
  // The order of this list is the order in which the groups lie in the instance list. Rearranging
  // either one alone makes the check on r.first fail.
  for (const auto* runs : {&p.spot_lit, &p.sunlit, &p.beyond_map, &p.casters, &p.blended})
    for (const DrawRun& r : *runs) {
      EXPECT_EQ(r.first, next);
      next = r.first + r.count;
    }
  // Ending exactly at the size shows that no instance is left outside the runs.
  EXPECT_EQ(next, p.instances.size());
}

TEST(RenderPlanShadows, CastersForPlanarAndMappedShadows) {
  // Builds a new frame for each block below, so changes to the map size or the sun do not leak
  // into the next one.
  auto scene = [] {
    FrameDrawList f = frame();
    f.camera.position = {0, 5, 0};
    f.sun.direction = {0, -1, 0.2f};
    f.shadows.enabled = true;
    MeshInstance bus = at(MeshKind::bus_city, {0, 1, 15});
    bus.cast_shadow = true;
    MeshInstance block = at(MeshKind::building, {8, 5, 20}, 10);
    block.cast_shadow = true;
    MeshInstance far_box = at(MeshKind::box, {0, 1, 200});
    far_box.cast_shadow = true;
    MeshInstance wheel = at(MeshKind::wheel, {1, 0.5f, 9});
    wheel.cast_shadow = true;
    // The ground plane is not marked as a caster, so it receives shadows without adding to the
    // caster runs.
    f.meshes = {bus, block, far_box, wheel, at(MeshKind::plane, {0, 0, 20}, 50)};
    return f;
  };
  {
    FrameDrawList f = scene();
    MeshPlan p = plan_of(f);
    EXPECT_TRUE(p.shadows);
    EXPECT_FALSE(p.mapping);
    ASSERT_EQ(p.casters.size(), 2u) << "planar: not the block, nor what is beyond the shadow distance";
    EXPECT_EQ(p.casters[0].slot, slot_of(MeshKind::bus_city, MeshDetail::full)) << "it has no other";
    EXPECT_EQ(p.casters[1].slot, slot_of(MeshKind::wheel, MeshDetail::low)) << "the outline costs fewer triangles";
    // The caster run and the drawn run choose their detail separately, so the same wheel appears
    // once in the low slot and once in the full slot.
    EXPECT_NE(std::find_if(p.sunlit.begin(), p.sunlit.end(),
                           [](const DrawRun& r) { return r.slot == slot_of(MeshKind::wheel, MeshDetail::full); }),
              p.sunlit.end())
        << "while the near wheel itself is drawn in full";
  }
  {
    FrameDrawList f = scene();
    // This is only the frame's request. Mapping also needs a ready map, passed as the second
    // argument of plan_of, and the two plans below differ in just that argument.
    f.shadows.map_size = 1024;
    EXPECT_TRUE(wants_shadow_map(f));
    MeshPlan without_map = plan_of(f, 0);
    EXPECT_FALSE(without_map.mapping) << "no map ready: planar instead";
    MeshPlan p = plan_of(f, 1024);
    EXPECT_TRUE(p.mapping);
    std::vector<size_t> slots;
    for (const DrawRun& r : p.casters) slots.push_back(r.slot);
    EXPECT_NE(std::find(slots.begin(), slots.end(), slot_of(MeshKind::bus_city, MeshDetail::full)), slots.end());
    // Unlike the planar case, a block does cast into the map.
    EXPECT_NE(std::find(slots.begin(), slots.end(), slot_of(MeshKind::building, MeshDetail::low)), slots.end())
        << "a block's outline needs no window panes";
    EXPECT_EQ(std::find(slots.begin(), slots.end(), slot_of(MeshKind::building, MeshDetail::full)), slots.end());
    EXPECT_EQ(std::find(slots.begin(), slots.end(), slot_of(MeshKind::box, MeshDetail::full)), slots.end())
        << "the box 200 m away is outside the map";
    // Blocks and what the map does not cover skip the lookup.
    size_t beyond_blocks = 0;
    // A kind has two slots, full and low, so dividing the slot by 2 gives back the kind at either
    // detail.
    for (const DrawRun& r : p.beyond_map)
      if (r.slot / 2 == static_cast<size_t>(MeshKind::building)) beyond_blocks += r.count;
    EXPECT_EQ(beyond_blocks, 1u);
    EXPECT_EQ(drawn(p.beyond_map), 2u);  // the block and the far box
  }
  {
    FrameDrawList f = scene();
    // shadows.enabled is still true here; switching off the sun alone has to be enough.
    f.sun.enabled = false;
    MeshPlan p = plan_of(f);
    EXPECT_FALSE(p.shadows);
    EXPECT_TRUE(p.casters.empty()) << "no sun, no shadows";
  }
}

TEST(RenderPlanShadows, SunMapSnapsToWholeTexels) {
  FrameDrawList f = frame();
  f.shadows.map_extent = 40;
  f.sun.direction = {-0.4f, -1, 0.3f};
  // The map reaches 40 to either side, so 80 units over 1024 texels make one texel about 0.078
  // units wide.
  const float texel = 80.0f / 1024;
  // A camera move smaller than half a texel leaves the map's square where it was (only its depth
  // range follows); a move of many texels moves it by whole texels.
  Mat4 a = sun_matrix(f, {0, 0, 1}, 1024);
  // The camera starts at x 0, on a texel boundary, so a shift of 0.2 texel snaps back to the same
  // place.
  f.camera.position.x += texel * 0.2f;
  Mat4 b = sun_matrix(f, {0, 0, 1}, 1024);
  // Column 3 holds the translation, and rows 0 and 1 are the map's two sideways axes. Row 2, the
  // depth, is left out because it may change.
  EXPECT_FLOAT_EQ(a.at(0, 3), b.at(0, 3));
  EXPECT_FLOAT_EQ(a.at(1, 3), b.at(1, 3));
  // Now 7.5 texels from the start along world x. The sun is tilted, so this spreads differently
  // over the map's two axes and each row is checked for a whole number by itself.
  f.camera.position.x += texel * 7.3f;
  Mat4 c = sun_matrix(f, {0, 0, 1}, 1024);
  // Clip space runs from -1 to 1, a width of 2 shared by 1024 texels.
  const float clip_texel = 2.0f / 1024;  // a texel in the map's clip space
  for (int row = 0; row < 2; ++row) {
    float moved = (c.at(row, 3) - a.at(row, 3)) / clip_texel;
    // The distance to the nearest whole number is what counts, not which number it is; the
    // tolerance leaves room for float rounding.
    EXPECT_NEAR(moved, std::round(moved), 1e-2) << row;
  }
}

TEST(RenderPlanEdges, MultisamplingWhereOfferedElseThePassAfterDrawing) {
  struct Case {
    int samples;
    bool fxaa;
    int driver_max;
    EdgeSmoothing want;
  };
  // A sample count of 0 or 1 asks for nothing, and a driver maximum of 0 or 1 offers nothing.
  // Asking for 8 where 4 are offered still multisamples. Asking for 4 where none are offered falls
  // back to the later pass even with fxaa off, and with both available multisampling wins.
  const Case cases[] = {
      {0, false, 4, EdgeSmoothing::none},         {1, false, 4, EdgeSmoothing::none},
      {4, false, 4, EdgeSmoothing::multisample},  {8, false, 4, EdgeSmoothing::multisample},
      {4, false, 0, EdgeSmoothing::after_drawing}, {4, false, 1, EdgeSmoothing::after_drawing},
      {0, true, 4, EdgeSmoothing::after_drawing},  {0, true, 0, EdgeSmoothing::after_drawing},
      {4, true, 4, EdgeSmoothing::multisample},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_edge_smoothing(c.samples, c.fxaa, c.driver_max), c.want)
        << c.samples << " samples, fxaa " << c.fxaa << ", driver offers " << c.driver_max;
}

TEST(SkyNoise, TilesWithoutSeamsAndSpansItsRange) {
  constexpr int n = 64;
  const std::vector<uint8_t> t = make_cloud_noise(n);
  ASSERT_EQ(t.size(), static_cast<size_t>(n * n));
  // Wraps coordinates around the tile; adding n first keeps the remainder non-negative for values
  // down to -n.
  auto at = [&](int x, int y) { return static_cast<int>(t[static_cast<size_t>(((y + n) % n) * n + (x + n) % n)]); };
  int seam = 0, inner = 0, lo = 255, hi = 0;
  for (int i = 0; i < n; ++i) {
    // Across the wrap the step is no larger than between neighbours inside.
    seam = std::max({seam, std::abs(at(n - 1, i) - at(0, i)), std::abs(at(i, n - 1) - at(i, 0))});
    // The reference for a normal step is the largest difference between horizontal neighbours,
    // starting at 1 so that the wrap itself is not counted.
    for (int j = 1; j < n; ++j) inner = std::max(inner, std::abs(at(j, i) - at(j - 1, i)));
    // lo starts at 255 and hi at 0, the opposite ends of a byte, so the first texel read replaces
    // them with real values.
    for (int j = 0; j < n; ++j) lo = std::min(lo, at(j, i)), hi = std::max(hi, at(j, i));
  }
  // The seam may exceed the largest inner step by 2 out of 255, as it is measured in both
  // directions and the inner step in only one.
  EXPECT_LE(seam, inner + 2);
  EXPECT_GT(hi - lo, 100) << "clear gaps and thick banks";
  EXPECT_EQ(make_cloud_noise(n), t) << "the same every run";
}

TEST(MeshPassDefines, EachPassBuildsItsOwnVariant) {
  struct Case {
    int pass;
    const char* want;
  } cases[] = {
      {kLitPass, ""},
      {kShadowPass, "#define SHADOW\n"},
      {kDepthPass, "#define DEPTH\n"},
      {kSpotPass1, "#define SPOTS\n#define PIXEL_SPOTS 1\n#define VERTEX_SPOTS 0\n"},
      // Per-vertex lights only where every per-pixel slot is taken.
      {kSpotPass1 + kMaxPixelSpots - 1,
       "#define SPOTS\n#define PIXEL_SPOTS 4\n#define VERTEX_SPOTS 4\n"},
      {mapped(kLitPass), "#define SHADOWMAP\n"},
      {mapped(kSpotPass1 + 1), "#define SHADOWMAP\n#define SPOTS\n#define PIXEL_SPOTS 2\n#define VERTEX_SPOTS 0\n"},
  };
  // The spot passes are numbered from kSpotPass1 for one light, so adding n gives n + 1 per-pixel
  // lights. mapped() puts the SHADOWMAP define in front of the pass's own.
  for (const Case& c : cases) EXPECT_EQ(pass_defines(c.pass), c.want) << "pass " << c.pass;
  // Ties the shader's light counts to the number the planner may choose; changing one constant
  // alone stops the build.
  static_assert(kMaxPixelSpots + kVertexSpots == kMaxSpotLights);
  // Every program slot but the planar shadow's mapped twin (never asked for) is a variant of its own.
  std::vector<std::string> seen;
  for (int pass = 0; pass < kProgramCount; ++pass) {
    if (pass == mapped(kShadowPass)) continue;
    const std::string d = pass_defines(pass);
    // Counted before d is added, so a match can only come from an earlier pass. Two equal strings
    // would mean two program slots building the same shader.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), d), 0) << "pass " << pass << " repeats " << d;
    seen.push_back(d);
  }
}

TEST(SkyGeometry, BothGridsCoverTheScreenOnce) {
  const SkyGrid g = make_sky_grid();
  // One x and y pair per grid corner; a row of n cells has n + 1 corners.
  ASSERT_EQ(g.points.size(), static_cast<size_t>((kSkyGridX + 1) * (kSkyGridY + 1) * 2));
  ASSERT_EQ(g.fine_index_count, static_cast<size_t>(kSkyGridX * kSkyGridY * 6));
  // A coarse cell covers 2 × 2 fine ones, so it needs a quarter of the indices. They follow the
  // fine ones in the same array and refer to the same points.
  ASSERT_EQ(g.indices.size() - g.fine_index_count, static_cast<size_t>(kSkyGridX * kSkyGridY * 6 / 4));
  // at() checks bounds, so an index past the last point throws and fails the test instead of
  // reading stray memory.
  auto point = [&](uint16_t i) { return std::pair{g.points.at(i * 2u), g.points.at(i * 2u + 1)}; };
  auto area_of = [&](size_t first, size_t end) {
    double area = 0;
    for (size_t i = first; i < end; i += 3) {
      const auto [ax, ay] = point(g.indices[i]);
      const auto [bx, by] = point(g.indices[i + 1]);
      const auto [cx, cy] = point(g.indices[i + 2]);
      // Twice the signed area of the triangle, positive when counter-clockwise. The sum of the
      // halves reaches 4 only if nothing is missing or covered twice, given that no triangle is
      // reversed.
      const double cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
      EXPECT_GT(cross, 0) << "triangle " << i / 3 << " is counter-clockwise, like the rest";
      area += cross / 2;
    }
    return area;
  };
  // Clip space spans 2 × 2; both grids tile it with no gap and no overlap.
  EXPECT_NEAR(area_of(0, g.fine_index_count), 4.0, 1e-4);
  EXPECT_NEAR(area_of(g.fine_index_count, g.indices.size()), 4.0, 1e-4);
  for (size_t i = g.fine_index_count; i < g.indices.size(); ++i) {
    // Points are stored row by row, so the remainder by the row length is the column and the
    // quotient is the row.
    const int x = g.indices[i] % (kSkyGridX + 1), y = g.indices[i] / (kSkyGridX + 1);
    EXPECT_TRUE(x % 2 == 0 && y % 2 == 0) << "the coarse grid uses every other line";
  }
}

TEST(SkyGeometry, StarsLieOverTheHorizonTheSameEveryRun) {
  const std::vector<float> stars = make_star_field();
  ASSERT_EQ(stars.size(), static_cast<size_t>(kStarCount * 4));
  for (size_t i = 0; i < stars.size(); i += 4) {
    // Four floats per star: a unit direction, whose y is never below the horizon, and a
    // brightness.
    const float x = stars[i], y = stars[i + 1], z = stars[i + 2], brightness = stars[i + 3];
    EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-4f);
    EXPECT_GE(y, 0.0f);
    EXPECT_GE(brightness, 0.35f);
    EXPECT_LE(brightness, 1.0f);
  }
  // Compared exactly, float for float, so the generator must not depend on time or on state left
  // by an earlier call.
  EXPECT_EQ(make_star_field(), stars);
}

// ---- Canvas ----

CanvasItem fill(CanvasRect r, Rgba c = {1, 1, 1, 1}, CanvasRect clip = {}) {
  CanvasItem i;
  i.kind = CanvasItem::Kind::fill;
  i.fill.rect = r;
  i.fill.color = c;
  // An empty clip rectangle, the default here, means no clipping; the batch cases expect such
  // items to come out unclipped.
  i.clip = clip;
  return i;
}

CanvasItem text(std::string s, CanvasRect r, CanvasRect clip = {}) {
  CanvasItem i;
  i.kind = CanvasItem::Kind::text;
  i.text.text = std::move(s);
  i.text.rect = r;
  i.clip = clip;
  return i;
}

TEST(CanvasPlanBatches, NewBatchWhereProgramOrClipChanges) {
  TextAtlas atlas;
  // Without a font, text yields no quads, and the text batches expected below could not appear.
  if (!atlas.ok()) GTEST_SKIP() << "no UI font";
  const CanvasRect r{10, 10, 100, 40}, clip{0, 0, 200, 200}, other_clip{0, 0, 50, 50};
  struct Case {
    const char* what;
    std::vector<CanvasItem> items;
    std::vector<std::pair<bool, bool>> batches;  // text, clipped
  };
  // In the case with two different clips both expected pairs read the same, so it is the number of
  // batches that proves the split.
  const Case cases[] = {
      {"panels share one", {fill(r), fill(r), fill(r)}, {{false, false}}},
      {"text between panels", {fill(r), text("Go", r), fill(r)}, {{false, false}, {true, false}, {false, false}}},
      {"texts share one", {text("A", r), text("B", r)}, {{true, false}}},
      {"a clip starts one", {fill(r), fill(r, {1, 1, 1, 1}, clip), fill(r, {1, 1, 1, 1}, clip)}, {{false, false}, {false, true}}},
      {"another clip starts one", {fill(r, {1, 1, 1, 1}, clip), fill(r, {1, 1, 1, 1}, other_clip)}, {{false, true}, {false, true}}},
      {"an empty text splits nothing", {fill(r), text("", r), fill(r)}, {{false, false}}},
      {"invisible and empty panels are left out", {fill({0, 0, 0, 10}), fill(r, {1, 1, 1, 0}), text("A", r)}, {{true, false}}},
  };
  // Shared by the cases while the plan is new each time, so anything the planner wrongly kept from
  // one case would show up in the next.
  CanvasPlanner planner;
  for (const Case& c : cases) {
    CanvasPlan plan;
    planner.plan(c.items, &atlas, plan);
    std::vector<std::pair<bool, bool>> got;
    size_t next = 0;
    for (const CanvasBatch& b : plan.batches) {
      // The planner may leave batches with no indices; they draw nothing and are not counted as
      // splits.
      if (!b.index_count) continue;
      got.emplace_back(b.text, b.clipped);
      EXPECT_EQ(b.first_index, next) << c.what;
      next += b.index_count;
    }
    EXPECT_EQ(got, c.batches) << c.what;
    EXPECT_EQ(next, plan.indices.size()) << c.what;
    // A quad is two triangles: six indices over four shared vertices.
    EXPECT_EQ(plan.indices.size(), static_cast<size_t>(plan.quads) * 6) << c.what;
    EXPECT_EQ(plan.vertices.size(), static_cast<size_t>(plan.quads) * 4) << c.what;
  }
}

TEST(CanvasPlanBatches, PanelVerticesCarryShapeAndColour) {
  CanvasPlanner planner;
  CanvasPlan plan;
  CanvasItem item = fill({10, 20, 100, 40}, {1, 0, 0, 0.5f});
  item.fill.corner_radius = 8;
  item.fill.border_width = 2;
  // Panels need no atlas, so none is passed.
  planner.plan({item}, nullptr, plan);
  ASSERT_EQ(plan.quads, 1);
  const CanvasVertex& v = plan.vertices[2];  // bottom right
  // The right edge is 10 + 100 and the bottom edge 20 + 40. local is measured from the panel's
  // centre, so its x there is half the width, 50.
  EXPECT_FLOAT_EQ(v.pos[0], 110);
  EXPECT_FLOAT_EQ(v.pos[1], 60);
  EXPECT_FLOAT_EQ(v.local[0], 50);
  EXPECT_FLOAT_EQ(v.shape[2], 8);
  EXPECT_FLOAT_EQ(v.shape[3], 2);
  EXPECT_EQ(v.fill[0], 255);
  // Colours are packed into bytes with rounding: 0.5 × 255 = 127.5 becomes 128.
  EXPECT_EQ(v.fill[3], 128);
  EXPECT_EQ(v.uv_mode[2], 0) << "a panel, not a glyph";
}

TEST(CanvasPlanText, AlignedInItsBox) {
  TextAtlas atlas;
  if (!atlas.ok()) GTEST_SKIP() << "no UI font";
  const CanvasRect box{100, 50, 400, 200};
  // Lays the text out in the box and returns the rectangle around its glyph quads together with
  // their number. The result is only meaningful if at least one glyph comes out.
  auto bounds = [&](HAlign h, VAlign v, std::string s = "Hello", bool wrap = false) {
    CanvasText t;
    t.text = std::move(s);
    t.rect = box;
    t.px = 24;
    t.h_align = h;
    t.v_align = v;
    t.wrap = wrap;
    std::vector<GlyphQuad> g;
    layout_text(t, atlas, g);
    // The minimum starts far too high and the maximum far too low, so the first glyph sets both.
    // Width and height are worked out after the loop, once the left and top edges are final.
    CanvasRect out{1e9f, 1e9f, 0, 0};
    float x1 = -1e9f, y1 = -1e9f;
    for (const GlyphQuad& q : g) {
      out.x = std::min(out.x, q.x0), out.y = std::min(out.y, q.y0);
      x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
    }
    out.w = x1 - out.x;
    out.h = y1 - out.y;
    return std::make_pair(out, g.size());
  };
  const float slack = 4;  // side bearings
  auto [left, n] = bounds(HAlign::left, VAlign::top);
  EXPECT_EQ(n, 5u);
  EXPECT_NEAR(left.x, box.x, slack);
  EXPECT_NEAR(left.y, box.y, 8);
  auto [right, n2] = bounds(HAlign::right, VAlign::bottom);
  EXPECT_NEAR(right.x + right.w, box.x + box.w, slack);
  EXPECT_NEAR(right.y + right.h, box.y + box.h, 8);
  auto [centre, n3] = bounds(HAlign::centre, VAlign::centre);
  EXPECT_NEAR(centre.x + centre.w / 2, box.x + box.w / 2, slack);
  EXPECT_NEAR(centre.y + centre.h / 2, box.y + box.h / 2, 8);
  // Two lines, one line height apart; wrapped text stays within the box's width.
  auto [two, n4] = bounds(HAlign::left, VAlign::top, "Hello\nHello");
  // The line break adds no quad of its own: 5 + 5 letters.
  EXPECT_EQ(n4, 10u);
  // Both lines hold the same word, so the extra height over the single line is exactly the step
  // between lines.
  EXPECT_NEAR(two.h - left.h, atlas.line_height(24), 1);
  auto [wrapped, n5] = bounds(HAlign::left, VAlign::top,
                              "the quick brown fox jumps over the lazy dog and runs on and on down the road", true);
  EXPECT_LE(wrapped.w, box.w + slack);
  // Taller than two line heights, so the text must have wrapped more than once.
  EXPECT_GT(wrapped.h, 2 * atlas.line_height(24));
  (void)n2, (void)n3, (void)n5;
}

TEST(CanvasPlanText, NoFontOrEmptyTextDrawsNothing) {
  CanvasPlanner planner;
  CanvasPlan plan;
  // The null atlas must be accepted and the text skipped.
  planner.plan({text("Hello", {0, 0, 100, 40})}, nullptr, plan);
  EXPECT_EQ(plan.quads, 0);
  // No font check is needed here, because the result has to be empty with or without one.
  TextAtlas atlas;
  std::vector<GlyphQuad> g;
  CanvasText t;
  t.text = "Hello";
  t.px = 0;
  layout_text(t, atlas, g);
  EXPECT_TRUE(g.empty()) << "a zero size";
}

}  // namespace
}  // namespace busline
