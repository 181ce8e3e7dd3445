#include "platform/gl_renderer.h"

#include "platform/gl_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "platform/canvas_plan.h"
#include "platform/picture_stretch.h"
#include "platform/render_plan.h"
#include "platform/shader_sources.h"
#include "platform/sky_texture.h"
#include "platform/text_atlas.h"

namespace busline {

namespace {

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

/// Bilinear lookups that stop at the edges, for the bound 2D texture (no mipmaps).
void filter_linear_clamped() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
};

// Programs: lit, shadow, then spot-lit with 1..kMaxPixelSpots per-pixel lights (built on first use).
// Then the sun's depth pass, then the lit and spot-lit programs again reading the sun's shadow map.
enum MeshPass {
  kLitPass,
  kShadowPass,
  kSpotPass1,
  kDepthPass = kSpotPass1 + kMaxPixelSpots,
  kMappedLit,
  kProgramCount = kMappedLit + 2 + kMaxPixelSpots
};
/// Lights lit per vertex, past the per-pixel ones.
constexpr int kVertexSpots = kMaxSpotLights - kMaxPixelSpots;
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
  // Lights past the per-pixel ones are lit per vertex; there are some only when every per-pixel
  // slot is taken, so the other programs skip that loop (software GL shades vertices on the
  // program's own thread).
  const int pixel = pass - kSpotPass1 + 1;
  const int vertex = pixel == kMaxPixelSpots ? kVertexSpots : 0;
  return out + "#define SPOTS\n#define PIXEL_SPOTS " + std::to_string(pixel) + "\n#define VERTEX_SPOTS " +
         std::to_string(vertex) + "\n";
}
constexpr int kPassCount = kProgramCount;
constexpr int kSlotCount = static_cast<int>(kMeshSlotCount);

// Fine enough for the clouds' soft edges (20 pixels a cell at 1280 × 720). A scene drawn smaller
// uses every other line of it, keeping cells about that size: on software GL each of the grid's
// 4,600 triangles costs the program's thread as much as one of the scene's.
constexpr int kSkyGridX = 64, kSkyGridY = 36;
constexpr int kCoarseSkyBelow = 540;  ///< drawn heights under this take the coarse grid
static_assert(kSkyGridX % 2 == 0 && kSkyGridY % 2 == 0, "the coarse sky grid takes every other line");
constexpr int kStarCount = 700;

}  // namespace

struct GlRenderer::Impl {
  TextAtlas* text = nullptr;
  std::string error;
  RendererStats stats;

  struct MeshUniforms {
    GLint view_proj, camera, forward, to_sun, sun_color, ambient, shadow, fog_color, fog, shadow_opacity, spot_pos,
        spot_dir, spot_col, vspot_pos, vspot_dir, vspot_col, sun_vp, shadow_map, shadow_strength, window_glow, ground_ambient;
  };
  std::array<GLuint, kPassCount> mesh_prog{};
  std::array<bool, kPassCount> program_tried{};
  std::array<MeshUniforms, kPassCount> mu{};
  GLuint star_prog = 0, fill_prog = 0, text_prog = 0;
  std::array<GpuMesh, kSlotCount> meshes{};
  MeshExtents extents{};
  GLuint instance_vbo = 0;
  size_t instance_capacity = 0;  // bytes
  GLuint sky_vao = 0, sky_vbo = 0, sky_ibo = 0;
  GLsizei sky_index_count = 0, coarse_sky_index_count = 0;  ///< the coarse grid's follow the fine's
  GLuint star_vao = 0, star_vbo = 0;
  GLuint canvas_vao = 0, canvas_vbo = 0, canvas_ibo = 0;
  size_t canvas_vbo_capacity = 0, canvas_ibo_capacity = 0;
  GLuint atlas_tex = 0;
  int atlas_revision = -1;
  // The sun's shadow map: a depth texture compared on lookup, and its framebuffer.
  GLuint shadow_tex = 0, shadow_fbo = 0;
  int shadow_size = 0;
  bool shadow_failed = false;
  // A buffer the 3D scene is drawn into (colour, depth and stencil) and then blitted into the
  // window's: multisampled for anti-aliasing, or smaller than the window for dynamic resolution.
  // A textured one keeps its colour in a texture, for the edge-smoothing pass to read.
  struct SceneTarget {
    GLuint fbo = 0, colour_tex = 0, rb[2] = {0, 0};
    int w = 0, h = 0, samples = 0;
    bool failed = false;  ///< the driver refused it once: not asked again this run

    /// Makes (or remakes at a new size or sample count) the buffer; false when the driver refuses.
    bool ensure(int want_samples, int width, int height, const char* refusal, bool textured = false) {
      if (failed) return false;
      if (fbo && w == width && h == height && samples == want_samples) return true;
      if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(2, rb);
        if (textured) glGenTextures(1, &colour_tex);
      }
      if (textured) {
        glBindTexture(GL_TEXTURE_2D, colour_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        filter_linear_clamped();
        glBindTexture(GL_TEXTURE_2D, 0);
      } else {
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, want_samples, GL_RGBA8, width, height);
      }
      glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, want_samples, GL_DEPTH24_STENCIL8, width, height);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      GLint previous = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      if (textured)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_tex, 0);
      else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
      const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
      w = width, h = height, samples = want_samples;
      if (!complete) {
        log_error(refusal);
        failed = true;
      }
      return complete;
    }
    void release() {
      if (fbo) glDeleteFramebuffers(1, &fbo);
      if (rb[0]) glDeleteRenderbuffers(2, rb);
      if (colour_tex) glDeleteTextures(1, &colour_tex);
      fbo = colour_tex = 0, rb[0] = rb[1] = 0;
    }
  };
  SceneTarget msaa_target, scaled_target, smoothed_target;
  // The edge-smoothing pass: built on first use (most frames never ask for it).
  GLuint smooth_prog = 0, empty_vao = 0;
  bool smooth_tried = false;
  GLint smooth_texel = -1, smooth_scene = -1;
  // Software GL builds its shader code for each framebuffer (and state) it draws into the first
  // time it does: 60-80 ms that would otherwise fall on the frame where the scene first shrinks.
  bool warm_pending = false;

  // Sky programs: the plain gradient, by day (sun and clouds), by night (moon).
  enum SkyKind { kPlainSky, kDaySky, kNightSky, kSkyKinds };
  struct SkyUniforms {
    GLint forward, right, up, top, horizon, ground, fog_color, fog_on, noise, body_dir, body_color, cloud, cloud_color,
        glow;
  };
  // The sun's and the moon's discs.
  enum BodyKind { kSun, kMoon, kBodyKinds };
  struct BodyUniforms {
    GLint rot_proj, body_dir, size, body_color, noise;
  };
  std::array<GLuint, kBodyKinds> body_prog{};
  std::array<bool, kBodyKinds> body_tried{};
  std::array<BodyUniforms, kBodyKinds> bu{};
  GLuint body_vao = 0, body_vbo = 0;
  std::array<GLuint, kSkyKinds> sky_prog{};
  std::array<bool, kSkyKinds> sky_tried{};
  std::array<SkyUniforms, kSkyKinds> su{};
  GLuint noise_tex = 0;
  GLint star_rot_proj = -1, star_amount = -1;
  bool star_tried = false;
  GLint fill_screen = -1, text_screen = -1, text_atlas = -1;

  // A software rasteriser shades a frame's pixels only once it is handed them (a flush, or the
  // swap), and meanwhile the program's thread works out vertices and bins triangles alone. Handing
  // over the drawing every few thousand indices lets its threads shade what is binned while the
  // rest is submitted (level 40 at 1280x720 on two cores: 2-4 ms less a frame). Each hand-over
  // needs a binning buffer of the driver's while earlier ones are still shaded, and the driver
  // keeps all it has made: every 12000 indices keeps 3 MB fewer than every 6000 did, and frames
  // as fast.
  static constexpr size_t kFlushIndices = 12000;
  bool software_raster = false;
#if defined(__EMSCRIPTEN__)
  static constexpr bool kCanStretchOnCpu = false;  // WebGL reads back no B, G, R, A pixels
#else
  static constexpr bool kCanStretchOnCpu = true;
#endif
  int max_samples = 0;  ///< the most samples a multisampled buffer may have on this context
  size_t indices_since_flush = 0;

  // Per-frame plans, kept to avoid reallocating.
  MeshPlanner mesh_planner;
  MeshPlan plan;
  CanvasPlanner canvas_planner;
  CanvasPlan canvas;

  bool programs_ok() const {
    return mesh_prog[kLitPass] && mesh_prog[kShadowPass] && (sky_prog[kDaySky] || sky_prog[kPlainSky]) && fill_prog &&
           text_prog;
  }

  bool build_mesh_program(int pass) {
    GLuint p = mesh_prog[static_cast<size_t>(pass)] =
        link((std::string(shaders::colour_glsl) + shaders::spot_light_glsl + shaders::mesh_vert).c_str(),
             (std::string(shaders::colour_glsl) + shaders::spot_light_glsl + shaders::mesh_frag).c_str(),
             pass_defines(pass).c_str(), error);
    auto u = [&](const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
    mu[static_cast<size_t>(pass)] = {u("u_view_proj"), u("u_camera"),      u("u_forward"),          u("u_to_sun"),
                                     u("u_sun_color"), u("u_ambient"),     u("u_shadow"),           u("u_fog_color"),
                                     u("u_fog"),       u("u_shadow_opacity"), u("u_spot_pos"),       u("u_spot_dir"),
                                     u("u_spot_col"),  u("u_vspot_pos"),   u("u_vspot_dir"),        u("u_vspot_col"),
                                     u("u_sun_vp"),    u("u_shadow_map"),  u("u_shadow_strength"),
                                     u("u_window_glow"), u("u_ground_ambient")};
    return p != 0;
  }

  void build_sky(SkyKind k) {
    const char* defines[kSkyKinds] = {"", "#define DAY\n", "#define NIGHT\n"};
    sky_tried[k] = true;
    const GLuint p = sky_prog[k] = link(shaders::sky_vert, shaders::sky_frag, defines[k], error);
    if (!p) {
      log_error("renderer: sky " + std::to_string(k) + " off: " + error);
      return;
    }
    auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
    su[k] = {u("u_forward"),    u("u_right"),     u("u_up"),     u("u_top"),         u("u_horizon"),
             u("u_ground"),     u("u_fog_color"), u("u_fog_on"), u("u_noise"),       u("u_body_dir"),
             u("u_body_color"), u("u_cloud"),     u("u_cloud_color"), u("u_glow")};
  }

  void build_body(BodyKind k) {
    const char* defines[kBodyKinds] = {"", "#define MOON\n"};
    body_tried[k] = true;
    const GLuint p = body_prog[k] = link(shaders::sky_body_vert, shaders::sky_body_frag, defines[k], error);
    if (!p) {
      log_error("renderer: sky disc " + std::to_string(k) + " off: " + error);
      return;
    }
    auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
    bu[k] = {u("u_rot_proj"), u("u_body_dir"), u("u_size"), u("u_body_color"), u("u_noise")};
  }

  void build_stars() {
    star_tried = true;
    star_prog = link(shaders::stars_vert, shaders::stars_frag, "", error);
    if (!star_prog) {
      log_error("renderer: stars off: " + error);
      return;
    }
    star_rot_proj = glGetUniformLocation(star_prog, "u_rot_proj");
    star_amount = glGetUniformLocation(star_prog, "u_stars");
  }

  /// Whether sky `k` has a program, building it the first time it is asked for.
  bool have_sky(SkyKind k) {
    if (!sky_prog[k] && !sky_tried[k]) build_sky(k);
    return sky_prog[k] != 0;
  }

  bool build() {
    const char* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = renderer_name ? renderer_name : "";
    software_raster = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    build_mesh_program(kLitPass);
    build_mesh_program(kShadowPass);
    // The day's sky and sun now, as most scenes open by day (the plain sky only where the day's
    // does not build: it is what a sky falls back on). The night's sky and stars, and the
    // shadow map's programs (which only a quality setting fixed for the run asks for), are built on
    // the first frame that wants them: that is a scene's first, since neither changes within one.
    // Each program costs software GL tens of milliseconds to build, which the first frame waits for,
    // and close to a megabyte kept for as long as it lives.
    if (!have_sky(kDaySky)) have_sky(kPlainSky);
    build_body(kSun);
    fill_prog = link(shaders::canvas_vert, shaders::canvas_fill_frag, "", error);
    text_prog = link(shaders::canvas_vert, shaders::canvas_text_frag, "", error);
    if (!programs_ok()) {
      log_error("renderer: " + error);
      return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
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
      if (k % 2 == 0) extents[static_cast<size_t>(k / 2)] = measure_extents(data);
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
    auto add_cells = [&grid_idx](int step) {
      for (int y = 0; y < kSkyGridY; y += step)
        for (int x = 0; x < kSkyGridX; x += step) {
          auto id = [](int gx, int gy) { return static_cast<uint16_t>(gy * (kSkyGridX + 1) + gx); };
          const int x1 = x + step, y1 = y + step;
          grid_idx.insert(grid_idx.end(), {id(x, y), id(x1, y), id(x1, y1), id(x, y), id(x1, y1), id(x, y1)});
        }
    };
    add_cells(1);
    sky_index_count = static_cast<GLsizei>(grid_idx.size());
    add_cells(2);
    coarse_sky_index_count = static_cast<GLsizei>(grid_idx.size()) - sky_index_count;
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

    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &body_vao);
    glBindVertexArray(body_vao);
    glGenBuffers(1, &body_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, body_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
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
    filter_linear_clamped();
    const uint8_t blank = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &blank);

    // The clouds' and the moon's noise, tiling. Smooth enough without mipmaps at the sky grid's
    // spacing (the clouds fade out before the layer recedes far), which keeps its lookups cheap
    // to compile and to run.
    constexpr int kNoiseSize = 128;
    const std::vector<uint8_t> noise = make_cloud_noise(kNoiseSize);
    glGenTextures(1, &noise_tex);
    glBindTexture(GL_TEXTURE_2D, noise_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kNoiseSize, kNoiseSize, 0, GL_RED, GL_UNSIGNED_BYTE, noise.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
  }

  void release() {
    for (GpuMesh& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    GLuint bufs[] = {instance_vbo, sky_vbo, sky_ibo, star_vbo, canvas_vbo, canvas_ibo, body_vbo};
    glDeleteBuffers(7, bufs);
    GLuint vaos[] = {sky_vao, star_vao, canvas_vao, body_vao};
    glDeleteVertexArrays(4, vaos);
    glDeleteTextures(1, &atlas_tex);
    glDeleteTextures(1, &noise_tex);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    msaa_target.release();
    scaled_target.release();
    smoothed_target.release();
    if (cpu_stretch.tex) glDeleteTextures(1, &cpu_stretch.tex);
    if (cpu_stretch.fbo) glDeleteFramebuffers(1, &cpu_stretch.fbo);
    if (empty_vao) glDeleteVertexArrays(1, &empty_vao);
    if (smooth_prog) glDeleteProgram(smooth_prog);
    smooth_prog = 0;
    for (GLuint& p : mesh_prog) {
      if (p) glDeleteProgram(p);
      p = 0;
    }
    for (GLuint* p : {&sky_prog[0], &sky_prog[1], &sky_prog[2], &body_prog[0], &body_prog[1], &star_prog, &fill_prog,
                      &text_prog}) {
      if (*p) glDeleteProgram(*p);
      *p = 0;
    }
  }

  void upload_instances() {
    const std::vector<InstanceData>& instances = plan.instances;
    size_t bytes = instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    // Fresh storage each frame (orphaning) so the driver never waits on last frame's draws.
    if (bytes > instance_capacity) instance_capacity = std::max(bytes, instance_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  void draw_runs(const std::vector<DrawRun>& runs) {
    for (const DrawRun& r : runs) draw_run(r.slot, r.first, r.count);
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
    if (software_raster && (indices_since_flush += static_cast<size_t>(m.index_count) * count) >= kFlushIndices) {
      glFlush();
      indices_since_flush = 0;
    }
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
    filter_linear_clamped();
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

  /// The multisampled scene buffer at the window's size; false when the driver refuses it.
  bool ensure_msaa_target(int samples, int width, int height) {
    samples = std::min(samples, max_samples);
    return msaa_target.ensure(samples, width, height, "renderer: no multisampled framebuffer; smoothing edges after drawing");
  }

  /// The edge-smoothing program, built on first use; 0 when it does not build.
  GLuint smoothing_program() {
    if (!smooth_prog && !smooth_tried) {
      smooth_tried = true;
      std::string why;
      smooth_prog = link(shaders::smooth_edges_vert, shaders::smooth_edges_frag, "", why);
      if (!smooth_prog) {
        log_error("renderer: edge smoothing off: " + why);
        return 0;
      }
      smooth_texel = glGetUniformLocation(smooth_prog, "u_texel");
      smooth_scene = glGetUniformLocation(smooth_prog, "u_scene");
      glGenVertexArrays(1, &empty_vao);
    }
    return smooth_prog;
  }

  // Draws the `width` × `height` scene in smoothed_target over all of `target` through the
  // edge-smoothing pass (which also stretches it); `target` stays bound.
  void smooth_scene_into(int width, int height, GLuint target, int target_w, int target_h) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, target_w, target_h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(smooth_prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, smoothed_target.colour_tex);
    glUniform1i(smooth_scene, 0);
    glUniform2f(smooth_texel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++stats.draw_calls;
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

  void set_mesh_uniforms(int pass, const FrameDrawList& f, const Mat4& view_proj) {
    const Mat4& shadow = plan.planar;
    const MeshUniforms& u = mu[static_cast<size_t>(pass)];
    glUseProgram(mesh_prog[static_cast<size_t>(pass)]);
    if (pass >= kMappedLit) {
      glUniformMatrix4fv(u.sun_vp, 1, GL_FALSE, plan.sun_lookup.m.data());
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
    // The shaders light in linear space (see colour.glsl).
    const Rgba sun = linear_light(f.sun.color, f.sun.enabled ? f.sun.intensity : 0.0f);
    glUniform3f(u.sun_color, sun.r, sun.g, sun.b);
    const Rgba sky = linear_light(f.ambient, 1), ground = linear_light(f.ambient, kGroundBounce);
    glUniform3f(u.ambient, sky.r, sky.g, sky.b);
    glUniform3f(u.ground_ambient, ground.r, ground.g, ground.b);
    glUniform1f(u.window_glow, f.window_glow);
    const Rgba fog = linear_light(f.fog.color, 1);
    glUniform3f(u.fog_color, fog.r, fog.g, fog.b);
    float span = std::max(f.fog.end - f.fog.start, 1e-3f);
    glUniform3f(u.fog, f.fog.start, 1.0f / span, f.fog.enabled ? 1.0f : 0.0f);
    const float fade_from = 0.7f * f.shadows.max_distance;
    glUniform3f(u.shadow_opacity, f.shadows.opacity, fade_from, 1.0f / std::max(f.shadows.max_distance - fade_from, 1e-3f));
    if (pass < kSpotPass1) return;
    // The lights nearest the camera are lit per pixel, the rest per vertex.
    const int pixel = pass - kSpotPass1 + 1;
    if (pixel > kMaxPixelSpots) return;
    std::array<PackedSpot, kVertexSpots> per_vertex{};
    for (size_t i = 0; i < plan.spots.size(); ++i) {
      PackedSpot ps = pack_spot(f.spots[plan.spots[i]]);
      if (static_cast<int>(i) < pixel) {
        glUniform4fv(u.spot_pos + static_cast<GLint>(i), 1, ps.pos);
        glUniform4fv(u.spot_dir + static_cast<GLint>(i), 1, ps.dir);
        glUniform4fv(u.spot_col + static_cast<GLint>(i), 1, ps.col);
      } else if (i - static_cast<size_t>(pixel) < per_vertex.size()) {
        per_vertex[i - static_cast<size_t>(pixel)] = ps;
      }
    }
    if (pixel < kMaxPixelSpots) return;  // the program has no per-vertex lights
    float vp[kVertexSpots * 4], vd[kVertexSpots * 4], vc[kVertexSpots * 4];
    for (size_t i = 0; i < per_vertex.size(); ++i) {
      std::memcpy(vp + i * 4, per_vertex[i].pos, sizeof vp[0] * 4);
      std::memcpy(vd + i * 4, per_vertex[i].dir, sizeof vd[0] * 4);
      std::memcpy(vc + i * 4, per_vertex[i].col, sizeof vc[0] * 4);
    }
    glUniform4fv(u.vspot_pos, kVertexSpots, vp);
    glUniform4fv(u.vspot_dir, kVertexSpots, vd);
    glUniform4fv(u.vspot_col, kVertexSpots, vc);
  }

  void draw_sky(const FrameDrawList& f, int height, float aspect, const Mat4& proj) {
    const DrawCamera& c = f.camera;
    float t = std::tan(c.fov_y_deg * kDegToRad * 0.5f);
    Vec3 fw = c.rotation.rotate({0, 0, 1}), r = c.rotation.rotate({1, 0, 0}) * (t * aspect), u = c.rotation.rotate({0, 1, 0}) * t;
    const SkyKind kind = sky_kind(f);
    if (!sky_prog[kind]) return;  // the cleared horizon colour stands in
    const SkyUniforms& s = su[kind];
    glUseProgram(sky_prog[kind]);
    glUniform3f(s.forward, fw.x, fw.y, fw.z);
    glUniform3f(s.right, r.x, r.y, r.z);
    glUniform3f(s.up, u.x, u.y, u.z);
    glUniform3f(s.top, f.sky.top.r, f.sky.top.g, f.sky.top.b);
    glUniform3f(s.horizon, f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b);
    glUniform3f(s.ground, f.sky.ground.r, f.sky.ground.g, f.sky.ground.b);
    glUniform3f(s.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    glUniform1f(s.fog_on, f.fog.enabled ? 1.0f : 0.0f);
    const bool day = kind == kDaySky;
    const Vec3 body = normalize(day ? -f.sun.direction : f.sky.moon_direction);
    const Rgba body_color = day ? f.sun.color : f.sky.moon_color;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noise_tex);
    glActiveTexture(GL_TEXTURE0);
    if (kind != kPlainSky) {
      glUniform1i(s.noise, 2);
      glUniform3f(s.body_dir, body.x, body.y, body.z);
      glUniform3f(s.body_color, body_color.r, body_color.g, body_color.b);
      glUniform2f(s.glow, day ? 0.35f : 0.1f, day ? 0.12f : 0.03f);
      glUniform3f(s.cloud, std::clamp(f.sky.clouds, 0.0f, 1.0f), f.sky.cloud_drift.x, f.sky.cloud_drift.z);
      glUniform3f(s.cloud_color, f.sky.cloud_color.r, f.sky.cloud_color.g, f.sky.cloud_color.b);
    }
    glBindVertexArray(sky_vao);
    if (height < kCoarseSkyBelow)
      glDrawElements(GL_TRIANGLES, coarse_sky_index_count, GL_UNSIGNED_SHORT,
                     reinterpret_cast<void*>(static_cast<size_t>(sky_index_count) * sizeof(uint16_t)));
    else
      glDrawElements(GL_TRIANGLES, sky_index_count, GL_UNSIGNED_SHORT, nullptr);
    ++stats.draw_calls;

    DrawCamera at_origin = c;
    at_origin.position = {};
    const Mat4 rot_proj = proj * view_matrix(at_origin);
    draw_stars(f, rot_proj);
    // The disc over the sky and its stars, where it stands above the horizon.
    const BodyKind body_kind = day ? kSun : kMoon;
    if (kind != kPlainSky && !body_prog[body_kind] && !body_tried[body_kind]) build_body(body_kind);
    const GLuint disc = kind == kPlainSky ? 0 : body_prog[body_kind];
    if (disc && body.y > -0.03f) {
      const BodyUniforms& b = bu[body_kind];
      glUseProgram(disc);
      glUniformMatrix4fv(b.rot_proj, 1, GL_FALSE, rot_proj.m.data());
      glUniform3f(b.body_dir, body.x, body.y, body.z);
      glUniform1f(b.size, day ? 0.03f : 0.026f);  // about 1.7 and 1.5 degrees across
      glUniform3f(b.body_color, body_color.r, body_color.g, body_color.b);
      glUniform1i(b.noise, 2);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glBindVertexArray(body_vao);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glDisable(GL_BLEND);
      ++stats.draw_calls;
    }
  }

  void draw_stars(const FrameDrawList& f, const Mat4& rot_proj) {
    float amount = std::clamp(f.sky.stars, 0.0f, 1.0f);
    if (amount <= 0) return;
    if (!star_prog && !star_tried) build_stars();
    if (!star_prog) return;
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

  /// Which sky program draws the frame: a starry sky has the moon; a sunlit one the sun and its
  /// clouds (unless the sun is below the horizon and there are none).
  SkyKind sky_kind(const FrameDrawList& f) {
    SkyKind k = kPlainSky;
    if (f.sky.stars > 0)
      k = kNightSky;
    else if (f.sun.enabled && (f.sky.clouds > 0 || f.sun.direction.y < 0))
      k = kDaySky;
    if (have_sky(k)) return k;
    have_sky(kPlainSky);  // draw_sky keeps the cleared horizon where even this one does not build
    return kPlainSky;
  }

  // Clears the bound framebuffer for a scene of `width` × `height`: the sky's horizon colour,
  // depth and stencil.
  static void clear_for_scene(const FrameDrawList& f, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  // The half-size scene doubled on the CPU for a software rasteriser (picture_stretch.h): a band
  // of rows at a time read back, doubled with its rows turned top first, uploaded into a band-size
  // texture and copied into the window by a blit the driver does as memory (same size, same pixel
  // format, rows in the window's order), where its own filtered stretch would sample every window
  // pixel. Bands rather than the whole picture keep under 2 MB (a band-size texture, and a band read
  // back and doubled per thread) where whole pictures and a window-size texture took 8.3; two
  // threads take turns.
  static constexpr int kStretchBandRows = 96;
  struct CpuStretch {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;     ///< the band texture's size
    bool failed = false;  ///< the driver refused a step once: its own stretch from then on
    std::array<std::vector<uint32_t>, 2> read, band, rows;  ///< one of each per thread
  } cpu_stretch;

  bool stretch_on_cpu(GLuint from, int width, int height, int target_w, int target_h) {
    CpuStretch& c = cpu_stretch;
    // B, G, R, A in memory: the order the driver keeps a window's pixels in.
    constexpr GLenum kBgra = 0x80E1;
    // The first time, each step is checked (a driver may refuse one); after that none is.
    const bool checking = !c.tex;
    if (checking)
      for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
      }
    const int band_h = std::min(target_h, kStretchBandRows);
    const int bands = (target_h + band_h - 1) / band_h;
    for (auto& b : c.band) b.resize(static_cast<size_t>(target_w) * static_cast<size_t>(band_h));
    if (!c.tex) {
      glGenTextures(1, &c.tex);
      glGenFramebuffers(1, &c.fbo);
    }
    glBindTexture(GL_TEXTURE_2D, c.tex);
    if (c.w != target_w || c.h != band_h) {
      // An unsized format, so the driver keeps the texture in the order it is given.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, target_w, band_h, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
      filter_linear_clamped();
      glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.tex, 0);
      c.w = target_w, c.h = band_h;
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) c.failed = true;
    }
    // Band `i` is output rows first up to end, counted bottom first as GL counts them.
    auto rows_of = [&](int i) { return std::pair{i * band_h, std::min((i + 1) * band_h, target_h)}; };
    // The old rows a band is mixed from, read back on this thread (GL calls stay on it).
    auto read_band = [&](int i, size_t slot) {
      const auto [first, end] = rows_of(i);
      const RowSpan span = source_rows(first, end, height);
      c.read[slot].resize(static_cast<size_t>(width) * static_cast<size_t>(span.end - span.first));
      glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
      glReadPixels(0, span.first, width, span.end - span.first, kBgra, GL_UNSIGNED_BYTE, c.read[slot].data());
      return span.first;
    };
    auto double_band = [&](int i, size_t slot, int read_first) {
      const auto [first, end] = rows_of(i);
      double_picture_rows_flipped(c.read[slot].data(), width, height, read_first, c.band[slot].data(), target_w,
                                  target_h, first, end, c.rows[slot]);
    };
    auto show_band = [&](int i, size_t slot) {
      const auto [first, end] = rows_of(i);
      glBindTexture(GL_TEXTURE_2D, c.tex);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target_w, end - first, kBgra, GL_UNSIGNED_BYTE, c.band[slot].data());
      if (checking && glGetError() != GL_NO_ERROR) c.failed = true;
      if (c.failed) return false;
      // Upside down in GL's terms, which puts the band's top-first rows the right way up.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, target_w, end - first, 0, end, target_w, first, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      return true;
    };
    // Two bands at a time: the second doubled on a thread of its own while the first is doubled
    // and shown (the driver's threads wait meanwhile, so a core is free).
    bool shown = !c.failed;
    for (int i = 0; shown && i < bands; i += 2) {
      const bool pair = i + 1 < bands;
      std::future<void> second;
      if (pair) {
        const int read_first = read_band(i + 1, 1);
        try {
          second = std::async(std::launch::async, double_band, i + 1, 1, read_first);
        } catch (const std::system_error&) {
          double_band(i + 1, 1, read_first);  // no thread to be had: all on this one
        }
      }
      double_band(i, 0, read_band(i, 0));
      shown = show_band(i, 0);
      if (second.valid()) second.get();
      if (shown && pair) shown = show_band(i + 1, 1);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!shown) {
      log_error("renderer: the scene is stretched by the driver: it could not be read back and doubled");
      return false;
    }
    return true;
  }

  // Stretches the `width` × `height` scene drawn into `from` over all of `target`, which is bound
  // again after.
  void blit_scene(GLuint from, int width, int height, GLuint target, int target_w, int target_h, GLenum filter) {
    // Only into the window: the flipped copy relies on its rows being kept top first.
    const bool on_cpu = kCanStretchOnCpu && software_raster && !cpu_stretch.failed && target == 0 &&
                        filter == GL_LINEAR && doubles_to(width, height, target_w, target_h) &&
                        stretch_on_cpu(from, width, height, target_w, target_h);
    if (!on_cpu) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      glBlitFramebuffer(0, 0, width, height, 0, 0, target_w, target_h, GL_COLOR_BUFFER_BIT, filter);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, target_w, target_h);
    ++stats.draw_calls;
  }

  void draw_scene(const FrameDrawList& f, int width, int height) {
    const int map_size =
        wants_shadow_map(f) && program(kDepthPass) && ensure_shadow_map(f.shadows.map_size) ? f.shadows.map_size : 0;
    mesh_planner.plan(f, width, height, extents, map_size, plan);
    upload_instances();

    // Spot lights cost per pixel, so only instances within their reach use that program.
    int lit = kLitPass;
    if (!plan.spots.empty()) {
      int pass = kSpotPass1 + plan.pixel_spots() - 1;
      if (program(pass)) lit = pass;
    }
    int plain = kLitPass;
    if (plan.mapping) {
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
      set_mesh_uniforms(kDepthPass, f, plan.sun_view_proj);
      draw_runs(plan.casters);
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
    if (!plan.spot_lit.empty()) {
      set_mesh_uniforms(lit, f, plan.view_proj);
      draw_runs(plan.spot_lit);
    }
    set_mesh_uniforms(plain, f, plan.view_proj);
    draw_runs(plan.sunlit);
    if (!plan.beyond_map.empty()) {
      set_mesh_uniforms(kLitPass, f, plan.view_proj);
      draw_runs(plan.beyond_map);
    }

    if (plan.shadows && !plan.mapping && !plan.casters.empty()) {
      // Flattened copies of the casters, blended once per pixel (stencil) so overlaps don't darken twice.
      set_mesh_uniforms(kShadowPass, f, plan.view_proj);
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      draw_runs(plan.casters);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_STENCIL_TEST);
      glDisable(GL_BLEND);
    }

    // Sky last among the opaque passes, only where nothing was drawn (depth still at the clear value).
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    draw_sky(f, height, plan.aspect, plan.proj);

    if (!plan.blended.empty()) {
      set_mesh_uniforms(lit, f, plan.view_proj);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glEnable(GL_CULL_FACE);
      glDepthFunc(GL_LESS);
      draw_runs(plan.blended);
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
  }

  void draw_canvas(const FrameDrawList& f, int width, int height) {
    if (f.canvas.empty()) return;
    canvas_planner.plan(f.canvas, text, canvas);
    stats.canvas_quads += canvas.quads;
    const std::vector<CanvasVertex>& canvas_vertices = canvas.vertices;
    const std::vector<uint32_t>& canvas_indices = canvas.indices;
    if (canvas_indices.empty()) return;

    if (text && text->image_revision() != atlas_revision) {
      const AtlasImage& img = text->image();
      glBindTexture(GL_TEXTURE_2D, atlas_tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.alpha.data());
      atlas_revision = text->image_revision();
      text->release_image();  // the driver has its own copy now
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
    for (const CanvasBatch& b : canvas.batches) {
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

void GlRenderer::finish() { glFinish(); }

void GlRenderer::warm_smaller_target() { impl_->warm_pending = true; }

bool GlRenderer::software_raster() const { return impl_->software_raster; }

void GlRenderer::render(const FrameDrawList& frame, int width, int height) {
  impl_->stats = {};
  impl_->indices_since_flush = 0;
  width = std::max(width, 1);
  height = std::max(height, 1);
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  // The 3D scene goes to a multisampled buffer when asked, to a textured one for the edge-smoothing
  // pass, or to a smaller one when the frame must draw fewer pixels; it is then blitted (or smoothed)
  // into the target before the canvas (which smooths its own edges and stays at full size) is drawn
  // over it.
  const EdgeSmoothing smoothing =
      ok() ? choose_edge_smoothing(frame.msaa_samples, frame.fxaa, impl_->max_samples) : EdgeSmoothing::none;
  const bool msaa = smoothing == EdgeSmoothing::multisample &&
                    impl_->ensure_msaa_target(frame.msaa_samples, width, height);
  const float scale = std::clamp(frame.render_scale, 0.1f, 1.0f);
  const int scene_w = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int scene_h = std::max(1, static_cast<int>(std::lround(height * scale)));
  const bool smoothed = smoothing != EdgeSmoothing::none && !msaa && impl_->smoothing_program() &&
                        impl_->smoothed_target.ensure(0, scene_w, scene_h, "renderer: no scene texture; edges unsmoothed",
                                                      true);
  const GLuint window_target = static_cast<GLuint>(target);
  if (impl_->warm_pending && ok() && !msaa && !smoothed && !frame.meshes.empty()) {
    // A throwaway drawing of this frame into the smaller buffer and its stretch (which the driver
    // draws with a program of its own), so that switching to it later costs no more than a frame;
    // this frame's own drawing then covers it. The smoothed scene needs none: it is drawn the same
    // way at every size.
    impl_->warm_pending = false;
    const int half_w = std::max(1, width / 2), half_h = std::max(1, height / 2);
    if (impl_->scaled_target.ensure(0, half_w, half_h, "renderer: no scene framebuffer")) {
      glBindFramebuffer(GL_FRAMEBUFFER, impl_->scaled_target.fbo);
      Impl::clear_for_scene(frame, half_w, half_h);
      impl_->draw_scene(frame, half_w, half_h);
      impl_->blit_scene(impl_->scaled_target.fbo, half_w, half_h, window_target, width, height, GL_LINEAR);
    }
  }
  const bool scaled = ok() && !msaa && !smoothed && (scene_w < width || scene_h < height) &&
                      impl_->scaled_target.ensure(0, scene_w, scene_h, "renderer: no scene framebuffer; drawing at full size");
  const int draw_w = scaled || smoothed ? scene_w : width, draw_h = scaled || smoothed ? scene_h : height;
  if (msaa) glBindFramebuffer(GL_FRAMEBUFFER, impl_->msaa_target.fbo);
  if (scaled) glBindFramebuffer(GL_FRAMEBUFFER, impl_->scaled_target.fbo);
  if (smoothed) glBindFramebuffer(GL_FRAMEBUFFER, impl_->smoothed_target.fbo);
  Impl::clear_for_scene(frame, draw_w, draw_h);
  if (!ok()) return;
  impl_->draw_scene(frame, draw_w, draw_h);
  if (smoothed)
    impl_->smooth_scene_into(draw_w, draw_h, window_target, width, height);
  else if (msaa || scaled)
    impl_->blit_scene(msaa ? impl_->msaa_target.fbo : impl_->scaled_target.fbo, draw_w, draw_h, window_target, width,
                      height, scaled ? GL_LINEAR : GL_NEAREST);
  impl_->draw_canvas(frame, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace busline
