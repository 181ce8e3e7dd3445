/*
 * Draws one frame into the bound framebuffer from the lists that mesh_planner sorts into `plan`.
 * The opaque runs come first, with a shadow map made before them or planar shadows laid after
 * them, then the sky, the blended runs and the mirrors. Runs are ranges of plan.instances, so
 * upload_instances has to follow every planning and precede the first draw_runs. set_mesh_uniforms
 * reads `plan` too, which is why the mirrors swap their own plan into that member while they draw.
 * The passes share GL state, and each relies on the depth, cull and blend settings left before it.
 */
#include "platform/gl_renderer_impl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/sky_geometry.h"

namespace busline {

// Clears the bound framebuffer for a scene of `width` × `height`: the sky's horizon colour,
// depth and stencil.
void GlRenderer::Impl::clear_for_scene(const FrameDrawList& f, int width, int height) {
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys the scissor and the write masks, so a mask left off by an earlier pass would
  // keep old depth or stencil values.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Needs a freshly cleared target: planar shadows pass only where the stencil is 0, and the sky
// fills the pixels whose depth is still the clear value.
void GlRenderer::Impl::draw_scene(const FrameDrawList& f, int width, int height) {
  // The size stays 0, meaning no map, unless the frame wants one, the depth program is there and
  // the texture could be made; the && order avoids making a texture that could not be filled.
  const int map_size =
      wants_shadow_map(f) && program(kDepthPass) && ensure_shadow_map(f.shadows.map_size) ? f.shadows.map_size : 0;
  mesh_planner.plan(f, width, height, extents, map_size, plan);
  upload_instances();

  // Spot lights cost per pixel, so only instances within their reach use that program.
  int lit = kLitPass;
  if (!plan.spots.empty()) {
    // Spot programs are numbered by their count of per-pixel lights: two give kSpotPass1 + 1.
    // Without that program `lit` stays kLitPass and the spots are left out.
    int pass = kSpotPass1 + plan.pixel_spots() - 1;
    if (program(pass)) lit = pass;
  }
  int plain = kLitPass;
  if (plan.mapping) {
    draw_shadow_map(f, width, height);
    // Unit 1 is the one set_mesh_uniforms names for shadow_map. Unit 0 is made active again so
    // that later texture binds don't replace the map.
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
  // These runs take the unmapped program even in a mapped frame, so they never look themselves up
  // in the shadow map.
  if (!plan.beyond_map.empty()) {
    set_mesh_uniforms(kLitPass, f, plan.view_proj);
    draw_runs(plan.beyond_map);
  }

  if (plan.shadows && !plan.mapping && !plan.casters.empty()) draw_planar_shadows(f);

  // Sky last among the opaque passes, only where nothing was drawn (depth still at the clear value).
  glDepthFunc(GL_LEQUAL);
  // Depth writes stay off through the blended runs as well, so these are hidden by opaque meshes
  // but don't hide each other.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  draw_sky(f, height, plan.aspect, plan.proj);

  if (!plan.blended.empty()) {
    set_mesh_uniforms(lit, f, plan.view_proj);
    glEnable(GL_BLEND);
    // The alpha factors ZERO and ONE keep the framebuffer's own alpha while the colour is blended.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    draw_runs(plan.blended);
    glDisable(GL_BLEND);
  }
  // Must be on again before the mirrors and the next frame, whose depth clears would otherwise do
  // nothing.
  glDepthMask(GL_TRUE);
  if (!f.mirrors.empty()) draw_mirrors(f, width, height);
}

// Draws each mirror as a small scene of its own in a rectangle over the finished frame. It runs
// last because it replaces both colour and depth there, and afterwards the instance buffer holds
// the last mirror's instances.
void GlRenderer::Impl::draw_mirrors(const FrameDrawList& f, int width, int height) {
  Mat4 flip = Mat4::identity();
  flip.at(0, 0) = -1;  // left and right change places in a mirror
  for (const MirrorView& m : f.mirrors) {
    // Mirror rectangles are fractions of the frame measured from the top left. At 1280 × 720, x
    // 0.25 gives 320; y 0.1 and h 0.2 give 72 and 144 pixels, so the GL y is 720 - 72 - 144 = 504.
    const int x = static_cast<int>(std::lround(m.x * static_cast<float>(width)));
    const int w = std::max(1, static_cast<int>(std::lround(m.w * static_cast<float>(width))));
    const int h = std::max(1, static_cast<int>(std::lround(m.h * static_cast<float>(height))));
    const int y = height - static_cast<int>(std::lround(m.y * static_cast<float>(height))) - h;  // GL counts from the bottom
    // draw_runs and set_mesh_uniforms read `plan`, so the mirror's plan takes its place here; the
    // second swap gives the frame's plan back.
    std::swap(plan, mirror_plan);
    mesh_planner.plan(f, m.camera, w, h, extents, 0, plan);
    // Multiplying from the left negates x after projection, so the picture is mirrored on the
    // screen and not the world.
    plan.view_proj = flip * plan.view_proj;
    upload_instances();
    glViewport(x, y, w, h);
    // The viewport does not limit glClear; without the scissor the clear below would wipe the
    // whole frame.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);  // the flip turns the winding round again
    glDisable(GL_BLEND);
    set_mesh_uniforms(kLitPass, f, plan.view_proj);
    // set_mesh_uniforms has just sent the main camera's position and direction, so the mirror's
    // must be written after it, while the same program is in use.
    glUniform3f(mu[kLitPass].camera, m.camera.position.x, m.camera.position.y, m.camera.position.z);
    const Vec3 fw = m.camera.rotation.rotate({0, 0, 1});
    glUniform3f(mu[kLitPass].forward, fw.x, fw.y, fw.z);
    // All the opaque runs use kLitPass here. Blended runs are left out, and the cleared horizon
    // colour serves as the sky.
    draw_runs(plan.spot_lit);
    draw_runs(plan.sunlit);
    draw_runs(plan.beyond_map);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    std::swap(plan, mirror_plan);
  }
  glViewport(0, 0, width, height);
}

void GlRenderer::Impl::upload_instances() {
  const std::vector<InstanceData>& instances = plan.instances;
  size_t bytes = instances.size() * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // Fresh storage each frame (orphaning) so the driver never waits on last frame's draws.
  if (bytes > instance_capacity) instance_capacity = std::max(bytes, instance_capacity * 2);
  // Capacity at least doubles when it grows: from 1000 bytes, a need of 1200 gives 2000 and a need
  // of 2500 gives 2500. The old contents are dropped, so the draws of an earlier plan must already
  // have been issued.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void GlRenderer::Impl::draw_runs(const std::vector<DrawRun>& runs) {
  for (const DrawRun& r : runs) draw_run(r.slot, r.first, r.count);
}

// Draws `count` instances of mesh `slot` starting at instance `first` of the uploaded buffer.
void GlRenderer::Impl::draw_run(size_t slot, size_t first, size_t count) {
  if (!count) return;
  const GpuMesh& m = meshes[slot];
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // An instanced draw starts at instance 0, so `first` is applied by moving the attribute pointers
  // instead. They are stored in the mesh's vertex array and refer to the buffer bound at the time,
  // hence both binds above for each run.
  const size_t base = first * sizeof(InstanceData);
  const GLsizei stride = sizeof(InstanceData);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
  glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, emissive)));
  glDrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
  ++stats.draw_calls;
  // Indices are added up over draws, 3000 indices × 10 instances counting 30000, so that a
  // software rasteriser gets the work in portions rather than all at once.
  if (software_raster && (indices_since_flush += static_cast<size_t>(m.index_count) * count) >= kFlushIndices) {
    glFlush();
    indices_since_flush = 0;
  }
  stats.instances += static_cast<int>(count);
}

// Makes the pass's program current and fills its uniforms, taking the shadow matrices from `plan`
// but the view from `view_proj`, so the depth pass can hand in the sun's view.
void GlRenderer::Impl::set_mesh_uniforms(int pass, const FrameDrawList& f, const Mat4& view_proj) {
  const Mat4& shadow = plan.planar;
  const MeshUniforms& u = mu[static_cast<size_t>(pass)];
  glUseProgram(mesh_prog[static_cast<size_t>(pass)]);
  if (pass >= kMappedLit) {
    glUniformMatrix4fv(u.sun_vp, 1, GL_FALSE, plan.sun_lookup.m.data());
    glUniform1i(u.shadow_map, 1);
    glUniform1f(u.shadow_strength, f.shadows.strength);
    // Takes the mapped offset off so the spot tests below work for both families; `u` was chosen
    // before this and still belongs to the mapped program.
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
  // The shader gets the inverse length: fog from 50 to 250 sends 1 / 200 = 0.005. The lower bound
  // avoids dividing by zero when start and end coincide.
  float span = std::max(f.fog.end - f.fog.start, 1e-3f);
  glUniform3f(u.fog, f.fog.start, 1.0f / span, f.fog.enabled ? 1.0f : 0.0f);
  // Shadows fade over the last 30% of their range: with max_distance 100 the fade starts at 70 and
  // the factor is 1 / 30.
  const float fade_from = 0.7f * f.shadows.max_distance;
  glUniform3f(u.shadow_opacity, f.shadows.opacity, fade_from, 1.0f / std::max(f.shadows.max_distance - fade_from, 1e-3f));
  if (pass < kSpotPass1) return;
  // The lights nearest the camera are lit per pixel, the rest per vertex.
  const int pixel = pass - kSpotPass1 + 1;
  if (pixel > kMaxPixelSpots) return;
  std::array<PackedSpot, kVertexSpots> per_vertex{};
  for (size_t i = 0; i < plan.spots.size(); ++i) {
    PackedSpot ps = pack_spot(f.spots[plan.spots[i]]);
    // With `pixel` 2, lights 0 and 1 go to the per-pixel uniforms and light 3 to per_vertex[1].
    // The subtraction is reached only when i >= pixel, so it can't wrap; lights past the end of
    // the array are dropped.
    if (static_cast<int>(i) < pixel) {
      glUniform4fv(u.spot_pos + static_cast<GLint>(i), 1, ps.pos);
      glUniform4fv(u.spot_dir + static_cast<GLint>(i), 1, ps.dir);
      glUniform4fv(u.spot_col + static_cast<GLint>(i), 1, ps.col);
    } else if (i - static_cast<size_t>(pixel) < per_vertex.size()) {
      per_vertex[i - static_cast<size_t>(pixel)] = ps;
    }
  }
  if (pixel < kMaxPixelSpots) return;  // the program has no per-vertex lights
  // Each uniform array needs its values side by side, while PackedSpot keeps one light's three
  // vectors together. All slots are sent, so unused ones overwrite lights from an earlier draw.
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

void GlRenderer::Impl::draw_sky(const FrameDrawList& f, int height, float aspect, const Mat4& proj) {
  const DrawCamera& c = f.camera;
  // Half the view's height at distance 1. With a 90 degree field of view t is 1, and at aspect 1.5
  // the right vector is 1.5 long, so forward plus right points at the edge of the picture.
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
  // The noise stays on unit 2 for the disc too, which names the same unit further down.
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
  // One index buffer holds both spheres, the coarse one after the full one, so its byte offset is
  // the full index count times two.
  if (height < kCoarseSkyBelow)
    glDrawElements(GL_TRIANGLES, coarse_sky_index_count, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<size_t>(sky_index_count) * sizeof(uint16_t)));
  else
    glDrawElements(GL_TRIANGLES, sky_index_count, GL_UNSIGNED_SHORT, nullptr);
  ++stats.draw_calls;

  DrawCamera at_origin = c;
  // With the camera at the origin only its rotation counts, so stars and disc don't shift as it
  // travels.
  at_origin.position = {};
  const Mat4 rot_proj = proj * view_matrix(at_origin);
  draw_stars(f, rot_proj);
  // The disc over the sky and its stars, where it stands above the horizon.
  const BodyKind body_kind = day ? kSun : kMoon;
  if (kind != kPlainSky && !body_prog[body_kind] && !body_tried[body_kind]) build_body(body_kind);
  const GLuint disc = kind == kPlainSky ? 0 : body_prog[body_kind];
  // body.y is the sine of the elevation; -0.03 is about 1.7 degrees below the horizon, so a
  // setting disc is not cut off early.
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

void GlRenderer::Impl::draw_stars(const FrameDrawList& f, const Mat4& rot_proj) {
  float amount = std::clamp(f.sky.stars, 0.0f, 1.0f);
  if (amount <= 0) return;
  if (!star_prog && !star_tried) build_stars();
  if (!star_prog) return;
  glUseProgram(star_prog);
  glUniformMatrix4fv(star_rot_proj, 1, GL_FALSE, rot_proj.m.data());
  glUniform1f(star_amount, 1.0f);
  // Desktop GL ignores the point size a vertex shader writes unless this is enabled; GL ES always
  // uses it and has no such switch.
  if (gl_is_desktop()) glEnable(GL_PROGRAM_POINT_SIZE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindVertexArray(star_vao);
  // The star setting chooses how many are drawn, not how bright they are: 0.5 draws the first half
  // of kStarCount.
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(amount * kStarCount));
  glDisable(GL_BLEND);
  ++stats.draw_calls;
}

/// Which sky program draws the frame: a starry sky has the moon; a sunlit one the sun and its
/// clouds (unless the sun is below the horizon and there are none).
GlRenderer::Impl::SkyKind GlRenderer::Impl::sky_kind(const FrameDrawList& f) {
  SkyKind k = kPlainSky;
  // Any stars at all make it night, even with the sun enabled. The sun's direction is that of its
  // light, so a negative y below means it stands above the horizon.
  if (f.sky.stars > 0)
    k = kNightSky;
  else if (f.sun.enabled && (f.sky.clouds > 0 || f.sun.direction.y < 0))
    k = kDaySky;
  if (have_sky(k)) return k;
  have_sky(kPlainSky);  // draw_sky keeps the cleared horizon where even this one does not build
  return kPlainSky;
}

}  // namespace busline
