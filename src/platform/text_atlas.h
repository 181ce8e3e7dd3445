#pragma once
// Glyph metrics and a baked glyph atlas for UI text. Metrics come straight from the font file, so
// layout (measure, wrap) works headless and gives the same numbers the renderer draws with.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace busline {

enum class FontFace : uint8_t { regular, bold };

/// One textured quad of a laid-out glyph, in pixels (y down) and atlas texture coordinates.
struct GlyphQuad {
  float x0, y0, x1, y1;  ///< Screen rectangle, pixels.
  float u0, v0, u1, v1;  ///< Atlas coordinates, 0..1.
};

/// Single-channel coverage image of all baked glyphs.
struct AtlasImage {
  int width = 0;               ///< Pixels.
  int height = 0;              ///< Pixels.
  std::vector<uint8_t> alpha;  ///< width × height coverage, row 0 at the top.
};

class TextAtlas {
 public:
  /// Loads DejaVu Sans and DejaVu Sans Bold, found by ui_font_path().
  TextAtlas();
  TextAtlas(const std::string& regular_path, const std::string& bold_path);
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  /// False when a font file could not be read; measuring then uses a fixed-width estimate and
  /// nothing is drawn.
  bool ok() const;
  /// True when the atlas bakes `code_point` from the font (false: it would show as '?').
  bool has_glyph(uint32_t code_point, FontFace face = FontFace::regular) const;

  /// Width in pixels of the widest line of `text` (lines split at '\n') at pixel size `px`,
  /// where `px` is the distance from the font's highest ascender to its lowest descender.
  float measure(std::string_view text, float px, FontFace face = FontFace::regular) const;
  /// Baseline-to-baseline distance, pixels.
  float line_height(float px, FontFace face = FontFace::regular) const;
  /// Distance from the top of a line to its baseline, pixels.
  float ascent(float px, FontFace face = FontFace::regular) const;
  /// Splits `text` into lines no wider than `max_width` pixels, breaking at spaces and at '\n'
  /// (a single word wider than the limit stays on its own line). max_width <= 0 only splits at '\n'.
  std::vector<std::string> wrap(std::string_view text, float px, float max_width,
                                FontFace face = FontFace::regular) const;

  /// Appends the quads of one line (no '\n' handling) whose pen starts at `x` on `baseline`.
  void layout_line(std::string_view line, float px, FontFace face, float x, float baseline,
                   std::vector<GlyphQuad>& out);
  /// The baked atlas; bakes on first use (a few tens of milliseconds), and again after
  /// release_image().
  const AtlasImage& image();
  /// Frees the atlas's pixels (about 1 MB) once a GPU copy holds them; the glyphs' places are
  /// kept, so text is still laid out. Asking for image() again bakes it anew (and moves
  /// image_revision()).
  void release_image();
  /// Increments whenever image() content changes, so a GPU copy knows to re-upload.
  int image_revision() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes read as U+FFFD.
uint32_t next_code_point(std::string_view text, size_t& i);

}  // namespace busline
