/*
 * Builds and frees the GL objects the renderer's passes draw with. build() links the programs a
 * frame cannot do without, and only if they all link does it fill the static meshes, the sky and
 * star geometry, the canvas buffers and the textures. Other programs are linked on first request,
 * each with a flag that stops a failed build from being tried again. Shader and link messages
 * gather in one error string. Scene buffers are made or resized on demand by SceneTarget, and
 * release() gives everything back, so the context must still be current when it runs.
 */
#include "platform/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "platform/shader_sources.h"
#include "platform/sky_geometry.h"
#include "platform/sky_texture.h"
#include "platform/text_atlas.h"

namespace busline {

namespace {

// Returns a shader the caller must delete, or 0 after adding the driver's log to `err`; the failed
// shader is deleted here.
GLuint compile(GLenum type, const std::string& src, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed first, so it reads as an empty string if the driver writes nothing; a longer log is
    // cut to 2047 characters.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

namespace {
// Counts successful links only and is not lowered when a program is deleted, so a rise between two
// readings means something was built in between.
long long g_programs_linked = 0;
}  // namespace

long long linked_program_count() { return g_programs_linked; }

GLuint link_program(const char* vs, const char* fs, const char* defines, std::string& err) {
  // GLSL wants the version line before anything else. ES fragment shaders have no default float
  // precision, so it is set here for both stages; desktop GLSL accepts the statements too. The
  // defines come before the source so that its conditionals see them.
  const std::string head =
      GlRenderer::shader_version_line() + "precision highp float;\nprecision highp int;\n" + defines;
  // Both stages are compiled before either is checked, so one failed build reports the errors of
  // both.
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
  // Only marks the shaders for deletion: they stay attached, and go when the program does.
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
  ++g_programs_linked;
  return p;
}

void filter_linear_clamped() {
  // GL's default minifying filter expects mipmaps, and a texture with only its base level would
  // count as incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool GlRenderer::Impl::SceneTarget::ensure(int want_samples, int width, int height, const char* refusal, bool textured) {
  // A refusal is final, even for another size or sample count, so a driver that cannot do it is
  // not asked, nor the log written to, every frame.
  if (failed) return false;
  if (fbo && w == width && h == height && samples == want_samples) return true;
  // The names are made once and kept; a new size only gives them new storage. A textured target
  // gets both renderbuffer names too, but its first is left without storage.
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
    // Zero samples means an ordinary single-sampled buffer. Colour and depth must have the same
    // count or the framebuffer is incomplete, so a textured target has to be asked for with 0.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, want_samples, GL_RGBA8, width, height);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, want_samples, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The caller's framebuffer is put back afterwards, so a resize in the middle of setting up a
  // frame does not redirect its drawing.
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
  // Recorded even on failure, which does no harm: `failed` is tested before the sizes are
  // compared.
  w = width, h = height, samples = want_samples;
  if (!complete) {
    log_error(refusal);
    failed = true;
  }
  return complete;
}

void GlRenderer::Impl::SceneTarget::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (rb[0]) glDeleteRenderbuffers(2, rb);
  if (colour_tex) glDeleteTextures(1, &colour_tex);
  // The stored size is left as it was; with `fbo` at 0 the next ensure() cannot mistake it for a
  // live buffer.
  fbo = colour_tex = 0, rb[0] = rb[1] = 0;
}

// The least a frame needs. Stars, discs, spot-lit passes, the shadow map and edge smoothing may be
// absent without the renderer giving up, and either the day's sky or the plain one will do.
bool GlRenderer::Impl::programs_ok() const {
  return mesh_prog[kLitPass] && mesh_prog[kShadowPass] && (sky_prog[kDaySky] || sky_prog[kPlainSky]) && fill_prog &&
         text_prog;
}

bool GlRenderer::Impl::build() {
  const char* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString may return null, from which a std::string must not be made.
  const std::string renderer = renderer_name ? renderer_name : "";
  software_raster = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Called directly rather than through program(), which would log by itself: a failure here is
  // logged by the check below.
  build_mesh_program(kLitPass);
  build_mesh_program(kShadowPass);
  // The day's sky and sun now, as most scenes open by day (the plain sky only where the day's
  // does not build: it is what a sky falls back on). The night's sky and stars, and the
  // shadow map's programs (which only a quality setting fixed for the run asks for), are built on
  // the first frame that wants them: that is a scene's first, since neither changes within one.
  // Each program costs software GL tens of milliseconds to build, which the first frame waits for,
  // and close to a megabyte kept for as long as it lives.
  if (!have_sky(kDaySky)) have_sky(kPlainSky);
  // Not part of programs_ok(), so a sun that does not build costs only its disc.
  build_body(kSun);
  fill_prog = link_program(shaders::canvas_vert, shaders::canvas_fill_frag, "", error);
  text_prog = link_program(shaders::canvas_vert, shaders::canvas_text_frag, "", error);
  // Leaves before any buffer or texture is made. Their names are then still 0, which GL's delete
  // calls ignore, so release() works after a failed build too.
  if (!programs_ok()) {
    log_error("renderer: " + error);
    return false;
  }
  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  fill_screen = u(fill_prog, "u_screen");
  text_screen = u(text_prog, "u_screen");
  text_atlas = u(text_prog, "u_atlas");

  build_meshes();
  build_sky_and_stars();
  build_canvas_buffers();
  build_textures();
  return true;
}

// Every mesh kind at both detail levels, uploaded once; instances are streamed per frame.
void GlRenderer::Impl::build_meshes() {
  // Has no storage yet: only the name is made here.
  glGenBuffers(1, &instance_vbo);
  for (int k = 0; k < kSlotCount; ++k) {
    // Slots come in pairs, full detail at even numbers and low at odd: slot 6 is kind 3 in full,
    // slot 7 the same kind in low. Code that picks a slot has to keep to this layout.
    MeshData data = share_equal_vertices(make_mesh(static_cast<MeshKind>(k / 2), k % 2 ? MeshDetail::low : MeshDetail::full));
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
    // Location 8 because 2 to 7 belong to the instances. The colour's four bytes are normalised,
    // so 255 reaches the shader as 1.0.
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Measured from the full mesh only, so both detail levels of a kind share one set of extents.
    if (k % 2 == 0) extents[static_cast<size_t>(k / 2)] = measure_extents(data);
    glGenBuffers(1, &m.ibo);
    // The index buffer's binding is stored in the vertex array, so this must come while `m.vao` is
    // bound; indices are 16-bit, which limits a mesh to 65536 distinct vertices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.index_count = static_cast<GLsizei>(data.indices.size());
    // Per-instance attributes, stepping once an instance instead of once a vertex. They are only
    // switched on here: their pointers into the instance buffer must be set before the mesh is
    // drawn.
    for (GLuint a = 2; a <= 7; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
}

// The sky's grid, the star field and the square the sun's or moon's disc is drawn on.
void GlRenderer::Impl::build_sky_and_stars() {
  // Sky grid over the whole screen in normalised device coordinates.
  const SkyGrid grid = make_sky_grid();
  sky_index_count = static_cast<GLsizei>(grid.fine_index_count);
  // Both grids share one index buffer, the fine one first, so the coarse one begins at index
  // `sky_index_count`, twice that many bytes in.
  coarse_sky_index_count = static_cast<GLsizei>(grid.indices.size() - grid.fine_index_count);
  glGenVertexArrays(1, &sky_vao);
  glBindVertexArray(sky_vao);
  glGenBuffers(1, &sky_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, sky_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.points.size() * sizeof(float)), grid.points.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Two floats a point; a stride of 0 tells GL they are tightly packed.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &sky_ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sky_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.indices.size() * sizeof(uint16_t)),
               grid.indices.data(), GL_STATIC_DRAW);

  const std::vector<float> stars = make_star_field();
  glGenVertexArrays(1, &star_vao);
  glBindVertexArray(star_vao);
  glGenBuffers(1, &star_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, star_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Four floats a star, with no index buffer in this vertex array, so stars are drawn by plain
  // vertex order.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);

  // Zigzag order, as a triangle strip needs: corners 0, 1, 2 make one half of the square and 1, 2,
  // 3 the other.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &body_vao);
  glBindVertexArray(body_vao);
  glGenBuffers(1, &body_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, body_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Sets up the vertex layout only. The buffers get their storage in draw_canvas(), whose capacities
// start at 0, so its first upload sizes them.
void GlRenderer::Impl::build_canvas_buffers() {
  glGenVertexArrays(1, &canvas_vao);
  glBindVertexArray(canvas_vao);
  glGenBuffers(1, &canvas_vbo);
  glGenBuffers(1, &canvas_ibo);
  glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
  // Stored in the vertex array, which is why draw_canvas() can fill the index buffer after binding
  // `canvas_vao` alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ibo);
  auto attr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t off) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, norm, sizeof(CanvasVertex), reinterpret_cast<void*>(off));
  };
  // Locations, component counts and types must match both CanvasVertex and the inputs of the
  // canvas vertex shader, which the fill and text programs share. The two byte colours arrive as 0
  // to 1.
  attr(0, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, pos));
  attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, local));
  attr(2, 4, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, shape));
  attr(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, fill));
  attr(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, border));
  attr(5, 3, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, uv_mode));
  // Unbound so that a later index buffer binding does not replace the one stored in this vertex
  // array.
  glBindVertexArray(0);
}

// The text atlas (blank until the first text) and the clouds' and moon's noise.
void GlRenderer::Impl::build_textures() {
  glGenTextures(1, &atlas_tex);
  glBindTexture(GL_TEXTURE_2D, atlas_tex);
  filter_linear_clamped();
  const uint8_t blank = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One zero pixel makes the texture complete, so it can be bound and sampled before any text
  // exists, or when there is no atlas at all; draw_canvas() replaces it.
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
  // Wraps round rather than clamping, so lookups beyond 0 to 1 repeat the tile without an edge;
  // filter_linear_clamped() would smear the border pixels instead.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Runs from the destructor. Objects made on demand are tested first, while those from build() are
// deleted unconditionally, as a name of 0 is ignored.
void GlRenderer::Impl::release() {
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint bufs[] = {instance_vbo, sky_vbo, sky_ibo, star_vbo, canvas_vbo, canvas_ibo, body_vbo};
  // The counts here and for the vertex arrays below are written by hand and must follow the lists
  // when an entry is added.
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
    // Zeroed so that programs_ok() turns false and no deleted program can be used.
    p = 0;
  }
  for (GLuint* p : {&sky_prog[0], &sky_prog[1], &sky_prog[2], &body_prog[0], &body_prog[1], &star_prog, &fill_prog,
                    &text_prog}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
}

// Each pass is the same pair of sources under different defines. The shared colour and spot light
// code is put before both stages, so the two use one definition of it.
bool GlRenderer::Impl::build_mesh_program(int pass) {
  GLuint p = mesh_prog[static_cast<size_t>(pass)] =
      link_program((std::string(shaders::colour_glsl) + shaders::spot_light_glsl + shaders::mesh_vert).c_str(),
           (std::string(shaders::colour_glsl) + shaders::spot_light_glsl + shaders::mesh_frag).c_str(),
           pass_defines(pass).c_str(), error);
  // A uniform that a pass's defines compile out has location -1, and GL ignores values set there,
  // so one routine can set the uniforms of whichever pass it is given.
  auto u = [&](const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
  // Filled by position: the order must be that of the fields in MeshUniforms, as a swapped pair
  // would still compile and send values to the wrong uniforms.
  mu[static_cast<size_t>(pass)] = {u("u_view_proj"), u("u_camera"),      u("u_forward"),          u("u_to_sun"),
                                   u("u_sun_color"), u("u_ambient"),     u("u_shadow"),           u("u_fog_color"),
                                   u("u_fog"),       u("u_shadow_opacity"), u("u_spot_pos"),       u("u_spot_dir"),
                                   u("u_spot_col"),  u("u_vspot_pos"),   u("u_vspot_dir"),        u("u_vspot_col"),
                                   u("u_sun_vp"),    u("u_shadow_map"),  u("u_shadow_strength"),
                                   u("u_window_glow"), u("u_ground_ambient")};
  return p != 0;
}

GLuint GlRenderer::Impl::program(int pass) {
  const size_t i = static_cast<size_t>(pass);
  if (!mesh_prog[i] && !program_tried[i]) {
    // Set before building, so a pass that fails is tried and logged once, and later calls return 0
    // at once.
    program_tried[i] = true;
    if (!build_mesh_program(pass)) log_error("renderer: mesh pass " + std::to_string(pass) + " off: " + error);
  }
  return mesh_prog[i];
}

void GlRenderer::Impl::build_sky(SkyKind k) {
  // Indexed by SkyKind, so the entries must stay in the enum's order: plain, day, night.
  const char* defines[kSkyKinds] = {"", "#define DAY\n", "#define NIGHT\n"};
  sky_tried[k] = true;
  const GLuint p = sky_prog[k] = link_program(shaders::sky_vert, shaders::sky_frag, defines[k], error);
  if (!p) {
    log_error("renderer: sky " + std::to_string(k) + " off: " + error);
    return;
  }
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  // By position again, in the order of SkyUniforms.
  su[k] = {u("u_forward"),    u("u_right"),     u("u_up"),     u("u_top"),         u("u_horizon"),
           u("u_ground"),     u("u_fog_color"), u("u_fog_on"), u("u_noise"),       u("u_body_dir"),
           u("u_body_color"), u("u_cloud"),     u("u_cloud_color"), u("u_glow")};
}

void GlRenderer::Impl::build_body(BodyKind k) {
  // In BodyKind's order: the sun is the shader's default form, and the moon is switched on by its
  // define.
  const char* defines[kBodyKinds] = {"", "#define MOON\n"};
  // Marks the attempt, not its success; callers test this flag with the program to decide whether
  // to build.
  body_tried[k] = true;
  const GLuint p = body_prog[k] = link_program(shaders::sky_body_vert, shaders::sky_body_frag, defines[k], error);
  if (!p) {
    log_error("renderer: sky disc " + std::to_string(k) + " off: " + error);
    return;
  }
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  bu[k] = {u("u_rot_proj"), u("u_body_dir"), u("u_size"), u("u_body_color"), u("u_noise")};
}

void GlRenderer::Impl::build_stars() {
  star_tried = true;
  star_prog = link_program(shaders::stars_vert, shaders::stars_frag, "", error);
  if (!star_prog) {
    log_error("renderer: stars off: " + error);
    return;
  }
  // Looked up only after a successful link; otherwise both locations keep their initial -1.
  star_rot_proj = glGetUniformLocation(star_prog, "u_rot_proj");
  star_amount = glGetUniformLocation(star_prog, "u_stars");
}

bool GlRenderer::Impl::have_sky(SkyKind k) {
  // The result is read from `sky_prog` afterwards, since build_sky() returns nothing; a sky that
  // failed before gives false without another attempt, and build() then turns to the plain one.
  if (!sky_prog[k] && !sky_tried[k]) build_sky(k);
  return sky_prog[k] != 0;
}

}  // namespace busline
