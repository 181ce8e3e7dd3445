#pragma once
// The game's icon: a bus seen from the front on a blue tile, drawn from a handful of shapes so
// the window, the desktop's PNG sizes and the scalable SVG all show the same picture.
#include <cstdint>
#include <string>
#include <vector>

namespace busline {

/// The icon as `size` × `size` RGBA pixels, top row first, straight (not premultiplied) alpha.
std::vector<uint8_t> app_icon_rgba(int size);

/// The same icon as an SVG document (256 × 256 view box).
std::string app_icon_svg();

}  // namespace busline
