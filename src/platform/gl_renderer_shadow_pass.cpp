#include "platform/gl_renderer_impl.h"

#include "engine/log.h"

namespace busline {

/// Makes (or remakes at a new size) the shadow map; false when the driver refuses it.
bool GlRenderer::Impl::ensure_shadow_map(int size) {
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

// The sun's view of the casters into the shadow map, which every lit surface then looks itself up
// in; the scene's framebuffer and a `width` × `height` viewport are bound again after.
void GlRenderer::Impl::draw_shadow_map(const FrameDrawList& f, int width, int height) {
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
}

// Flattened copies of the casters, blended once per pixel (stencil) so overlaps don't darken twice.
void GlRenderer::Impl::draw_planar_shadows(const FrameDrawList& f) {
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

}  // namespace busline
