#include "platform/render_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace busline {

Mat4 Mat4::identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
  return r;
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(i, k) * b.at(k, j);
      r.at(i, j) = s;
    }
  return r;
}

Mat4 view_matrix(const DrawCamera& cam) {
  Vec3 r = cam.rotation.rotate({1, 0, 0}), u = cam.rotation.rotate({0, 1, 0}), f = cam.rotation.rotate({0, 0, 1});
  Mat4 v = Mat4::identity();
  const Vec3 rows[3] = {r, u, -f};
  for (int i = 0; i < 3; ++i) {
    v.at(i, 0) = rows[i].x;
    v.at(i, 1) = rows[i].y;
    v.at(i, 2) = rows[i].z;
    v.at(i, 3) = -dot(rows[i], cam.position);
  }
  return v;
}

Mat4 perspective(float fov_y_deg, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fov_y_deg * kDegToRad * 0.5f);
  Mat4 p;
  p.at(0, 0) = t / aspect;
  p.at(1, 1) = t;
  p.at(2, 2) = (f + n) / (n - f);
  p.at(2, 3) = 2 * f * n / (n - f);
  p.at(3, 2) = -1;
  return p;
}

Mat4 planar_shadow(Vec3 d, float h) {
  d.y = std::min(d.y, -0.25f * length(d));  // a low sun would stretch shadows to the horizon
  float ax = -d.x / d.y, az = -d.z / d.y;
  Mat4 s = Mat4::identity();
  s.at(0, 1) = ax;
  s.at(1, 1) = 0;
  s.at(2, 1) = az;
  s.at(0, 3) = -ax * h;
  s.at(1, 3) = h;
  s.at(2, 3) = -az * h;
  return s;
}

std::array<Plane, 6> frustum_planes(const Mat4& m) {
  std::array<Plane, 6> out{};
  for (int i = 0; i < 6; ++i) {
    int row = i / 2;
    float sign = i % 2 ? -1.0f : 1.0f;
    Plane p{m.at(3, 0) + sign * m.at(row, 0), m.at(3, 1) + sign * m.at(row, 1), m.at(3, 2) + sign * m.at(row, 2),
            m.at(3, 3) + sign * m.at(row, 3)};
    float l = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (l > 0) p = {p.a / l, p.b / l, p.c / l, p.d / l};
    out[static_cast<size_t>(i)] = p;
  }
  return out;
}

bool sphere_visible(const std::array<Plane, 6>& planes, Vec3 c, float r) {
  for (const Plane& p : planes)
    if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
  return true;
}

Extents measure_extents(const MeshData& mesh) {
  Extents e{0, 0, 0};
  for (const MeshVertex& v : mesh.vertices) {
    e.x = std::max(e.x, std::fabs(v.position[0]));
    e.y = std::max(e.y, std::fabs(v.position[1]));
    e.z = std::max(e.z, std::fabs(v.position[2]));
  }
  return e;
}

float bounding_radius(const MeshInstance& mi, const Extents& e) {
  auto sq = [&](int col) {
    const float* c = mi.world + col * 4;
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  };
  return std::sqrt(e.x * e.x * sq(0) + e.y * e.y * sq(1) + e.z * e.z * sq(2));
}

bool is_road_vehicle(MeshKind k) { return k >= MeshKind::car_hatchback && k <= MeshKind::fuel_tanker; }
bool is_tree(MeshKind k) { return k >= MeshKind::tree_broad && k <= MeshKind::tree_birch; }
bool is_building(MeshKind k) {
  return k == MeshKind::building || k == MeshKind::building_low || (k >= MeshKind::block_shops && k <= MeshKind::barn);
}
bool is_sight(MeshKind k) { return k >= MeshKind::hospital && k <= MeshKind::building_site; }

bool has_low_detail(MeshKind k) {
  return k == MeshKind::sphere || k == MeshKind::capsule || k == MeshKind::cylinder || k == MeshKind::wheel ||
         k == MeshKind::limb || k == MeshKind::torso || is_building(k) || is_sight(k) || is_road_vehicle(k) ||
         is_tree(k);
}

// Buildings drop their window panes sooner: a pane a few pixels wide is not worth its triangles;
// so do vehicles their lamps, glass and lettering.
float low_detail_pixels(MeshKind k) {
  if (is_road_vehicle(k) || is_tree(k) || is_sight(k)) return 40.0f;
  return is_building(k) ? 90.0f : 10.0f;
}

MeshDetail choose_detail(const DrawCamera& cam, float pixels_per_unit, MeshKind kind, Vec3 p, float r) {
  if (!has_low_detail(kind)) return MeshDetail::full;
  const Vec3 forward = cam.rotation.rotate({0, 0, 1});
  float depth = std::max(dot(p - cam.position, forward), cam.near_clip);
  return r * pixels_per_unit < low_detail_pixels(kind) * depth ? MeshDetail::low : MeshDetail::full;
}

float srgb_to_linear(float c) {
  // The shaders' fit of the sRGB curve (colour.glsl), so the fog and lights match what they light.
  return c * (c * (c * 0.305306011f + 0.682171111f) + 0.012522878f);
}

Rgba linear_light(Rgba c, float intensity) {
  return {srgb_to_linear(c.r) * intensity, srgb_to_linear(c.g) * intensity, srgb_to_linear(c.b) * intensity, c.a};
}

PackedSpot pack_spot(const SpotLight& s) {
  Vec3 d = normalize(s.direction);
  float half = std::min(s.angle_deg, 180.0f) * 0.5f * kDegToRad;
  bool point = s.angle_deg >= 180;
  float outer = point ? -2.0f : std::cos(half);
  float inner = point ? -1.5f : std::cos(half * 0.8f);
  float range = std::max(s.range, 1e-3f);
  const Rgba c = linear_light(s.color, s.intensity);
  return {{s.position.x, s.position.y, s.position.z, 1.0f / (range * range)},
          {d.x, d.y, d.z, outer},
          {c.r, c.g, c.b, 1.0f / std::max(inner - outer, 1e-4f)}};
}

void choose_spots(const std::vector<SpotLight>& spots, const std::array<Plane, 6>& planes, Vec3 camera,
                  std::vector<size_t>& out) {
  out.clear();
  for (size_t i = 0; i < spots.size() && out.size() < kMaxSpotLights; ++i)
    if (spots[i].range > 0 && sphere_visible(planes, spots[i].position, spots[i].range)) out.push_back(i);
  auto reach = [&](size_t i) { return length(spots[i].position - camera) - spots[i].range; };
  std::sort(out.begin(), out.end(), [&](size_t a, size_t b) { return reach(a) < reach(b); });
}

bool mirror_view(const DrawCamera& eye, float aspect, const std::array<Vec3, 4>& corners, Vec3 normal, float fov_deg,
                 MirrorView& out) {
  Vec3 centre{};
  for (const Vec3& c : corners) centre = centre + c * 0.25f;
  const Vec3 sight = centre - eye.position;
  if (dot(sight, normal) >= 0 || length(sight) < 1e-3f) return false;  // its back is turned to the eye
  const Mat4 vp = perspective(eye.fov_y_deg, aspect, eye.near_clip, eye.far_clip) * view_matrix(eye);
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  for (const Vec3& c : corners) {
    const float cx = vp.at(0, 0) * c.x + vp.at(0, 1) * c.y + vp.at(0, 2) * c.z + vp.at(0, 3);
    const float cy = vp.at(1, 0) * c.x + vp.at(1, 1) * c.y + vp.at(1, 2) * c.z + vp.at(1, 3);
    const float cw = vp.at(3, 0) * c.x + vp.at(3, 1) * c.y + vp.at(3, 2) * c.z + vp.at(3, 3);
    if (cw < eye.near_clip) return false;
    x0 = std::min(x0, cx / cw), x1 = std::max(x1, cx / cw);
    y0 = std::min(y0, cy / cw), y1 = std::max(y1, cy / cw);
  }
  // Inside its frame: a tenth in from each side, and only what is on screen.
  const float ix = (x1 - x0) * 0.1f, iy = (y1 - y0) * 0.1f;
  x0 = std::max(x0 + ix, -1.0f), x1 = std::min(x1 - ix, 1.0f);
  y0 = std::max(y0 + iy, -1.0f), y1 = std::min(y1 - iy, 1.0f);
  if (x1 - x0 < 0.01f || y1 - y0 < 0.01f) return false;
  out.x = (x0 + 1) * 0.5f;
  out.w = (x1 - x0) * 0.5f;
  out.y = (1 - y1) * 0.5f;
  out.h = (y1 - y0) * 0.5f;
  const Vec3 d = normalize(sight);
  const Vec3 back = d - normal * (2 * dot(d, normal));
  out.camera.position = centre;
  out.camera.rotation = Quat::look_rotation(back, {0, 1, 0});
  out.camera.fov_y_deg = fov_deg;
  out.camera.near_clip = 0.3f;
  out.camera.far_clip = std::min(eye.far_clip, 300.0f);
  return true;
}

EdgeSmoothing choose_edge_smoothing(int msaa_samples, bool fxaa, int driver_max_samples) {
  if (msaa_samples > 1 && driver_max_samples > 1) return EdgeSmoothing::multisample;
  return msaa_samples > 1 || fxaa ? EdgeSmoothing::after_drawing : EdgeSmoothing::none;
}

bool wants_shadow_map(const FrameDrawList& f) {
  return f.shadows.enabled && f.sun.enabled && f.shadows.map_size > 0;
}

Mat4 sun_matrix(const FrameDrawList& f, Vec3 forward, int map_size) {
  const float extent = std::max(f.shadows.map_extent, 1.0f);
  Vec3 flat{forward.x, 0, forward.z};
  flat = length(flat) > 1e-3f ? normalize(flat) : Vec3{0, 0, 1};
  Vec3 centre = f.camera.position + flat * (extent * 0.6f);
  centre.y = f.shadows.plane_y;
  Vec3 d = normalize(f.sun.direction);
  if (d.y > -0.2f) d = normalize(Vec3{d.x, -0.2f, d.z});  // a low sun would stretch the map thin
  DrawCamera sun;
  sun.rotation = Quat::look_rotation(d, std::fabs(d.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
  constexpr float kBack = 150;  // metres from the square's centre back towards the sun
  sun.position = centre - d * kBack;
  Mat4 view = view_matrix(sun);
  const float texel = 2 * extent / static_cast<float>(std::max(map_size, 1));
  view.at(0, 3) = std::round(view.at(0, 3) / texel) * texel;
  view.at(1, 3) = std::round(view.at(1, 3) / texel) * texel;
  Mat4 ortho = Mat4::identity();
  const float n = 1, far = 2 * kBack;
  ortho.at(0, 0) = 1 / extent;
  ortho.at(1, 1) = 1 / extent;
  ortho.at(2, 2) = -2 / (far - n);
  ortho.at(2, 3) = -(far + n) / (far - n);
  return ortho * view;
}

void pack_instance(const MeshInstance& mi, InstanceData& d) {
  std::memcpy(d.world, mi.world, sizeof d.world);
  d.color[0] = mi.color.r;
  d.color[1] = mi.color.g;
  d.color[2] = mi.color.b;
  d.color[3] = mi.color.a;
  // Below zero: the glass is left out (the vertex program drops its triangles).
  d.emissive = mi.emissive ? 1.0f : mi.see_through ? -1.0f : 0.0f;
}

int MeshPlan::pixel_spots() const { return static_cast<int>(std::min<size_t>(spots.size(), kMaxPixelSpots)); }

namespace {
bool is_block(MeshKind k) { return is_building(k) || is_sight(k); }
}  // namespace

void MeshPlanner::plan(const FrameDrawList& f, int width, int height, const MeshExtents& extents, int shadow_map_size,
                       MeshPlan& out) {
  plan(f, f.camera, width, height, extents, shadow_map_size, out);
}

void MeshPlanner::plan(const FrameDrawList& f, const DrawCamera& cam, int width, int height, const MeshExtents& extents, int shadow_map_size,
                       MeshPlan& out) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  out.aspect = static_cast<float>(width) / static_cast<float>(height);
  out.proj = perspective(cam.fov_y_deg, out.aspect, cam.near_clip, cam.far_clip);
  out.view_proj = out.proj * view_matrix(cam);
  // Culling stops at the fog's end: anything wholly past it would be drawn as plain fog colour.
  const float cull_far = f.fog.enabled ? std::clamp(f.fog.end, cam.near_clip * 2, cam.far_clip) : cam.far_clip;
  const std::array<Plane, 6> planes =
      frustum_planes(perspective(cam.fov_y_deg, out.aspect, cam.near_clip, cull_far) * view_matrix(cam));
  const Vec3 forward = cam.rotation.rotate({0, 0, 1});
  out.shadows = f.shadows.enabled && f.sun.enabled;
  out.mapping = wants_shadow_map(f) && shadow_map_size > 0;
  out.sun_view_proj = Mat4::identity();
  out.sun_lookup = Mat4::identity();
  std::array<Plane, 6> sun_planes{};
  if (out.mapping) {
    out.sun_view_proj = sun_matrix(f, forward, shadow_map_size);
    sun_planes = frustum_planes(out.sun_view_proj);
    // Clip space to texture space: x, y and depth from -1..1 to 0..1.
    Mat4 bias = Mat4::identity();
    for (int i = 0; i < 3; ++i) {
      bias.at(i, i) = 0.5f;
      bias.at(i, 3) = 0.5f;
    }
    out.sun_lookup = bias * out.sun_view_proj;
  }
  out.planar = planar_shadow(f.sun.direction, f.shadows.plane_y + 0.02f);
  const Mat4& shadow = out.planar;
  // How far a flattened shadow can reach sideways per metre of caster height.
  const float shadow_reach = std::hypot(shadow.at(0, 1), shadow.at(2, 1));

  // Cull to the view, bucket by mesh, and sort near to far so hidden pixels fail the depth test
  // before they are shaded; blended ones go far to near after the opaque ones.
  const float pixels_per_unit = static_cast<float>(height) * 0.5f / std::tan(cam.fov_y_deg * kDegToRad * 0.5f);
  // Lights whose reach misses the view are dropped; the nearest of the rest get per-pixel light.
  choose_spots(f.spots, planes, cam.position, out.spots);
  const size_t spot_count = out.spots.size();
  for (auto& b : by_slot_) b.clear();
  for (auto& c : casters_) c.clear();
  blended_.clear();
  for (const MeshInstance& mi : f.meshes) {
    if (mi.color.a <= 0) continue;
    Vec3 p{mi.world[12], mi.world[13], mi.world[14]};
    float r = bounding_radius(mi, extents[static_cast<size_t>(mi.kind)]);
    const size_t slot = slot_of(mi.kind, choose_detail(cam, pixels_per_unit, mi.kind, p, r));
    // A shadow is a dark outline: the low mesh draws the same one (a building's panes sit in its
    // walls) for fewer triangles, which software GL sets up one by one on the program's thread.
    const size_t caster_slot = has_low_detail(mi.kind) ? slot_of(mi.kind, MeshDetail::low) : slot;
    if (out.mapping && mi.cast_shadow) {
      if (sphere_visible(sun_planes, p, r)) casters_[caster_slot].push_back(&mi);
    } else if (out.shadows && mi.cast_shadow && !is_block(mi.kind)) {
      // (Flattened, a tall block's shadow would be a huge dark polygon costing a full-screen pass.)
      Vec3 sp{p.x + shadow.at(0, 1) * (p.y - f.shadows.plane_y), f.shadows.plane_y, p.z + shadow.at(2, 1) * (p.y - f.shadows.plane_y)};
      float sr = r * (1 + shadow_reach);
      if (dot(sp - cam.position, forward) - sr < f.shadows.max_distance && sphere_visible(planes, sp, sr))
        casters_[caster_slot].push_back(&mi);
    }
    if (!sphere_visible(planes, p, r)) continue;
    Vec3 d = p - cam.position;
    float key = dot(d, d);
    if (mi.color.a < 1) {
      blended_.push_back({key, &mi, slot});
      continue;
    }
    bool in_reach = false;
    for (size_t i = 0; i < spot_count && !in_reach; ++i) {
      const SpotLight& sl = f.spots[out.spots[i]];
      in_reach = length(p - sl.position) < r + sl.range;
    }
    // The shadow lookup costs every pixel: only what the map covers pays for it.
    // Blocks' walls facing away from the sun are dark already; the map is for what stands on the street.
    const bool beyond = out.mapping && !in_reach && (is_block(mi.kind) || !sphere_visible(sun_planes, p, r));
    const Group group = in_reach ? kSpotLit : beyond ? kBeyondMap : kUnderMap;
    by_slot_[group * kMeshSlotCount + slot].push_back({key, &mi});
  }

  out.instances.clear();
  out.spot_lit.clear();
  out.sunlit.clear();
  out.beyond_map.clear();
  out.casters.clear();
  out.blended.clear();
  auto near_first = [](const Sorted& a, const Sorted& b) { return a.key < b.key; };
  auto add_run = [&](std::vector<DrawRun>& runs, size_t slot, size_t first) {
    if (out.instances.size() > first) runs.push_back({slot, first, out.instances.size() - first});
  };
  // Groups in draw order: spot-lit ones first (they are the near ones), then those under the
  // shadow map, then those beyond it; within each, meshes in draw order, full detail before low.
  const std::pair<Group, std::vector<DrawRun>*> groups[] = {
      {kSpotLit, &out.spot_lit}, {kUnderMap, &out.sunlit}, {kBeyondMap, &out.beyond_map}};
  for (const auto& [group, runs] : groups)
    for (MeshKind kind : kMeshDrawOrder)
      for (MeshDetail detail : {MeshDetail::full, MeshDetail::low}) {
        const size_t slot = slot_of(kind, detail);
        auto& bucket = by_slot_[group * kMeshSlotCount + slot];
        std::sort(bucket.begin(), bucket.end(), near_first);
        const size_t first = out.instances.size();
        for (const Sorted& s : bucket) pack_instance(*s.mi, out.instances.emplace_back());
        add_run(*runs, slot, first);
      }
  for (size_t slot = 0; slot < kMeshSlotCount; ++slot) {
    const size_t first = out.instances.size();
    for (const MeshInstance* mi : casters_[slot]) pack_instance(*mi, out.instances.emplace_back());
    add_run(out.casters, slot, first);
  }
  std::sort(blended_.begin(), blended_.end(), [](const Blended& a, const Blended& b) { return a.key > b.key; });
  // Consecutive instances of one kind share a draw; order between kinds is kept.
  for (size_t i = 0; i < blended_.size();) {
    const size_t first = out.instances.size();
    size_t j = i;
    for (; j < blended_.size() && blended_[j].slot == blended_[i].slot; ++j)
      pack_instance(*blended_[j].mi, out.instances.emplace_back());
    add_run(out.blended, blended_[i].slot, first);
    i = j;
  }
}

}  // namespace busline
