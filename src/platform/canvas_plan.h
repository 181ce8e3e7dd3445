#pragma once
// The 2D canvas turned into quads without GL: text laid out into glyphs (alignment, wrapping,
// line spacing), panels and glyphs into one vertex and index list, and that list cut into the
// batches the GL pass draws (a new batch where the program or the clip changes, painter's order
// kept). Plain code, so it is unit tested without a window.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/text_atlas.h"

namespace busline {

/// One canvas vertex as the canvas shaders read it.
struct CanvasVertex {
  float pos[2];      ///< Window pixels, y down.
  float local[2];    ///< From the quad's centre, pixels.
  float shape[4];    ///< Half width, half height, corner radius, border width.
  uint8_t fill[4];   ///< Fill (or glyph) colour, 0..255.
  uint8_t border[4];
  float uv_mode[3];  ///< Atlas coordinates, 1 for a glyph.
};

/// A run of canvas quads drawn with one program and one clip.
struct CanvasBatch {
  size_t first_index = 0, index_count = 0;
  bool text = false;
  bool clipped = false;
  CanvasRect clip;
};

struct CanvasPlan {
  std::vector<CanvasVertex> vertices;
  std::vector<uint32_t> indices;  ///< Six a quad.
  std::vector<CanvasBatch> batches;
  int quads = 0;  ///< Panels and glyphs.
};

/// Appends the glyphs of `t` as placed in its rectangle. Lines are split at '\n' (and at spaces
/// when `t.wrap`), spaced by the font's line height, and aligned as a block.
void layout_text(const CanvasText& t, TextAtlas& text, std::vector<GlyphQuad>& out);

/// Builds the quads and batches of `items`; `text` may be null (text is then left out).
class CanvasPlanner {
 public:
  void plan(const std::vector<CanvasItem>& items, TextAtlas* text, CanvasPlan& out);

 private:
  void quad(CanvasPlan& out, const CanvasRect& r, const Rgba& fill, const Rgba& border, float radius, float border_w,
            const float* uv);
  void begin_batch(CanvasPlan& out, bool is_text, const CanvasRect& clip);
  std::vector<GlyphQuad> glyphs_;
};

}  // namespace busline
