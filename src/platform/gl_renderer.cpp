#include "platform/gl_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/gl_renderer_impl.h"

namespace busline {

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

void GlRenderer::warm_programs(const FrameDrawList& frame) {
  if (!ok()) return;
  Impl& m = *impl_;
  // A scene keeps its time of day: its sky, and by night the lamps' spot-lit passes and the
  // stars (each program left unbuilt is driver memory kept free).
  const Impl::SkyKind sky = m.sky_kind(frame);
  const bool night = sky == Impl::kNightSky, mapping = wants_shadow_map(frame);
  for (int pass = 0; pass < kPassCount; ++pass) {
    const int own = pass >= kMappedLit ? pass - kMappedLit : pass;  // the pass a mapped one twins
    const bool spot = own >= kSpotPass1 && own < kSpotPass1 + kMaxPixelSpots;
    const bool wanted = pass == kDepthPass ? mapping : (pass < kMappedLit || mapping) && (!spot || night);
    if (wanted) m.program(pass);
  }
  m.have_sky(sky);
  if (sky != Impl::kPlainSky) {
    const Impl::BodyKind body = night ? Impl::kMoon : Impl::kSun;
    if (!m.body_prog[body] && !m.body_tried[body]) m.build_body(body);
  }
  if (frame.sky.stars > 0 && !m.star_prog && !m.star_tried) m.build_stars();
}

long long GlRenderer::programs_built() { return linked_program_count(); }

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
    if (frame.smooth_small_scene) impl_->smoothing_program();  // built now rather than on the first small frame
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
  // The smaller scene's edges are smoothed at its own size (into the smaller buffer) before the
  // stretch; it is then drawn into the texture the smoothing pass reads. Software GL reads each
  // texel slowly, so there the pass would cost more than the smaller scene saves: the CPU smooths
  // the picture as it doubles it instead (picture_stretch.h).
  const bool small_smoothed = scaled && frame.smooth_small_scene && !impl_->software_raster &&
                              impl_->smoothing_program() &&
                              impl_->smoothed_target.ensure(0, scene_w, scene_h, "renderer: no scene texture; edges unsmoothed",
                                                            true);
  const int draw_w = scaled || smoothed ? scene_w : width, draw_h = scaled || smoothed ? scene_h : height;
  impl_->smooth_on_cpu = scaled && frame.smooth_small_scene && !small_smoothed;
  if (msaa) glBindFramebuffer(GL_FRAMEBUFFER, impl_->msaa_target.fbo);
  if (scaled) glBindFramebuffer(GL_FRAMEBUFFER, impl_->scaled_target.fbo);
  if (smoothed || small_smoothed) glBindFramebuffer(GL_FRAMEBUFFER, impl_->smoothed_target.fbo);
  Impl::clear_for_scene(frame, draw_w, draw_h);
  if (!ok()) return;
  impl_->draw_scene(frame, draw_w, draw_h);
  if (small_smoothed) impl_->smooth_scene_into(draw_w, draw_h, impl_->scaled_target.fbo, draw_w, draw_h);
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
