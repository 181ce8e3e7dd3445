#include "platform/gl_renderer_impl.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "platform/picture_stretch.h"
#include "platform/shader_sources.h"

namespace busline {

/// The multisampled scene buffer at the window's size; false when the driver refuses it.
bool GlRenderer::Impl::ensure_msaa_target(int samples, int width, int height) {
  samples = std::min(samples, max_samples);
  return msaa_target.ensure(samples, width, height, "renderer: no multisampled framebuffer; smoothing edges after drawing");
}

/// The edge-smoothing program, built on first use; 0 when it does not build.
GLuint GlRenderer::Impl::smoothing_program() {
  if (!smooth_prog && !smooth_tried) {
    smooth_tried = true;
    std::string why;
    smooth_prog = link_program(shaders::smooth_edges_vert, shaders::smooth_edges_frag, "", why);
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
void GlRenderer::Impl::smooth_scene_into(int width, int height, GLuint target, int target_w, int target_h) {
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

bool GlRenderer::Impl::stretch_on_cpu(GLuint from, int width, int height, int target_w, int target_h) {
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
  // Smoothing a row reads the rows either side of it, so a band smoothing its rows reads one more
  // each way: every row is then smoothed alike in whichever bands it is read.
  const int margin = smooth_on_cpu ? 1 : 0;
  auto read_band = [&](int i, size_t slot) {
    const auto [first, end] = rows_of(i);
    const RowSpan span = source_rows(first, end, height);
    const int lo = std::max(span.first - margin, 0), hi = std::min(span.end + margin, height);
    c.read[slot].resize(static_cast<size_t>(width) * static_cast<size_t>(hi - lo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glReadPixels(0, lo, width, hi - lo, kBgra, GL_UNSIGNED_BYTE, c.read[slot].data());
    return lo;
  };
  auto double_band = [&](int i, size_t slot, int read_first) {
    const auto [first, end] = rows_of(i);
    if (margin) {
      const RowSpan span = source_rows(first, end, height);
      const int rows = static_cast<int>(c.read[slot].size() / static_cast<size_t>(width));
      smooth_edge_rows(c.read[slot].data(), width, rows, span.first - read_first, span.end - read_first,
                       c.smooth[slot]);
    }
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
void GlRenderer::Impl::blit_scene(GLuint from, int width, int height, GLuint target, int target_w, int target_h, GLenum filter) {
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

}  // namespace busline
