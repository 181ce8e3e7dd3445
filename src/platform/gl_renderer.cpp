#include "platform/gl_renderer.h"

#include "platform/gl_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "platform/text_atlas.h"

namespace busline {

void FrameDrawList::add_fill(const CanvasFill& f, CanvasRect clip) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::fill;
  item.fill = f;
  item.clip = clip;
  canvas.push_back(std::move(item));
}

void FrameDrawList::add_text(CanvasText t, CanvasRect clip) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::text;
  item.text = std::move(t);
  item.clip = clip;
  canvas.push_back(std::move(item));
}

void compose_world(Vec3 p, Quat q, Vec3 s, float m[16]) {
  Vec3 c0 = q.rotate({1, 0, 0}) * s.x, c1 = q.rotate({0, 1, 0}) * s.y, c2 = q.rotate({0, 0, 1}) * s.z;
  const float v[16] = {c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, p.x, p.y, p.z, 1};
  std::memcpy(m, v, sizeof v);
}

namespace {

// Column-major 4×4.
struct Mat4 {
  std::array<float, 16> m{};
  float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  static Mat4 identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
  }
  Mat4 operator*(const Mat4& b) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(i, k) * b.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
};

// World to GL eye space. The engine's camera looks along +z; GL's eye looks along -z, so the
// third row is negated. That mirror flips winding: outward-CCW triangles appear clockwise.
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

// Flattens geometry onto y = h along the light's travel direction d.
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

// One source, three programs: LIT (sun and ambient, the common case), SPOTS (adds per-pixel
// spot lights for night) and SHADOW (flattened casters). Software GL pays for every varying and
// every fragment instruction, so the common path interpolates one colour and one depth.
// Light from one spot (or point) light, shared by the per-vertex and per-pixel paths.
const char* kSpotFunction = R"(
vec3 spot(vec4 pos, vec4 dir, vec4 col, vec3 p, vec3 n) {
  vec3 to_light = pos.xyz - p;
  float d2 = dot(to_light, to_light);
  vec3 l = to_light * inversesqrt(max(d2, 1e-8));
  float fall = clamp(1.0 - d2 * pos.w, 0.0, 1.0);
  float cone = clamp((dot(-l, dir.xyz) - dir.w) * col.w, 0.0, 1.0);
  return col.rgb * (fall * fall * cone * max(dot(n, l), 0.0));
}
)";

const char* kMeshVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec4 i_m1;
layout(location = 4) in vec4 i_m2;
layout(location = 5) in vec4 i_m3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in float i_emissive;
layout(location = 8) in vec4 a_color;  // rgb, share of the instance colour it takes
uniform mat4 u_view_proj;
uniform vec3 u_camera;
uniform vec3 u_forward;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
uniform float u_window_glow;  // 0 by day, 1 at night: lit windows shine
uniform mat4 u_shadow;
out vec4 v_color;
out float v_depth;
#ifdef SHADOWMAP
uniform mat4 u_sun_vp;  // world to the sun's shadow map, 0..1
out vec3 v_shadow;
out vec3 v_sun;         // the sunlit share of the colour, dimmed where the map says shadow
#endif
#ifdef SPOTS
uniform vec4 u_vspot_pos[8];  // lights beyond the per-pixel ones, lit per vertex
uniform vec4 u_vspot_dir[8];
uniform vec4 u_vspot_col[8];
out vec3 v_world;
flat out vec3 v_normal;  // per face: cheaper than interpolating, and exact for the flat shapes
flat out vec3 v_base;
#endif
void main() {
  mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = model * vec4(a_pos, 1.0);
#if defined(SHADOW) || defined(DEPTH)
#ifdef SHADOW
  world = u_shadow * world;
#endif
  v_color = vec4(0.0);
#else
  // Inverse-transpose for rotation × scale without building a matrix inverse per vertex.
  vec3 s2 = vec3(dot(i_m0.xyz, i_m0.xyz), dot(i_m1.xyz, i_m1.xyz), dot(i_m2.xyz, i_m2.xyz));
  vec3 n = normalize(mat3(model) * (a_normal / max(s2, vec3(1e-8))));
  // Sun and sky-tinted ambient per vertex: faces are flat, so this costs nothing visible.
  vec3 lit = i_emissive > 0.5 ? vec3(1.0) : u_ambient * (0.8 + 0.2 * n.y) + u_sun_color * max(dot(n, u_to_sun), 0.0);
  // a: 1 painted (takes the instance colour), 0 its own colour, 0.5 a window (glass by day; lit
  // at night where r says so).
  float window = step(0.25, a_color.a) * step(a_color.a, 0.75);
  vec3 base = window > 0.5 ? vec3(0.12, 0.15, 0.2) : a_color.rgb * mix(vec3(1.0), i_color.rgb, step(0.75, a_color.a));
  float glow = window * a_color.r * u_window_glow;
#ifdef SHADOWMAP
  // Sun and sky kept apart so the map can take the sun away per pixel; the lookup point is
  // pushed off the surface a little so faces do not shadow themselves.
  vec3 sky = i_emissive > 0.5 ? vec3(1.0) : u_ambient * (0.8 + 0.2 * n.y);
  v_sun = i_emissive > 0.5 ? vec3(0.0) : base * u_sun_color * max(dot(n, u_to_sun), 0.0);
  v_shadow = (u_sun_vp * vec4(world.xyz + n * 0.08, 1.0)).xyz;
  v_color = vec4(mix(base * sky, vec3(1.0, 0.82, 0.5), glow), i_color.a);
#else
  v_color = vec4(mix(base * lit, vec3(1.0, 0.82, 0.5), glow), i_color.a);
#endif
#ifdef SPOTS
  v_world = world.xyz;
  v_normal = n;
  v_base = i_emissive > 0.5 ? vec3(0.0) : base;
  vec3 vlight = vec3(0.0);
  for (int i = 0; i < 8; ++i) vlight += spot(u_vspot_pos[i], u_vspot_dir[i], u_vspot_col[i], world.xyz, n);
  v_color.rgb += v_base * vlight;
#endif
#endif
  // Eye-space depth is linear across a triangle, so fog stays right on huge ground quads.
  v_depth = dot(world.xyz - u_camera, u_forward);
  gl_Position = u_view_proj * world;
}
)";

const char* kMeshFs = R"(
in vec4 v_color;
in float v_depth;
#ifdef SPOTS
in vec3 v_world;
flat in vec3 v_normal;
flat in vec3 v_base;
uniform vec4 u_spot_pos[PIXEL_SPOTS];  // xyz, 1 / range²
uniform vec4 u_spot_dir[PIXEL_SPOTS];  // xyz, cos of the outer half-angle
uniform vec4 u_spot_col[PIXEL_SPOTS];  // rgb × intensity, 1 / (cos inner - cos outer)
#endif
#ifdef SHADOWMAP
uniform highp sampler2DShadow u_shadow_map;
uniform float u_shadow_strength;  // 0 off .. 1 the map's shadow takes all the sun
in vec3 v_shadow;
in vec3 v_sun;
#endif
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, 1 / (end - start), enabled
uniform vec3 u_shadow_opacity;  // opacity, fade start depth, 1 / fade length
layout(location = 0) out vec4 o_color;
void main() {
  float fog = u_fog.z * clamp((v_depth - u_fog.x) * u_fog.y, 0.0, 1.0);
#if defined(DEPTH)
  o_color = vec4(0.0);
#elif defined(SHADOW)
  float fade = 1.0 - clamp((v_depth - u_shadow_opacity.y) * u_shadow_opacity.z, 0.0, 1.0);
  o_color = vec4(0.0, 0.0, 0.0, u_shadow_opacity.x * fade * (1.0 - fog));
#else
  vec3 c = v_color.rgb;
#ifdef SHADOWMAP
  // Outside the map (far from the camera) everything is sunlit; the hardware compare filters 2×2.
  vec2 q = abs(v_shadow.xy - 0.5);
  float inside = step(max(q.x, q.y), 0.5) * u_shadow_strength;
  c += v_sun * (1.0 - inside * (1.0 - texture(u_shadow_map, v_shadow)));
#endif
#ifdef SPOTS
  vec3 light = vec3(0.0);
  // A constant count lets the compiler unroll; software GL runs dynamic loops poorly.
  for (int i = 0; i < PIXEL_SPOTS; ++i) light += spot(u_spot_pos[i], u_spot_dir[i], u_spot_col[i], v_world, v_normal);
  c += v_base * light;
#endif
  o_color = vec4(mix(c, u_fog_color, fog), v_color.a);
#endif
}
)";

// The sky is a coarse screen-space grid coloured per vertex: the gradient is smooth, and per-pixel
// work on a full-screen pass is what software GL can least afford.
const char* kSkyVs = R"(
layout(location = 0) in vec2 a_pos;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled by tan(fov / 2) × aspect
uniform vec3 u_up;     // scaled by tan(fov / 2)
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_fog_color;
uniform float u_fog_on;
out vec3 v_color;
void main() {
  vec3 d = normalize(u_forward + a_pos.x * u_right + a_pos.y * u_up);
  vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, pow(d.y, 0.6)) : mix(u_horizon, u_ground, min(-d.y * 5.0, 1.0));
  // Let fogged geometry fade into the sky instead of meeting it at a hard line.
  v_color = mix(c, u_fog_color, u_fog_on * (1.0 - smoothstep(0.0, 0.2, abs(d.y))));
  gl_Position = vec4(a_pos, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(
in vec3 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// Stars: fixed directions drawn as points at infinite distance, added onto the night sky.
const char* kStarVs = R"(
layout(location = 0) in vec4 a_dir;  // unit direction, brightness
uniform mat4 u_rot_proj;  // projection × view rotation (no translation)
uniform float u_stars;
out float v_bright;
void main() {
  vec4 p = u_rot_proj * vec4(a_dir.xyz, 1.0);
  gl_Position = p.xyww;  // depth 1: only where the sky shows
  gl_PointSize = 2.0;
  v_bright = a_dir.w * u_stars * smoothstep(0.02, 0.2, a_dir.y);
}
)";

const char* kStarFs = R"(
in float v_bright;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(vec3(v_bright), 1.0); }
)";

const char* kCanvasVs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec4 a_shape;  // half width, half height, corner radius, border width
layout(location = 3) in vec4 a_fill;
layout(location = 4) in vec4 a_border;
layout(location = 5) in vec3 a_uv_mode;
uniform vec2 u_screen;
out vec2 v_local;
out vec4 v_shape;
out vec4 v_fill;
out vec4 v_border;
out vec3 v_uv_mode;
void main() {
  v_local = a_local;
  v_shape = a_shape;
  v_fill = a_fill;
  v_border = a_border;
  v_uv_mode = a_uv_mode;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Panels and glyphs use separate programs: software GL would otherwise run both paths of a
// branch for every pixel, paying a texture fetch on every panel pixel.
const char* kCanvasFillFs = R"(
in vec2 v_local;
in vec4 v_shape;
in vec4 v_fill;
in vec4 v_border;
layout(location = 0) out vec4 o_color;
void main() {
  // Signed distance to the rounded rectangle, in pixels (negative inside).
  float r = min(v_shape.z, min(v_shape.x, v_shape.y));
  vec2 q = abs(v_local) - v_shape.xy + r;
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 c = v_fill;
  if (v_shape.w > 0.0) c = mix(c, v_border, clamp(d + v_shape.w + 0.5, 0.0, 1.0));
  o_color = vec4(c.rgb, c.a * cover);
}
)";

const char* kCanvasTextFs = R"(
in vec4 v_fill;
in vec3 v_uv_mode;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(v_fill.rgb, v_fill.a * texture(u_atlas, v_uv_mode.xy).r); }
)";

GLuint compile(GLenum type, const std::string& src, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs, const char* defines, std::string& err) {
  const std::string head =
      GlRenderer::shader_version_line() + "precision highp float;\nprecision highp int;\n" + defines;
  GLuint v = compile(GL_VERTEX_SHADER, head + vs, err);
  GLuint f = compile(GL_FRAGMENT_SHADER, head + fs, err);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err += std::string("link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct InstanceData {
  float world[16];
  float color[4];
  float emissive;
};
constexpr int kInstanceFloats = 21;
static_assert(sizeof(InstanceData) == kInstanceFloats * sizeof(float));

struct CanvasVertex {
  float pos[2];
  float local[2];
  float shape[4];
  uint8_t fill[4];
  uint8_t border[4];
  float uv_mode[3];
};

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
};

// Programs: lit, shadow, then spot-lit with 1..kMaxPixelSpots per-pixel lights (built on first use).
constexpr int kMaxPixelSpots = 4;  // each costs roughly a full-screen pass on software GL
// Then the sun's depth pass, then the lit and spot-lit programs again reading the sun's shadow map.
enum MeshPass {
  kLitPass,
  kShadowPass,
  kSpotPass1,
  kDepthPass = kSpotPass1 + kMaxPixelSpots,
  kMappedLit,
  kProgramCount = kMappedLit + 2 + kMaxPixelSpots
};
/// The shadow-mapped twin of a lit or spot-lit pass.
int mapped(int pass) { return kMappedLit + pass; }
std::string pass_defines(int pass) {
  std::string out;
  if (pass == kDepthPass) return "#define DEPTH\n";
  if (pass >= kMappedLit) {
    out = "#define SHADOWMAP\n";
    pass -= kMappedLit;
  }
  if (pass == kLitPass) return out;
  if (pass == kShadowPass) return "#define SHADOW\n";
  return out + "#define SPOTS\n#define PIXEL_SPOTS " + std::to_string(pass - kSpotPass1 + 1) + "\n";
}
constexpr int kPassCount = kProgramCount;

/// Spot light packed for the shaders' spot().
struct PackedSpot {
  float pos[4];  // xyz, 1 / range²
  float dir[4];  // xyz, cos of the outer half-angle
  float col[4];  // rgb × intensity, 1 / (cos inner − cos outer)
};

PackedSpot pack_spot(const SpotLight& s) {
  Vec3 d = normalize(s.direction);
  float half = std::min(s.angle_deg, 180.0f) * 0.5f * kDegToRad;
  bool point = s.angle_deg >= 180;
  float outer = point ? -2.0f : std::cos(half);
  float inner = point ? -1.5f : std::cos(half * 0.8f);
  float range = std::max(s.range, 1e-3f);
  return {{s.position.x, s.position.y, s.position.z, 1.0f / (range * range)},
          {d.x, d.y, d.z, outer},
          {s.color.r * s.intensity, s.color.g * s.intensity, s.color.b * s.intensity, 1.0f / std::max(inner - outer, 1e-4f)}};
}

// Big ground planes last, so the objects standing on them have already claimed their pixels.
constexpr MeshKind kDrawOrder[kMeshKindCount] = {
    MeshKind::bus_city,  MeshKind::bus_lowfloor, MeshKind::bus_articulated, MeshKind::bus_doubledecker,
    MeshKind::bus_coach, MeshKind::bus_minibus,  MeshKind::bus_school,      MeshKind::bus_door,
    MeshKind::torso,     MeshKind::limb,         MeshKind::wheel,           MeshKind::building,
    MeshKind::building_low, MeshKind::street_lamp, MeshKind::bus_shelter, MeshKind::road_sign,
    // Paint and paving before the road and pavement boxes they lie on, which then fail the depth test there.
    MeshKind::street,    MeshKind::street_plain, MeshKind::street_bend,     MeshKind::zebra, MeshKind::box,
    MeshKind::wedge,     MeshKind::cylinder,     MeshKind::capsule,         MeshKind::sphere,
    MeshKind::plane};
// A kind missing here would never be drawn (its slot reads as a second box): each exactly once.
constexpr bool draws_every_kind_once() {
  for (int k = 0; k < kMeshKindCount; ++k) {
    int seen = 0;
    for (MeshKind d : kDrawOrder) seen += static_cast<int>(d) == k;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(draws_every_kind_once(), "kDrawOrder must list every MeshKind once");

// One GPU mesh per kind and detail level.
constexpr int kSlotCount = kMeshKindCount * 2;
constexpr size_t slot_of(MeshKind kind, MeshDetail detail) {
  return static_cast<size_t>(kind) * 2 + (detail == MeshDetail::low ? 1 : 0);
}
// Round shapes whose bounding sphere is smaller than this on screen use the low-detail mesh.

constexpr int kSkyGridX = 16, kSkyGridY = 12;
constexpr int kStarCount = 700;

struct Plane {
  float a, b, c, d;
};

// The six clip planes of a view-projection matrix, normalised (inside: dot >= 0).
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

/// Half extents of each mesh about its origin, measured from its vertices when it is uploaded.
struct Extents {
  float x = 0.5f, y = 0.5f, z = 0.5f;
};

// Bounding sphere of a mesh under its world matrix.
float bounding_radius(const MeshInstance& mi, const Extents& e) {
  auto sq = [&](int col) {
    const float* c = mi.world + col * 4;
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  };
  return std::sqrt(e.x * e.x * sq(0) + e.y * e.y * sq(1) + e.z * e.z * sq(2));
}

// Round shapes (and the modelled round parts) have a cheaper version for far away.
bool has_low_detail(MeshKind k) {
  return k == MeshKind::sphere || k == MeshKind::capsule || k == MeshKind::cylinder || k == MeshKind::wheel ||
         k == MeshKind::limb || k == MeshKind::building || k == MeshKind::building_low;
}

// Buildings drop their window panes sooner: a pane a few pixels wide is not worth its triangles.
float low_detail_pixels(MeshKind k) {
  return k == MeshKind::building || k == MeshKind::building_low ? 90.0f : 10.0f;
}

}  // namespace

struct GlRenderer::Impl {
  TextAtlas* text = nullptr;
  std::string error;
  RendererStats stats;

  struct MeshUniforms {
    GLint view_proj, camera, forward, to_sun, sun_color, ambient, shadow, fog_color, fog, shadow_opacity, spot_pos,
        spot_dir, spot_col, vspot_pos, vspot_dir, vspot_col, sun_vp, shadow_map, shadow_strength, window_glow;
  };
  std::array<GLuint, kPassCount> mesh_prog{};
  std::array<bool, kPassCount> program_tried{};
  std::array<MeshUniforms, kPassCount> mu{};
  GLuint sky_prog = 0, star_prog = 0, fill_prog = 0, text_prog = 0;
  std::array<GpuMesh, kSlotCount> meshes{};
  std::array<Extents, kMeshKindCount> extents{};
  GLuint instance_vbo = 0;
  size_t instance_capacity = 0;  // bytes
  GLuint sky_vao = 0, sky_vbo = 0, sky_ibo = 0;
  GLsizei sky_index_count = 0;
  GLuint star_vao = 0, star_vbo = 0;
  GLuint canvas_vao = 0, canvas_vbo = 0, canvas_ibo = 0;
  size_t canvas_vbo_capacity = 0, canvas_ibo_capacity = 0;
  GLuint atlas_tex = 0;
  int atlas_revision = -1;
  // The sun's shadow map: a depth texture compared on lookup, and its framebuffer.
  GLuint shadow_tex = 0, shadow_fbo = 0;
  int shadow_size = 0;
  bool shadow_failed = false;
  Mat4 sun_lookup = Mat4::identity();

  struct SkyUniforms {
    GLint forward, right, up, top, horizon, ground, fog_color, fog_on;
  } su{};
  GLint star_rot_proj = -1, star_amount = -1;
  GLint fill_screen = -1, text_screen = -1, text_atlas = -1;

  // Per-frame scratch, kept to avoid reallocating.
  struct Sorted {
    float key;
    const MeshInstance* mi;
  };
  std::vector<InstanceData> instances;
  struct Blended {
    float key;
    const MeshInstance* mi;
    size_t slot;
  };
  /// Opaque instances per mesh slot: first those under the sun's shadow map (or all, without one),
  /// then those within reach of a spot light, then those beyond the map (lit without it).
  std::array<std::vector<Sorted>, kSlotCount * 3> by_slot;
  std::array<std::vector<const MeshInstance*>, kSlotCount> casters;
  std::vector<Blended> blended;
  /// This frame's spot lights (at most kMaxSpotLights), nearest the camera first.
  std::vector<size_t> spot_order;
  std::vector<CanvasVertex> canvas_vertices;
  std::vector<uint32_t> canvas_indices;
  /// A run of canvas quads drawn with one program and one clip.
  struct CanvasBatch {
    size_t first_index, index_count;
    bool text;
    bool clipped;
    CanvasRect clip;
  };
  std::vector<CanvasBatch> canvas_batches;
  std::vector<GlyphQuad> glyphs;

  bool programs_ok() const {
    return mesh_prog[kLitPass] && mesh_prog[kShadowPass] && sky_prog && star_prog && fill_prog && text_prog;
  }

  bool build_mesh_program(int pass) {
    GLuint p = mesh_prog[static_cast<size_t>(pass)] =
        link((std::string(kSpotFunction) + kMeshVs).c_str(), (std::string(kSpotFunction) + kMeshFs).c_str(),
             pass_defines(pass).c_str(), error);
    auto u = [&](const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
    mu[static_cast<size_t>(pass)] = {u("u_view_proj"), u("u_camera"),      u("u_forward"),          u("u_to_sun"),
                                     u("u_sun_color"), u("u_ambient"),     u("u_shadow"),           u("u_fog_color"),
                                     u("u_fog"),       u("u_shadow_opacity"), u("u_spot_pos"),       u("u_spot_dir"),
                                     u("u_spot_col"),  u("u_vspot_pos"),   u("u_vspot_dir"),        u("u_vspot_col"),
                                     u("u_sun_vp"),    u("u_shadow_map"),  u("u_shadow_strength"),
                                     u("u_window_glow")};
    return p != 0;
  }

  bool build() {
    build_mesh_program(kLitPass);
    build_mesh_program(kShadowPass);
    // Built now rather than on first use: compiling mid-level stalls a frame.
    program(kDepthPass);
    program(mapped(kLitPass));
    sky_prog = link(kSkyVs, kSkyFs, "", error);
    star_prog = link(kStarVs, kStarFs, "", error);
    fill_prog = link(kCanvasVs, kCanvasFillFs, "", error);
    text_prog = link(kCanvasVs, kCanvasTextFs, "", error);
    if (!programs_ok()) {
      log_error("renderer: " + error);
      return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    su = {u(sky_prog, "u_forward"), u(sky_prog, "u_right"),     u(sky_prog, "u_up"),       u(sky_prog, "u_top"),
          u(sky_prog, "u_horizon"), u(sky_prog, "u_ground"),    u(sky_prog, "u_fog_color"), u(sky_prog, "u_fog_on")};
    star_rot_proj = u(star_prog, "u_rot_proj");
    star_amount = u(star_prog, "u_stars");
    fill_screen = u(fill_prog, "u_screen");
    text_screen = u(text_prog, "u_screen");
    text_atlas = u(text_prog, "u_atlas");

    glGenBuffers(1, &instance_vbo);
    for (int k = 0; k < kSlotCount; ++k) {
      MeshData data = make_mesh(static_cast<MeshKind>(k / 2), k % 2 ? MeshDetail::low : MeshDetail::full);
      GpuMesh& m = meshes[static_cast<size_t>(k)];
      glGenVertexArrays(1, &m.vao);
      glBindVertexArray(m.vao);
      glGenBuffers(1, &m.vbo);
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
      glEnableVertexAttribArray(8);
      glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
      if (k % 2 == 0) {
        Extents e{0, 0, 0};
        for (const MeshVertex& v : data.vertices) {
          e.x = std::max(e.x, std::fabs(v.position[0]));
          e.y = std::max(e.y, std::fabs(v.position[1]));
          e.z = std::max(e.z, std::fabs(v.position[2]));
        }
        extents[static_cast<size_t>(k / 2)] = e;
      }
      glGenBuffers(1, &m.ibo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
      m.index_count = static_cast<GLsizei>(data.indices.size());
      for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
      }
    }

    // Sky grid over the whole screen in normalised device coordinates.
    std::vector<float> grid;
    std::vector<uint16_t> grid_idx;
    for (int y = 0; y <= kSkyGridY; ++y)
      for (int x = 0; x <= kSkyGridX; ++x) {
        grid.push_back(-1.0f + 2.0f * static_cast<float>(x) / kSkyGridX);
        grid.push_back(-1.0f + 2.0f * static_cast<float>(y) / kSkyGridY);
      }
    for (int y = 0; y < kSkyGridY; ++y)
      for (int x = 0; x < kSkyGridX; ++x) {
        auto id = [](int gx, int gy) { return static_cast<uint16_t>(gy * (kSkyGridX + 1) + gx); };
        grid_idx.insert(grid_idx.end(), {id(x, y), id(x + 1, y), id(x + 1, y + 1), id(x, y), id(x + 1, y + 1), id(x, y + 1)});
      }
    sky_index_count = static_cast<GLsizei>(grid_idx.size());
    glGenVertexArrays(1, &sky_vao);
    glBindVertexArray(sky_vao);
    glGenBuffers(1, &sky_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, sky_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &sky_ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sky_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid_idx.size() * sizeof(uint16_t)), grid_idx.data(),
                 GL_STATIC_DRAW);

    // Star directions spread over the upper hemisphere, the same every run.
    std::vector<float> stars;
    uint32_t seed = 0x5eed;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < kStarCount; ++i) {
      float y = rnd(), a = rnd() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - y * y));
      stars.insert(stars.end(), {r * std::cos(a), y, r * std::sin(a), 0.35f + 0.65f * rnd() * rnd()});
    }
    glGenVertexArrays(1, &star_vao);
    glBindVertexArray(star_vao);
    glGenBuffers(1, &star_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, star_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);

    glGenVertexArrays(1, &canvas_vao);
    glBindVertexArray(canvas_vao);
    glGenBuffers(1, &canvas_vbo);
    glGenBuffers(1, &canvas_ibo);
    glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ibo);
    auto attr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t off) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, type, norm, sizeof(CanvasVertex), reinterpret_cast<void*>(off));
    };
    attr(0, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, pos));
    attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, local));
    attr(2, 4, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, shape));
    attr(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, fill));
    attr(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, border));
    attr(5, 3, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, uv_mode));
    glBindVertexArray(0);

    glGenTextures(1, &atlas_tex);
    glBindTexture(GL_TEXTURE_2D, atlas_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t blank = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &blank);
    return true;
  }

  void release() {
    for (GpuMesh& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    GLuint bufs[] = {instance_vbo, sky_vbo, sky_ibo, star_vbo, canvas_vbo, canvas_ibo};
    glDeleteBuffers(6, bufs);
    GLuint vaos[] = {sky_vao, star_vao, canvas_vao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &atlas_tex);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    for (GLuint& p : mesh_prog) {
      if (p) glDeleteProgram(p);
      p = 0;
    }
    for (GLuint* p : {&sky_prog, &star_prog, &fill_prog, &text_prog}) {
      if (*p) glDeleteProgram(*p);
      *p = 0;
    }
  }

  static void pack(const MeshInstance& mi, InstanceData& d) {
    std::memcpy(d.world, mi.world, sizeof d.world);
    d.color[0] = mi.color.r;
    d.color[1] = mi.color.g;
    d.color[2] = mi.color.b;
    d.color[3] = mi.color.a;
    d.emissive = mi.emissive ? 1.0f : 0.0f;
  }

  void upload_instances() {
    size_t bytes = instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    // Fresh storage each frame (orphaning) so the driver never waits on last frame's draws.
    if (bytes > instance_capacity) instance_capacity = std::max(bytes, instance_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  // Draws `count` instances of mesh `slot` starting at instance `first` of the uploaded buffer.
  void draw_run(size_t slot, size_t first, size_t count) {
    if (!count) return;
    const GpuMesh& m = meshes[slot];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    const size_t base = first * sizeof(InstanceData);
    const GLsizei stride = sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, emissive)));
    glDrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats.draw_calls;
    stats.instances += static_cast<int>(count);
  }

  /// Makes (or remakes at a new size) the shadow map; false when the driver refuses it.
  bool ensure_shadow_map(int size) {
    if (shadow_failed) return false;
    if (shadow_tex && shadow_size == size) return true;
    if (!shadow_tex) glGenTextures(1, &shadow_tex);
    if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    shadow_size = size;
    if (!complete) {
      log_error("renderer: no shadow map framebuffer; planar shadows instead");
      shadow_failed = true;
    }
    return complete;
  }

  /// The program for `pass`, built on first use; 0 when it does not build.
  GLuint program(int pass) {
    const size_t i = static_cast<size_t>(pass);
    if (!mesh_prog[i] && !program_tried[i]) {
      program_tried[i] = true;
      if (!build_mesh_program(pass)) log_error("renderer: mesh pass " + std::to_string(pass) + " off: " + error);
    }
    return mesh_prog[i];
  }

  void set_mesh_uniforms(int pass, const FrameDrawList& f, const Mat4& view_proj, const Mat4& shadow) {
    const MeshUniforms& u = mu[static_cast<size_t>(pass)];
    glUseProgram(mesh_prog[static_cast<size_t>(pass)]);
    if (pass >= kMappedLit) {
      glUniformMatrix4fv(u.sun_vp, 1, GL_FALSE, sun_lookup.m.data());
      glUniform1i(u.shadow_map, 1);
      glUniform1f(u.shadow_strength, f.shadows.strength);
      pass -= kMappedLit;
    }
    glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, view_proj.m.data());
    glUniformMatrix4fv(u.shadow, 1, GL_FALSE, shadow.m.data());
    Vec3 fw = f.camera.rotation.rotate({0, 0, 1});
    glUniform3f(u.camera, f.camera.position.x, f.camera.position.y, f.camera.position.z);
    glUniform3f(u.forward, fw.x, fw.y, fw.z);
    Vec3 to_sun = -normalize(f.sun.direction);
    glUniform3f(u.to_sun, to_sun.x, to_sun.y, to_sun.z);
    float si = f.sun.enabled ? f.sun.intensity : 0.0f;
    glUniform3f(u.sun_color, f.sun.color.r * si, f.sun.color.g * si, f.sun.color.b * si);
    glUniform3f(u.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    glUniform1f(u.window_glow, f.window_glow);
    glUniform3f(u.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    float span = std::max(f.fog.end - f.fog.start, 1e-3f);
    glUniform3f(u.fog, f.fog.start, 1.0f / span, f.fog.enabled ? 1.0f : 0.0f);
    const float fade_from = 0.7f * f.shadows.max_distance;
    glUniform3f(u.shadow_opacity, f.shadows.opacity, fade_from, 1.0f / std::max(f.shadows.max_distance - fade_from, 1e-3f));
    if (pass < kSpotPass1) return;
    // The lights nearest the camera are lit per pixel, the rest per vertex.
    const int pixel = pass - kSpotPass1 + 1;
    if (pixel > kMaxPixelSpots) return;
    std::array<PackedSpot, kMaxSpotLights> per_vertex{};
    for (size_t i = 0; i < spot_order.size(); ++i) {
      PackedSpot ps = pack_spot(f.spots[spot_order[i]]);
      if (static_cast<int>(i) < pixel) {
        glUniform4fv(u.spot_pos + static_cast<GLint>(i), 1, ps.pos);
        glUniform4fv(u.spot_dir + static_cast<GLint>(i), 1, ps.dir);
        glUniform4fv(u.spot_col + static_cast<GLint>(i), 1, ps.col);
      } else {
        per_vertex[i - static_cast<size_t>(pixel)] = ps;
      }
    }
    float vp[kMaxSpotLights * 4], vd[kMaxSpotLights * 4], vc[kMaxSpotLights * 4];
    for (size_t i = 0; i < kMaxSpotLights; ++i) {
      std::memcpy(vp + i * 4, per_vertex[i].pos, sizeof vp[0] * 4);
      std::memcpy(vd + i * 4, per_vertex[i].dir, sizeof vd[0] * 4);
      std::memcpy(vc + i * 4, per_vertex[i].col, sizeof vc[0] * 4);
    }
    glUniform4fv(u.vspot_pos, kMaxSpotLights, vp);
    glUniform4fv(u.vspot_dir, kMaxSpotLights, vd);
    glUniform4fv(u.vspot_col, kMaxSpotLights, vc);
  }

  void draw_sky(const FrameDrawList& f, float aspect, const Mat4& proj) {
    const DrawCamera& c = f.camera;
    float t = std::tan(c.fov_y_deg * kDegToRad * 0.5f);
    Vec3 fw = c.rotation.rotate({0, 0, 1}), r = c.rotation.rotate({1, 0, 0}) * (t * aspect), u = c.rotation.rotate({0, 1, 0}) * t;
    glUseProgram(sky_prog);
    glUniform3f(su.forward, fw.x, fw.y, fw.z);
    glUniform3f(su.right, r.x, r.y, r.z);
    glUniform3f(su.up, u.x, u.y, u.z);
    glUniform3f(su.top, f.sky.top.r, f.sky.top.g, f.sky.top.b);
    glUniform3f(su.horizon, f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b);
    glUniform3f(su.ground, f.sky.ground.r, f.sky.ground.g, f.sky.ground.b);
    glUniform3f(su.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    glUniform1f(su.fog_on, f.fog.enabled ? 1.0f : 0.0f);
    glBindVertexArray(sky_vao);
    glDrawElements(GL_TRIANGLES, sky_index_count, GL_UNSIGNED_SHORT, nullptr);
    ++stats.draw_calls;

    float amount = std::clamp(f.sky.stars, 0.0f, 1.0f);
    if (amount <= 0) return;
    DrawCamera at_origin = c;
    at_origin.position = {};
    Mat4 rot_proj = proj * view_matrix(at_origin);
    glUseProgram(star_prog);
    glUniformMatrix4fv(star_rot_proj, 1, GL_FALSE, rot_proj.m.data());
    glUniform1f(star_amount, 1.0f);
    if (gl_is_desktop()) glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(star_vao);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(amount * kStarCount));
    glDisable(GL_BLEND);
    ++stats.draw_calls;
  }

  void draw_scene(const FrameDrawList& f, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const Mat4 proj = perspective(f.camera.fov_y_deg, aspect, f.camera.near_clip, f.camera.far_clip);
    const Mat4 view_proj = proj * view_matrix(f.camera);
    // Culling stops at the fog's end: anything wholly past it would be drawn as plain fog colour.
    const float cull_far = f.fog.enabled ? std::clamp(f.fog.end, f.camera.near_clip * 2, f.camera.far_clip) : f.camera.far_clip;
    const std::array<Plane, 6> planes =
        frustum_planes(perspective(f.camera.fov_y_deg, aspect, f.camera.near_clip, cull_far) * view_matrix(f.camera));
    const Vec3 forward = f.camera.rotation.rotate({0, 0, 1});
    const bool shadows = f.shadows.enabled && f.sun.enabled;
    const bool mapping = shadows && f.shadows.map_size > 0 && program(kDepthPass) && ensure_shadow_map(f.shadows.map_size);
    Mat4 sun_view_proj = Mat4::identity();
    std::array<Plane, 6> sun_planes{};
    if (mapping) {
      sun_view_proj = sun_matrix(f, forward);
      sun_planes = frustum_planes(sun_view_proj);
      // Clip space to texture space: x, y and depth from -1..1 to 0..1.
      Mat4 bias = Mat4::identity();
      for (int i = 0; i < 3; ++i) {
        bias.at(i, i) = 0.5f;
        bias.at(i, 3) = 0.5f;
      }
      sun_lookup = bias * sun_view_proj;
    }
    const Mat4 shadow = planar_shadow(f.sun.direction, f.shadows.plane_y + 0.02f);
    // How far a flattened shadow can reach sideways per metre of caster height.
    const float shadow_reach = std::hypot(shadow.at(0, 1), shadow.at(2, 1));

    // Cull to the view, bucket by mesh, and sort near to far so hidden pixels fail the depth test
    // before they are shaded; blended ones go far to near after the opaque ones.
    const float pixels_per_unit = static_cast<float>(height) * 0.5f / std::tan(f.camera.fov_y_deg * kDegToRad * 0.5f);
    auto detail_for = [&](const MeshInstance& mi, Vec3 p, float r) {
      if (!has_low_detail(mi.kind)) return MeshDetail::full;
      float depth = std::max(dot(p - f.camera.position, forward), f.camera.near_clip);
      return r * pixels_per_unit < low_detail_pixels(mi.kind) * depth ? MeshDetail::low : MeshDetail::full;
    };
    // Lights whose reach misses the view are dropped; the nearest of the rest get per-pixel light.
    spot_order.clear();
    for (size_t i = 0; i < f.spots.size() && spot_order.size() < kMaxSpotLights; ++i)
      if (f.spots[i].range > 0 && sphere_visible(planes, f.spots[i].position, f.spots[i].range)) spot_order.push_back(i);
    auto reach = [&](size_t i) { return length(f.spots[i].position - f.camera.position) - f.spots[i].range; };
    std::sort(spot_order.begin(), spot_order.end(), [&](size_t a, size_t b) { return reach(a) < reach(b); });
    const size_t spot_count = spot_order.size();
    instances.clear();
    blended.clear();
    for (auto& b : by_slot) b.clear();
    for (auto& c : casters) c.clear();
    for (const MeshInstance& mi : f.meshes) {
      if (mi.color.a <= 0) continue;
      Vec3 p{mi.world[12], mi.world[13], mi.world[14]};
      float r = bounding_radius(mi, extents[static_cast<size_t>(mi.kind)]);
      const size_t slot = slot_of(mi.kind, detail_for(mi, p, r));
      if (mapping && mi.cast_shadow) {
        if (sphere_visible(sun_planes, p, r)) casters[slot].push_back(&mi);
      } else if (shadows && mi.cast_shadow && mi.kind != MeshKind::building && mi.kind != MeshKind::building_low) {
        // (Flattened, a tall block's shadow would be a huge dark polygon costing a full-screen pass.)
        Vec3 sp{p.x + shadow.at(0, 1) * (p.y - f.shadows.plane_y), f.shadows.plane_y, p.z + shadow.at(2, 1) * (p.y - f.shadows.plane_y)};
        float sr = r * (1 + shadow_reach);
        if (dot(sp - f.camera.position, forward) - sr < f.shadows.max_distance && sphere_visible(planes, sp, sr))
          casters[slot].push_back(&mi);
      }
      if (!sphere_visible(planes, p, r)) continue;
      Vec3 d = p - f.camera.position;
      float key = dot(d, d);
      if (mi.color.a < 1) {
        blended.push_back({key, &mi, slot});
        continue;
      }
      bool in_reach = false;
      for (size_t i = 0; i < spot_count && !in_reach; ++i) {
        const SpotLight& sl = f.spots[spot_order[i]];
        in_reach = length(p - sl.position) < r + sl.range;
      }
      // The shadow lookup costs every pixel: only what the map covers pays for it.
      // Blocks' walls facing away from the sun are dark already; the map is for what stands on the street.
      const bool block = mi.kind == MeshKind::building || mi.kind == MeshKind::building_low;
      const bool beyond = mapping && !in_reach && (block || !sphere_visible(sun_planes, p, r));
      by_slot[slot + (in_reach ? kSlotCount : beyond ? 2 * kSlotCount : 0)].push_back({key, &mi});
    }
    auto near_first = [](const Sorted& a, const Sorted& b) { return a.key < b.key; };
    // Buckets in draw order: spot-lit ones first (they are the near ones), then those under the
    // shadow map, then those beyond it.
    constexpr size_t kBuckets = kSlotCount * 3;
    constexpr size_t kGroupBase[3] = {kSlotCount, 0, 2 * kSlotCount};
    std::array<size_t, kBuckets> order{};
    for (size_t group = 0; group < 3; ++group)
      for (int i = 0; i < kMeshKindCount; ++i) {
        size_t base = kGroupBase[group];
        order[group * kSlotCount + static_cast<size_t>(i) * 2] = base + slot_of(kDrawOrder[i], MeshDetail::full);
        order[group * kSlotCount + static_cast<size_t>(i) * 2 + 1] = base + slot_of(kDrawOrder[i], MeshDetail::low);
      }
    std::array<size_t, kBuckets + 1> start{};
    for (size_t i = 0; i < kBuckets; ++i) {
      auto& bucket = by_slot[order[i]];
      std::sort(bucket.begin(), bucket.end(), near_first);
      start[i] = instances.size();
      for (const Sorted& s : bucket) pack(*s.mi, instances.emplace_back());
    }
    start[kBuckets] = instances.size();
    std::array<size_t, kSlotCount + 1> shadow_start{};
    for (size_t k = 0; k < kSlotCount; ++k) {
      shadow_start[k] = instances.size();
      for (const MeshInstance* mi : casters[k]) pack(*mi, instances.emplace_back());
    }
    shadow_start[kSlotCount] = instances.size();
    std::sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) { return a.key > b.key; });
    const size_t blended_start = instances.size();
    for (const Blended& s : blended) pack(*s.mi, instances.emplace_back());
    upload_instances();

    // Spot lights cost per pixel, so only instances within their reach use that program.
    int lit = kLitPass;
    if (spot_count) {
      int pass = kSpotPass1 + static_cast<int>(std::min<size_t>(spot_count, kMaxPixelSpots)) - 1;
      if (program(pass)) lit = pass;
    }
    int plain = kLitPass;
    if (mapping) {
      // The sun's view of the casters first; then every lit surface looks itself up in it.
      GLint previous = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
      glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
      glViewport(0, 0, shadow_size, shadow_size);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glDepthMask(GL_TRUE);
      glDisable(GL_CULL_FACE);  // thin parts (doors, signs) cast from either side
      glDisable(GL_BLEND);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 3.0f);
      set_mesh_uniforms(kDepthPass, f, sun_view_proj, shadow);
      for (size_t k = 0; k < kSlotCount; ++k) draw_run(k, shadow_start[k], shadow_start[k + 1] - shadow_start[k]);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
      glViewport(0, 0, width, height);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, shadow_tex);
      glActiveTexture(GL_TEXTURE0);
      if (program(mapped(lit))) lit = mapped(lit);
      if (program(mapped(kLitPass))) plain = mapped(kLitPass);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // see view_matrix
    glDisable(GL_BLEND);
    if (start[kSlotCount] > start[0]) {
      set_mesh_uniforms(lit, f, view_proj, shadow);
      for (size_t i = 0; i < kSlotCount; ++i) draw_run(order[i] - kSlotCount, start[i], start[i + 1] - start[i]);
    }
    set_mesh_uniforms(plain, f, view_proj, shadow);
    for (size_t i = kSlotCount; i < 2 * kSlotCount; ++i) draw_run(order[i], start[i], start[i + 1] - start[i]);
    if (start[kBuckets] > start[2 * kSlotCount]) {
      set_mesh_uniforms(kLitPass, f, view_proj, shadow);
      for (size_t i = 2 * kSlotCount; i < kBuckets; ++i)
        draw_run(order[i] - 2 * kSlotCount, start[i], start[i + 1] - start[i]);
    }

    if (shadows && !mapping && shadow_start[kSlotCount] > shadow_start[0]) {
      // Flattened copies of the casters, blended once per pixel (stencil) so overlaps don't darken twice.
      set_mesh_uniforms(kShadowPass, f, view_proj, shadow);
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      for (size_t k = 0; k < kSlotCount; ++k) draw_run(k, shadow_start[k], shadow_start[k + 1] - shadow_start[k]);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_STENCIL_TEST);
      glDisable(GL_BLEND);
    }

    // Sky last among the opaque passes, only where nothing was drawn (depth still at the clear value).
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    draw_sky(f, aspect, proj);

    if (!blended.empty()) {
      set_mesh_uniforms(lit, f, view_proj, shadow);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_CULL_FACE);
      glDepthFunc(GL_LESS);
      // Consecutive instances of one kind share a draw; order between kinds is kept.
      size_t i = 0;
      while (i < blended.size()) {
        size_t j = i + 1;
        while (j < blended.size() && blended[j].slot == blended[i].slot) ++j;
        draw_run(blended[i].slot, blended_start + i, j - i);
        i = j;
      }
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
  }

  /// The sun's orthographic view of a square of the ground ahead of the camera, snapped to whole
  /// texels so the shadows' edges do not crawl as the camera moves.
  Mat4 sun_matrix(const FrameDrawList& f, Vec3 forward) const {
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
    const float texel = 2 * extent / static_cast<float>(std::max(shadow_size, 1));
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

  void quad(const CanvasRect& r, const Rgba& fill, const Rgba& border, float radius, float border_w, const float* uv,
            bool glyph) {
    uint32_t base = static_cast<uint32_t>(canvas_vertices.size());
    float hw = r.w * 0.5f, hh = r.h * 0.5f;
    const float cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      CanvasVertex v{};
      v.pos[0] = r.x + cx[i] * r.w;
      v.pos[1] = r.y + cy[i] * r.h;
      v.local[0] = (cx[i] - 0.5f) * r.w;
      v.local[1] = (cy[i] - 0.5f) * r.h;
      v.shape[0] = hw, v.shape[1] = hh, v.shape[2] = radius, v.shape[3] = border_w;
      v.fill[0] = to_byte(fill.r), v.fill[1] = to_byte(fill.g), v.fill[2] = to_byte(fill.b), v.fill[3] = to_byte(fill.a);
      v.border[0] = to_byte(border.r), v.border[1] = to_byte(border.g), v.border[2] = to_byte(border.b),
      v.border[3] = to_byte(border.a);
      if (glyph) {
        v.uv_mode[0] = cx[i] ? uv[2] : uv[0];
        v.uv_mode[1] = cy[i] ? uv[3] : uv[1];
        v.uv_mode[2] = 1;
      }
      canvas_vertices.push_back(v);
    }
    canvas_indices.insert(canvas_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    ++stats.canvas_quads;
  }

  void add_text(const CanvasText& t) {
    if (!text || t.text.empty() || t.px <= 0) return;
    FontFace face = t.bold ? FontFace::bold : FontFace::regular;
    std::vector<std::string> lines = text->wrap(t.text, t.px, t.wrap ? t.rect.w : 0, face);
    const float line_h = text->line_height(t.px, face);
    const float block_h = static_cast<float>(lines.size() - 1) * line_h + t.px;
    float top = t.rect.y;
    if (t.v_align == VAlign::centre) top += (t.rect.h - block_h) * 0.5f;
    if (t.v_align == VAlign::bottom) top += t.rect.h - block_h;
    float baseline = top + text->ascent(t.px, face);
    for (const std::string& line : lines) {
      float w = text->measure(line, t.px, face);
      float x = t.rect.x;
      if (t.h_align == HAlign::centre) x += (t.rect.w - w) * 0.5f;
      if (t.h_align == HAlign::right) x += t.rect.w - w;
      glyphs.clear();
      text->layout_line(line, t.px, face, x, baseline, glyphs);
      for (const GlyphQuad& g : glyphs) {
        const float uv[4] = {g.u0, g.v0, g.u1, g.v1};
        quad({g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0}, t.color, t.color, 0, 0, uv, true);
      }
      baseline += line_h;
    }
  }

  // Starts a new batch when the program or the clip changes; painter's order is kept.
  void begin_batch(bool is_text, const CanvasRect& clip) {
    bool clipped = clip.w > 0 && clip.h > 0;
    if (!canvas_batches.empty()) {
      CanvasBatch& last = canvas_batches.back();
      bool same_clip = last.clipped == clipped && (!clipped || std::memcmp(&last.clip, &clip, sizeof clip) == 0);
      if (last.text == is_text && same_clip) return;
      if (last.index_count == 0) {
        last = {last.first_index, 0, is_text, clipped, clip};
        return;
      }
    }
    canvas_batches.push_back({canvas_indices.size(), 0, is_text, clipped, clip});
  }

  void draw_canvas(const FrameDrawList& f, int width, int height) {
    if (f.canvas.empty()) return;
    canvas_vertices.clear();
    canvas_indices.clear();
    canvas_batches.clear();
    for (const CanvasItem& item : f.canvas) {
      if (item.kind == CanvasItem::Kind::fill) {
        const CanvasFill& fl = item.fill;
        if (fl.rect.w <= 0 || fl.rect.h <= 0) continue;
        if (fl.color.a <= 0 && (fl.border_width <= 0 || fl.border_color.a <= 0)) continue;
        begin_batch(false, item.clip);
        quad(fl.rect, fl.color, fl.border_color, fl.corner_radius, fl.border_width, nullptr, false);
      } else {
        begin_batch(true, item.clip);
        add_text(item.text);
      }
      canvas_batches.back().index_count = canvas_indices.size() - canvas_batches.back().first_index;
    }
    if (canvas_indices.empty()) return;

    if (text && text->image_revision() != atlas_revision) {
      const AtlasImage& img = text->image();
      glBindTexture(GL_TEXTURE_2D, atlas_tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.alpha.data());
      atlas_revision = text->image_revision();
    }
    glBindVertexArray(canvas_vao);
    glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
    size_t vb = canvas_vertices.size() * sizeof(CanvasVertex), ib = canvas_indices.size() * sizeof(uint32_t);
    if (vb > canvas_vbo_capacity) canvas_vbo_capacity = std::max(vb, canvas_vbo_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_vbo_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), canvas_vertices.data());
    if (ib > canvas_ibo_capacity) canvas_ibo_capacity = std::max(ib, canvas_ibo_capacity * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_ibo_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), canvas_indices.data());

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_tex);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    glUseProgram(text_prog);
    glUniform2f(text_screen, w, h);
    glUniform1i(text_atlas, 0);
    glUseProgram(fill_prog);
    glUniform2f(fill_screen, w, h);
    GLuint current = fill_prog;
    for (const CanvasBatch& b : canvas_batches) {
      if (!b.index_count) continue;
      GLuint want = b.text ? text_prog : fill_prog;
      if (want != current) glUseProgram(current = want);
      if (b.clipped) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(h - b.clip.y - b.clip.h)),
                  static_cast<GLsizei>(std::ceil(b.clip.w)), static_cast<GLsizei>(std::ceil(b.clip.h)));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.index_count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(b.first_index * sizeof(uint32_t)));
      ++stats.draw_calls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
  }
};

GlRenderer::GlRenderer(TextAtlas* text) : impl_(std::make_unique<Impl>()) {
  impl_->text = text;
  impl_->build();  // on failure ok() is false and render() only clears
}

GlRenderer::~GlRenderer() { impl_->release(); }

bool GlRenderer::ok() const { return impl_->programs_ok(); }

const std::string& GlRenderer::error() const { return impl_->error; }

const RendererStats& GlRenderer::stats() const { return impl_->stats; }

std::string GlRenderer::shader_version_line() {
  return gl_is_desktop() ? "#version 330 core\n" : "#version 300 es\n";
}

void GlRenderer::render(const FrameDrawList& frame, int width, int height) {
  impl_->stats = {};
  width = std::max(width, 1);
  height = std::max(height, 1);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (!ok()) return;
  impl_->draw_scene(frame, width, height);
  impl_->draw_canvas(frame, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace busline
