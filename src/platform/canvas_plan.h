#pragma once
// The 2D canvas turned into quads without GL: text laid out into glyphs (alignment, wrapping,
// line spacing), panels and glyphs into one vertex and index list, and that list cut into the
// batches the GL pass draws (a new batch where the program or the clip changes, painter's order
// kept). Plain code, so it is unit tested without a window.
#include <cstddef>
#include <cstdint>
#include <string_view>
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

/// How a text is drawn so that it stays inside its box.
struct TextFit {
  float px = 0;       ///< Pixel size.
  bool wrap = false;  ///< Broken into lines at spaces.
};
/// Fits `text` at pixel size `px` into a box of `w` × `h` pixels: as it is when it fits; else on
/// its lines, shrunk down to kFitShrinkFloor of its size; else wrapped at the largest size down to
/// kFitWrapFloor whose lines fit; else shrunk further until it fits (a long word, a tiny box), so
/// it is never cut off nor spills out. A box of no width or height leaves it as it is.
TextFit fit_text(const TextAtlas& atlas, std::string_view text, float px, FontFace face, float w, float h);
inline constexpr float kFitShrinkFloor = 0.7f;
inline constexpr float kFitWrapFloor = 0.5f;
/// Width and height of `text` laid out at `fit` in a box `w` wide, pixels.
void text_extent(const TextAtlas& atlas, std::string_view text, TextFit fit, FontFace face, float w, float& width,
                 float& height);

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
