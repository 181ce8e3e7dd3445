#pragma once
// Words and numbers painted onto models (signs, shop fronts, liveries) as flat quads: a 5 × 7 dot
// font whose dots in a row are merged into one bar, so a word costs a few dozen quads.
#include <string_view>

#include "platform/models/model_kit.h"

namespace busline::model {

/// Whether the font has a glyph for `c` (capitals, digits, space and - . ! / +); others draw as a gap.
bool has_glyph(char c);

/// Width of `text` in letter heights when drawn at height 1 (glyphs 5/7 wide, a dot's gap between).
float lettering_width(std::string_view text);

/// Draws `text` in the plane through `origin` (its bottom-left) spanned by the unit vectors `right`
/// and `up` (as the reader sees them), `height` metres tall, facing the reader: cross(up, right) in
/// the game's left-handed frame. Returns the width drawn, metres.
float lettering(Kit& k, std::string_view text, V3 origin, V3 right, V3 up, float height, Paint col);

/// The same, centred on `centre` and scaled down to fit `max_width` metres when it would not.
void lettering_centred(Kit& k, std::string_view text, V3 centre, V3 right, V3 up, float height, float max_width,
                       Paint col);

}  // namespace busline::model
