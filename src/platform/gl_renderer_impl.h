#pragma once
// The GL renderer's inside, shared by the files that each do one kind of its work:
// gl_renderer.cpp (the frame: which buffers the scene goes through), gl_renderer_resources.cpp
// (programs, meshes, buffers, textures), gl_renderer_scene_pass.cpp (lit meshes and sky),
// gl_renderer_shadow_pass.cpp, gl_renderer_post_pass.cpp (edge smoothing and stretching into the
// window, on the CPU for software GL) and gl_renderer_canvas_pass.cpp. What to draw is decided
// by GL-free code (render_plan.h, canvas_plan.h, mesh_passes.h, sky_geometry.h). Only those
// files include this one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas_plan.h"
#include "platform/gl_api.h"
#include "platform/gl_renderer.h"
#include "platform/mesh_passes.h"
#include "platform/render_plan.h"

namespace busline {

/// Compiles and links a program from the shader sources, after the version line and `defines`;
/// 0 on failure, with the driver's log appended to `err`.
GLuint link_program(const char* vs, const char* fs, const char* defines, std::string& err);
/// Programs link_program has built, all told.
long long linked_program_count();
/// Bilinear lookups that stop at the edges, for the bound 2D texture (no mipmaps).
void filter_linear_clamped();

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
};

inline constexpr int kPassCount = kProgramCount;
inline constexpr int kSlotCount = static_cast<int>(kMeshSlotCount);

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
    bool ensure(int want_samples, int width, int height, const char* refusal, bool textured = false);
    void release();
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
  MeshPlan mirror_plan;  ///< swapped in for `plan` while a mirror is drawn
  CanvasPlanner canvas_planner;
  CanvasPlan canvas;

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
    std::array<std::vector<uint32_t>, 2> read, band, rows, smooth;  ///< one of each per thread
  } cpu_stretch;
  /// The half-size scene's edges are smoothed on the CPU as it is doubled (smooth_edge_rows):
  /// there the driver's edge-smoothing pass would read every texel slowly.
  bool smooth_on_cpu = false;


  // gl_renderer_resources.cpp: programs, static meshes, buffers and textures.
  bool programs_ok() const;
  bool build();
  void build_meshes();
  void build_sky_and_stars();
  void build_canvas_buffers();
  void build_textures();
  void release();
  bool build_mesh_program(int pass);
  /// The program for `pass`, built on first use; 0 when it does not build.
  GLuint program(int pass);
  void build_sky(SkyKind k);
  void build_body(BodyKind k);
  void build_stars();
  /// Whether sky `k` has a program, building it the first time it is asked for.
  bool have_sky(SkyKind k);

  // gl_renderer_scene_pass.cpp: the lit meshes and the sky.
  static void clear_for_scene(const FrameDrawList& f, int width, int height);
  void draw_scene(const FrameDrawList& f, int width, int height);
  /// The frame's mirrors over the finished scene of `width` × `height`: each the scene again from
  /// its own camera, mirrored, sunlit only, into its rectangle.
  void draw_mirrors(const FrameDrawList& f, int width, int height);
  void upload_instances();
  void draw_runs(const std::vector<DrawRun>& runs);
  void draw_run(size_t slot, size_t first, size_t count);
  void set_mesh_uniforms(int pass, const FrameDrawList& f, const Mat4& view_proj);
  void draw_sky(const FrameDrawList& f, int height, float aspect, const Mat4& proj);
  void draw_stars(const FrameDrawList& f, const Mat4& rot_proj);
  SkyKind sky_kind(const FrameDrawList& f);

  // gl_renderer_shadow_pass.cpp: the sun's shadow map and the planar shadows.
  bool ensure_shadow_map(int size);
  void draw_shadow_map(const FrameDrawList& f, int width, int height);
  void draw_planar_shadows(const FrameDrawList& f);

  // gl_renderer_post_pass.cpp: from the scene's buffer into the window.
  bool ensure_msaa_target(int samples, int width, int height);
  GLuint smoothing_program();
  void smooth_scene_into(int width, int height, GLuint target, int target_w, int target_h);
  bool stretch_on_cpu(GLuint from, int width, int height, int target_w, int target_h);
  void blit_scene(GLuint from, int width, int height, GLuint target, int target_w, int target_h, GLenum filter);

  // gl_renderer_canvas_pass.cpp: the 2D canvas over the scene.
  void draw_canvas(const FrameDrawList& f, int width, int height);
};

}  // namespace busline
