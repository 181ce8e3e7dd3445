#include "platform/gl_renderer.h"

#include <epoxy/gl.h>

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

const char* kMeshVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec4 i_m1;
layout(location = 4) in vec4 i_m2;
layout(location = 5) in vec4 i_m3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in float i_emissive;
uniform mat4 u_view_proj;
uniform mat4 u_shadow;
uniform float u_shadow_pass;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_lit;
out float v_emissive;
void main() {
  mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = model * vec4(a_pos, 1.0);
  // Inverse-transpose for rotation × scale without building a matrix inverse per vertex.
  vec3 s2 = vec3(dot(i_m0.xyz, i_m0.xyz), dot(i_m1.xyz, i_m1.xyz), dot(i_m2.xyz, i_m2.xyz));
  vec3 n = normalize(mat3(model) * (a_normal / max(s2, vec3(1e-8))));
  if (u_shadow_pass > 0.5) world = u_shadow * world;
  v_world = world.xyz;
  v_normal = n;
  v_color = i_color;
  v_emissive = i_emissive;
  // Sun and sky-tinted ambient per vertex: faces are flat, so this costs nothing visible.
  float hemi = 0.8 + 0.2 * n.y;
  v_lit = i_emissive > 0.5 ? vec3(1.0) : u_ambient * hemi + u_sun_color * max(dot(n, u_to_sun), 0.0);
  gl_Position = u_view_proj * world;
}
)";

const char* kMeshFs = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_lit;
in float v_emissive;
uniform vec3 u_camera;
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, 1 / (end - start), enabled
uniform float u_shadow_pass;
uniform float u_shadow_opacity;
uniform int u_spot_count;
uniform vec4 u_spot_pos[8];  // xyz, range
uniform vec4 u_spot_dir[8];  // xyz, cos of the outer half-angle
uniform vec4 u_spot_col[8];  // rgb × intensity, cos of the inner half-angle
layout(location = 0) out vec4 o_color;
void main() {
  float fog = u_fog.z * clamp((length(v_world - u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0);
  if (u_shadow_pass > 0.5) {
    o_color = vec4(0.0, 0.0, 0.0, u_shadow_opacity * (1.0 - fog));
    return;
  }
  vec3 light = v_lit;
  if (u_spot_count > 0 && v_emissive < 0.5) {
    vec3 n = normalize(v_normal);
    for (int i = 0; i < u_spot_count; ++i) {
      vec3 to_light = u_spot_pos[i].xyz - v_world;
      float dist = length(to_light);
      vec3 l = to_light / max(dist, 1e-4);
      float fall = clamp(1.0 - dist / u_spot_pos[i].w, 0.0, 1.0);
      float cone = smoothstep(u_spot_dir[i].w, u_spot_col[i].w, dot(-l, u_spot_dir[i].xyz));
      light += u_spot_col[i].rgb * (fall * fall * cone * max(dot(n, l), 0.0));
    }
  }
  vec3 c = v_color.rgb * light;
  o_color = vec4(mix(c, u_fog_color, fog), v_color.a);
}
)";

const char* kSkyVs = R"(
layout(location = 0) in vec2 a_pos;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled by tan(fov / 2) × aspect
uniform vec3 u_up;     // scaled by tan(fov / 2)
out vec3 v_dir;
void main() {
  v_dir = u_forward + a_pos.x * u_right + a_pos.y * u_up;  // linear in screen space, so exact
  gl_Position = vec4(a_pos, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(
in vec3 v_dir;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform float u_stars;
uniform vec3 u_fog_color;
uniform float u_fog_on;
layout(location = 0) out vec4 o_color;
float hash(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973));
  p += dot(p, p.yxz + 33.33);
  return fract((p.x + p.y) * p.z);
}
void main() {
  vec3 d = normalize(v_dir);
  vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, pow(d.y, 0.6)) : mix(u_horizon, u_ground, min(-d.y * 5.0, 1.0));
  if (u_stars > 0.0 && d.y > 0.0) {
    float h = hash(floor(d * 240.0));
    float star = step(1.0 - 0.02 * u_stars, h) * smoothstep(0.02, 0.2, d.y);
    c = mix(c, vec3(1.0), star * (0.5 + 0.5 * fract(h * 97.0)));
  }
  // Let fogged geometry fade into the sky instead of meeting it at a hard line.
  c = mix(c, u_fog_color, u_fog_on * (1.0 - smoothstep(0.0, 0.2, abs(d.y))));
  o_color = vec4(c, 1.0);
}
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

const char* kCanvasFs = R"(
in vec2 v_local;
in vec4 v_shape;
in vec4 v_fill;
in vec4 v_border;
in vec3 v_uv_mode;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;
void main() {
  if (v_uv_mode.z > 0.5) {
    o_color = vec4(v_fill.rgb, v_fill.a * texture(u_atlas, v_uv_mode.xy).r);
    return;
  }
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

GLuint link(const char* vs, const char* fs, std::string& err) {
  const std::string head = GlRenderer::shader_version_line() + "precision highp float;\nprecision highp int;\n";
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

}  // namespace

struct GlRenderer::Impl {
  TextAtlas* text = nullptr;
  std::string error;
  RendererStats stats;

  GLuint mesh_prog = 0, sky_prog = 0, canvas_prog = 0;
  std::array<GpuMesh, kMeshKindCount> meshes{};
  GLuint instance_vbo = 0;
  size_t instance_capacity = 0;  // bytes
  GLuint sky_vao = 0, sky_vbo = 0;
  GLuint canvas_vao = 0, canvas_vbo = 0, canvas_ibo = 0;
  size_t canvas_vbo_capacity = 0, canvas_ibo_capacity = 0;
  GLuint atlas_tex = 0;
  int atlas_revision = -1;

  struct MeshUniforms {
    GLint view_proj, shadow, shadow_pass, to_sun, sun_color, ambient, camera, fog_color, fog, shadow_opacity,
        spot_count, spot_pos, spot_dir, spot_col;
  } mu{};
  struct SkyUniforms {
    GLint forward, right, up, top, horizon, ground, stars, fog_color, fog_on;
  } su{};
  GLint canvas_screen = -1, canvas_atlas = -1;

  // Per-frame scratch, kept to avoid reallocating.
  std::vector<InstanceData> instances;
  std::vector<const MeshInstance*> by_kind[kMeshKindCount];
  std::vector<std::pair<float, const MeshInstance*>> blended;
  std::vector<CanvasVertex> canvas_vertices;
  std::vector<uint32_t> canvas_indices;
  std::vector<GlyphQuad> glyphs;

  bool build() {
    mesh_prog = link(kMeshVs, kMeshFs, error);
    sky_prog = link(kSkyVs, kSkyFs, error);
    canvas_prog = link(kCanvasVs, kCanvasFs, error);
    if (!mesh_prog || !sky_prog || !canvas_prog) {
      log_error("renderer: " + error);
      return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    mu = {u(mesh_prog, "u_view_proj"), u(mesh_prog, "u_shadow"),       u(mesh_prog, "u_shadow_pass"),
          u(mesh_prog, "u_to_sun"),    u(mesh_prog, "u_sun_color"),    u(mesh_prog, "u_ambient"),
          u(mesh_prog, "u_camera"),    u(mesh_prog, "u_fog_color"),    u(mesh_prog, "u_fog"),
          u(mesh_prog, "u_shadow_opacity"), u(mesh_prog, "u_spot_count"), u(mesh_prog, "u_spot_pos"),
          u(mesh_prog, "u_spot_dir"),  u(mesh_prog, "u_spot_col")};
    su = {u(sky_prog, "u_forward"), u(sky_prog, "u_right"), u(sky_prog, "u_up"),
          u(sky_prog, "u_top"),     u(sky_prog, "u_horizon"), u(sky_prog, "u_ground"),
          u(sky_prog, "u_stars"),   u(sky_prog, "u_fog_color"), u(sky_prog, "u_fog_on")};
    canvas_screen = u(canvas_prog, "u_screen");
    canvas_atlas = u(canvas_prog, "u_atlas");

    glGenBuffers(1, &instance_vbo);
    for (int k = 0; k < kMeshKindCount; ++k) {
      MeshData data = make_mesh(static_cast<MeshKind>(k));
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

    const float tri[6] = {-1, -1, 3, -1, -1, 3};
    glGenVertexArrays(1, &sky_vao);
    glBindVertexArray(sky_vao);
    glGenBuffers(1, &sky_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, sky_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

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
    GLuint bufs[] = {instance_vbo, sky_vbo, canvas_vbo, canvas_ibo};
    glDeleteBuffers(4, bufs);
    GLuint vaos[] = {sky_vao, canvas_vao};
    glDeleteVertexArrays(2, vaos);
    glDeleteTextures(1, &atlas_tex);
    if (mesh_prog) glDeleteProgram(mesh_prog);
    if (sky_prog) glDeleteProgram(sky_prog);
    if (canvas_prog) glDeleteProgram(canvas_prog);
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
    if (bytes > instance_capacity) {
      instance_capacity = std::max(bytes, instance_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan last frame's storage so the driver need not wait for it.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  // Draws `count` instances of `kind` starting at instance `first` of the uploaded buffer.
  void draw_run(MeshKind kind, size_t first, size_t count) {
    if (!count) return;
    const GpuMesh& m = meshes[static_cast<size_t>(kind)];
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

  void set_mesh_uniforms(const FrameDrawList& f, const Mat4& view_proj) {
    glUseProgram(mesh_prog);
    glUniformMatrix4fv(mu.view_proj, 1, GL_FALSE, view_proj.m.data());
    glUniform1f(mu.shadow_pass, 0);
    Vec3 to_sun = -normalize(f.sun.direction);
    glUniform3f(mu.to_sun, to_sun.x, to_sun.y, to_sun.z);
    float si = f.sun.enabled ? f.sun.intensity : 0.0f;
    glUniform3f(mu.sun_color, f.sun.color.r * si, f.sun.color.g * si, f.sun.color.b * si);
    glUniform3f(mu.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    glUniform3f(mu.camera, f.camera.position.x, f.camera.position.y, f.camera.position.z);
    glUniform3f(mu.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    float span = std::max(f.fog.end - f.fog.start, 1e-3f);
    glUniform3f(mu.fog, f.fog.start, 1.0f / span, f.fog.enabled ? 1.0f : 0.0f);
    glUniform1f(mu.shadow_opacity, f.shadows.opacity);
    int n = std::min<int>(static_cast<int>(f.spots.size()), kMaxSpotLights);
    float pos[kMaxSpotLights * 4] = {}, dir[kMaxSpotLights * 4] = {}, col[kMaxSpotLights * 4] = {};
    for (int i = 0; i < n; ++i) {
      const SpotLight& s = f.spots[static_cast<size_t>(i)];
      Vec3 d = normalize(s.direction);
      float half = std::min(s.angle_deg, 180.0f) * 0.5f * kDegToRad;
      bool point = s.angle_deg >= 180;
      float outer = point ? -2.0f : std::cos(half);
      float inner = point ? -1.5f : std::cos(half * 0.8f);
      float* p = pos + i * 4;
      float* q = dir + i * 4;
      float* c = col + i * 4;
      p[0] = s.position.x, p[1] = s.position.y, p[2] = s.position.z, p[3] = std::max(s.range, 1e-3f);
      q[0] = d.x, q[1] = d.y, q[2] = d.z, q[3] = outer;
      c[0] = s.color.r * s.intensity, c[1] = s.color.g * s.intensity, c[2] = s.color.b * s.intensity, c[3] = inner;
    }
    glUniform1i(mu.spot_count, n);
    if (n) {
      glUniform4fv(mu.spot_pos, n, pos);
      glUniform4fv(mu.spot_dir, n, dir);
      glUniform4fv(mu.spot_col, n, col);
    }
  }

  void draw_sky(const FrameDrawList& f, float aspect) {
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
    glUniform1f(su.stars, std::clamp(f.sky.stars, 0.0f, 1.0f));
    glUniform3f(su.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    glUniform1f(su.fog_on, f.fog.enabled ? 1.0f : 0.0f);
    glBindVertexArray(sky_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
  }

  void draw_scene(const FrameDrawList& f, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const Mat4 view_proj =
        perspective(f.camera.fov_y_deg, aspect, f.camera.near_clip, f.camera.far_clip) * view_matrix(f.camera);

    // Bucket by mesh kind so each kind is one instanced draw; blended ones go back to front.
    instances.clear();
    blended.clear();
    for (auto& b : by_kind) b.clear();
    for (const MeshInstance& mi : f.meshes) {
      if (mi.color.a <= 0) continue;
      if (mi.color.a < 1) {
        Vec3 p{mi.world[12], mi.world[13], mi.world[14]};
        Vec3 d = p - f.camera.position;
        blended.emplace_back(dot(d, d), &mi);
      } else {
        by_kind[static_cast<size_t>(mi.kind)].push_back(&mi);
      }
    }
    std::array<size_t, kMeshKindCount + 1> start{};
    for (int k = 0; k < kMeshKindCount; ++k) {
      start[static_cast<size_t>(k)] = instances.size();
      for (const MeshInstance* mi : by_kind[k]) pack(*mi, instances.emplace_back());
    }
    start[kMeshKindCount] = instances.size();
    // Shadow casters follow, grouped by kind, then the blended ones in draw order.
    const bool shadows = f.shadows.enabled && f.sun.enabled;
    std::array<size_t, kMeshKindCount + 1> shadow_start{};
    for (int k = 0; k < kMeshKindCount; ++k) {
      shadow_start[static_cast<size_t>(k)] = instances.size();
      if (!shadows) continue;
      for (const MeshInstance& mi : f.meshes)
        if (mi.cast_shadow && mi.kind == static_cast<MeshKind>(k) && mi.color.a > 0) pack(mi, instances.emplace_back());
    }
    shadow_start[kMeshKindCount] = instances.size();
    std::sort(blended.begin(), blended.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t blended_start = instances.size();
    for (const auto& [d, mi] : blended) pack(*mi, instances.emplace_back());
    upload_instances();

    set_mesh_uniforms(f, view_proj);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // see view_matrix
    glDisable(GL_BLEND);
    for (int k = 0; k < kMeshKindCount; ++k)
      draw_run(static_cast<MeshKind>(k), start[static_cast<size_t>(k)], start[static_cast<size_t>(k) + 1] - start[static_cast<size_t>(k)]);

    if (shadows) {
      // Flattened copies of the casters, blended once per pixel (stencil) so overlaps don't darken twice.
      Mat4 s = planar_shadow(f.sun.direction, f.shadows.plane_y + 0.02f);
      glUniformMatrix4fv(mu.shadow, 1, GL_FALSE, s.m.data());
      glUniform1f(mu.shadow_pass, 1);
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      for (int k = 0; k < kMeshKindCount; ++k)
        draw_run(static_cast<MeshKind>(k), shadow_start[static_cast<size_t>(k)],
                 shadow_start[static_cast<size_t>(k) + 1] - shadow_start[static_cast<size_t>(k)]);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_STENCIL_TEST);
      glDisable(GL_BLEND);
      glEnable(GL_CULL_FACE);
      glUniform1f(mu.shadow_pass, 0);
    }

    // Sky last among the opaque passes, only where nothing was drawn (depth still at the clear value).
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    draw_sky(f, aspect);

    if (!blended.empty()) {
      glUseProgram(mesh_prog);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_CULL_FACE);
      glDepthFunc(GL_LESS);
      // Consecutive instances of one kind share a draw; order between kinds is kept.
      size_t i = 0;
      while (i < blended.size()) {
        size_t j = i + 1;
        while (j < blended.size() && blended[j].second->kind == blended[i].second->kind) ++j;
        draw_run(blended[i].second->kind, blended_start + i, j - i);
        i = j;
      }
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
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

  void flush_canvas() {
    if (canvas_indices.empty()) return;
    glBindVertexArray(canvas_vao);
    glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
    size_t vb = canvas_vertices.size() * sizeof(CanvasVertex), ib = canvas_indices.size() * sizeof(uint32_t);
    if (vb > canvas_vbo_capacity) canvas_vbo_capacity = std::max(vb, canvas_vbo_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_vbo_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), canvas_vertices.data());
    if (ib > canvas_ibo_capacity) canvas_ibo_capacity = std::max(ib, canvas_ibo_capacity * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_ibo_capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), canvas_indices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(canvas_indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.draw_calls;
    canvas_vertices.clear();
    canvas_indices.clear();
  }

  void draw_canvas(const FrameDrawList& f, int width, int height) {
    if (f.canvas.empty()) return;
    if (text && text->image_revision() != atlas_revision) {
      const AtlasImage& img = text->image();
      glBindTexture(GL_TEXTURE_2D, atlas_tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.alpha.data());
      atlas_revision = text->image_revision();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(canvas_prog);
    glUniform2f(canvas_screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(canvas_atlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_tex);

    // Items between clip changes go in one draw, in list order.
    CanvasRect clip{};
    bool clipping = false;
    for (const CanvasItem& item : f.canvas) {
      bool want = item.clip.w > 0 && item.clip.h > 0;
      if (want != clipping || (want && std::memcmp(&item.clip, &clip, sizeof clip) != 0)) {
        flush_canvas();
        clipping = want;
        clip = item.clip;
        if (want) {
          glEnable(GL_SCISSOR_TEST);
          glScissor(static_cast<GLint>(std::floor(clip.x)), static_cast<GLint>(std::floor(height - clip.y - clip.h)),
                    static_cast<GLsizei>(std::ceil(clip.w)), static_cast<GLsizei>(std::ceil(clip.h)));
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
      }
      if (item.kind == CanvasItem::Kind::fill) {
        const CanvasFill& fl = item.fill;
        if (fl.rect.w <= 0 || fl.rect.h <= 0) continue;
        if (fl.color.a <= 0 && (fl.border_width <= 0 || fl.border_color.a <= 0)) continue;
        quad(fl.rect, fl.color, fl.border_color, fl.corner_radius, fl.border_width, nullptr, false);
      } else {
        add_text(item.text);
      }
    }
    flush_canvas();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
  }
};

GlRenderer::GlRenderer(TextAtlas* text) : impl_(std::make_unique<Impl>()) {
  impl_->text = text;
  if (!impl_->build()) {
    impl_->release();
    impl_->mesh_prog = impl_->sky_prog = impl_->canvas_prog = 0;
  }
}

GlRenderer::~GlRenderer() { impl_->release(); }

bool GlRenderer::ok() const { return impl_->mesh_prog && impl_->sky_prog && impl_->canvas_prog; }

const std::string& GlRenderer::error() const { return impl_->error; }

const RendererStats& GlRenderer::stats() const { return impl_->stats; }

std::string GlRenderer::shader_version_line() {
  return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n";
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
