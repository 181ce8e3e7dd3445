/*
 * Draws the frame's 2D canvas in one pass over the picture already in the bound framebuffer. The
 * planner turns the canvas list into vertices, indices and batches; these go up in two streamed
 * buffers, and the batches are drawn in list order, since later ones blend over earlier ones. The
 * text atlas is refreshed before the first draw if its revision has moved on.
 */
#include "platform/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "platform/text_atlas.h"

namespace busline {

void GlRenderer::Impl::draw_canvas(const FrameDrawList& f, int width, int height) {
  if (f.canvas.empty()) return;
  canvas_planner.plan(f.canvas, text, canvas);
  stats.canvas_quads += canvas.quads;
  const std::vector<CanvasVertex>& canvas_vertices = canvas.vertices;
  const std::vector<uint32_t>& canvas_indices = canvas.indices;
  if (canvas_indices.empty()) return;

  // The revision held here starts at -1, and the upload is skipped while the numbers agree, so an
  // unchanged atlas costs nothing per frame.
  if (text && text->image_revision() != atlas_revision) {
    const AtlasImage& img = text->image();
    glBindTexture(GL_TEXTURE_2D, atlas_tex);
    // Rows are one byte a pixel with no padding; GL's default alignment of 4 would skew an image
    // whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.alpha.data());
    atlas_revision = text->image_revision();
    text->release_image();  // the driver has its own copy now
  }
  glBindVertexArray(canvas_vao);
  glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
  size_t vb = canvas_vertices.size() * sizeof(CanvasVertex), ib = canvas_indices.size() * sizeof(uint32_t);
  // Grows at least twofold, so a slowly growing canvas does not resize each frame: 1000 bytes held
  // and 1200 needed gives 2000. The null upload below hands the driver fresh storage, so it need
  // not wait for draws still reading the old.
  if (vb > canvas_vbo_capacity) canvas_vbo_capacity = std::max(vb, canvas_vbo_capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_vbo_capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), canvas_vertices.data());
  if (ib > canvas_ibo_capacity) canvas_ibo_capacity = std::max(ib, canvas_ibo_capacity * 2);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas_ibo_capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), canvas_indices.data());

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha is blended with a source factor of one, so an opaque target stays opaque under
  // half-transparent shapes: 0.5 + 1 × 0.5 = 1.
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
      // Clip rectangles count y from the top, GL from the bottom: in a window 720 high, a clip at
      // y 100 and 50 high starts at 720 - 100 - 50 = 570.
      glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(h - b.clip.y - b.clip.h)),
                static_cast<GLsizei>(std::ceil(b.clip.w)), static_cast<GLsizei>(std::ceil(b.clip.h)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.first_index * sizeof(uint32_t)));
    ++stats.draw_calls;
  }
  // A scissor left on would also cut the next frame's clears and blits.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

}  // namespace busline
