/*
 * Turns canvas items into one vertex and index list cut into batches, and works out the size at
 * which a text fits its box. A planning pass empties the output, then has each visible item
 * continue or open a batch, append its quads and update that batch's index count; text is first
 * laid out into a reused glyph buffer. Fitting measures with the same wrapping and block height as
 * the layout, so both must change together.
 */
#include "platform/canvas_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace busline {

namespace {
// Clamping first keeps the rounded value in 0..255, so out-of-range colours saturate instead of
// wrapping; 0.5 becomes 128.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

void text_extent(const TextAtlas& atlas, std::string_view text, TextFit fit, FontFace face, float w, float& width,
                 float& height) {
  const std::vector<std::string> lines = atlas.wrap(text, fit.px, fit.wrap ? w : 0, face);
  width = 0;
  for (const std::string& line : lines) width = std::max(width, atlas.measure(line, fit.px, face));
  // The last line counts as the pixel size, not a full line advance: three lines at 20 px with a
  // line height of 24 give 2 * 24 + 20 = 68.
  height = static_cast<float>(lines.size() - 1) * atlas.line_height(fit.px, face) + fit.px;
}

TextFit fit_text(const TextAtlas& atlas, std::string_view text, float px, FontFace face, float w, float h) {
  if (w <= 0 || h <= 0 || px <= 0 || text.empty()) return {px, false};
  auto fits = [&](TextFit f) {
    float tw = 0, th = 0;
    text_extent(atlas, text, f, face, w, tw, th);
    return tw <= w && th <= h;
  };
  if (fits({px, false})) return {px, false};
  // On its own lines: the size at which the widest line and the block's height fit.
  float tw = 0, th = 0;
  text_extent(atlas, text, {px, false}, face, w, tw, th);
  // The tighter axis decides: a 125 x 20 text in a 100 x 40 box gives min(0.8, 2) = 0.8, which is
  // above the floor but still measured again before it is accepted.
  const float scale = std::min(w / tw, h / th);
  if (scale >= kFitShrinkFloor && fits({px * scale, false})) return {px * scale, false};
  // Wrapped: the largest size, in steps of 5%, whose lines fit.
  if (text.find(' ') != std::string_view::npos)
    for (float k = 1.0f; k >= kFitWrapFloor - 1e-4f; k -= 0.05f)
      if (fits({px * k, true})) return {px * k, true};
  // Nothing fits by those rules: shrink wrapped (or not) until it does.
  const bool wrap = text.find(' ') != std::string_view::npos;
  // Wrapped text goes on from the floor just tried; unwrapped text starts no higher than its own
  // floor, even if scale was larger. Stopping near one pixel ends the loop for a box nothing fits.
  float k = wrap ? kFitWrapFloor : std::min(scale, kFitShrinkFloor);
  while (k * px > 1 && !fits({px * k, wrap})) k *= 0.92f;
  return {px * k, wrap};
}

void layout_text(const CanvasText& t, TextAtlas& text, std::vector<GlyphQuad>& out) {
  if (t.text.empty() || t.px <= 0) return;
  FontFace face = t.bold ? FontFace::bold : FontFace::regular;
  std::vector<std::string> lines = text.wrap(t.text, t.px, t.wrap ? t.rect.w : 0, face);
  const float line_h = text.line_height(t.px, face);
  const float block_h = static_cast<float>(lines.size() - 1) * line_h + t.px;
  float top = t.rect.y;
  // A block taller than its rectangle makes this offset negative, so it overhangs top and bottom
  // equally.
  if (t.v_align == VAlign::centre) top += (t.rect.h - block_h) * 0.5f;
  if (t.v_align == VAlign::bottom) top += t.rect.h - block_h;
  float baseline = top + text.ascent(t.px, face);
  for (const std::string& line : lines) {
    float w = text.measure(line, t.px, face);
    float x = t.rect.x;
    if (t.h_align == HAlign::centre) x += (t.rect.w - w) * 0.5f;
    if (t.h_align == HAlign::right) x += t.rect.w - w;
    text.layout_line(line, t.px, face, x, baseline, out);
    baseline += line_h;
  }
}

void CanvasPlanner::quad(CanvasPlan& out, const CanvasRect& r, const Rgba& fill, const Rgba& border, float radius,
                         float border_w, const float* uv) {
  // Taken before the corners are pushed, so the indices below refer to this quad's own vertices.
  uint32_t base = static_cast<uint32_t>(out.vertices.size());
  float hw = r.w * 0.5f, hh = r.h * 0.5f;
  const float cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    CanvasVertex v{};
    v.pos[0] = r.x + cx[i] * r.w;
    v.pos[1] = r.y + cy[i] * r.h;
    v.local[0] = (cx[i] - 0.5f) * r.w;
    v.local[1] = (cy[i] - 0.5f) * r.h;
    v.shape[0] = hw, v.shape[1] = hh, v.shape[2] = radius, v.shape[3] = border_w;
    v.fill[0] = to_byte(fill.r), v.fill[1] = to_byte(fill.g), v.fill[2] = to_byte(fill.b), v.fill[3] = to_byte(fill.a);
    v.border[0] = to_byte(border.r), v.border[1] = to_byte(border.g), v.border[2] = to_byte(border.b),
    v.border[3] = to_byte(border.a);
    // Without uv the zeroed uv_mode stays, which marks a panel rather than a glyph.
    if (uv) {
      v.uv_mode[0] = cx[i] ? uv[2] : uv[0];
      v.uv_mode[1] = cy[i] ? uv[3] : uv[1];
      v.uv_mode[2] = 1;
    }
    out.vertices.push_back(v);
  }
  // Two triangles share the diagonal from corner 0 to corner 2: base 8 gives 8, 9, 10 and 8, 10,
  // 11.
  out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  ++out.quads;
}

// Starts a new batch when the program or the clip changes; painter's order is kept. An item that
// drew nothing (an empty text) leaves no batch behind to split its neighbours.
void CanvasPlanner::begin_batch(CanvasPlan& out, bool is_text, const CanvasRect& clip) {
  // A clip without width or height means unclipped, not fully hidden.
  bool clipped = clip.w > 0 && clip.h > 0;
  // The dropped batch added no indices, so the one before it still ends where the list ends and
  // can be extended.
  if (!out.batches.empty() && out.batches.back().index_count == 0) out.batches.pop_back();
  if (!out.batches.empty()) {
    const CanvasBatch& last = out.batches.back();
    bool same_clip = last.clipped == clipped && (!clipped || std::memcmp(&last.clip, &clip, sizeof clip) == 0);
    if (last.text == is_text && same_clip) return;
  }
  out.batches.push_back({out.indices.size(), 0, is_text, clipped, clip});
}

void CanvasPlanner::plan(const std::vector<CanvasItem>& items, TextAtlas* text, CanvasPlan& out) {
  out.vertices.clear();
  out.indices.clear();
  out.batches.clear();
  out.quads = 0;
  for (const CanvasItem& item : items) {
    if (item.kind == CanvasItem::Kind::fill) {
      const CanvasFill& fl = item.fill;
      if (fl.rect.w <= 0 || fl.rect.h <= 0) continue;
      if (fl.color.a <= 0 && (fl.border_width <= 0 || fl.border_color.a <= 0)) continue;
      begin_batch(out, false, item.clip);
      quad(out, fl.rect, fl.color, fl.border_color, fl.corner_radius, fl.border_width, nullptr);
    } else {
      begin_batch(out, true, item.clip);
      if (text) {
        // layout_text appends, so glyphs of the previous text must go first.
        glyphs_.clear();
        layout_text(item.text, *text, glyphs_);
        const CanvasText& t = item.text;
        for (const GlyphQuad& g : glyphs_) {
          const float uv[4] = {g.u0, g.v0, g.u1, g.v1};
          quad(out, {g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0}, t.color, t.color, 0, 0, uv);
        }
      }
    }
    // Counted from the batch's start because several items may share it: first index 12 with 30
    // indices gives 18. begin_batch reads this count for the next item.
    out.batches.back().index_count = out.indices.size() - out.batches.back().first_index;
  }
}

}  // namespace busline
