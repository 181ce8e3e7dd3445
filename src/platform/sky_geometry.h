#pragma once
// The sky's vertex data, made once at start-up: the screen-covering grid the sky shader runs
// on, and the star field. No GL here, so both are tested without a window.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace busline {

// Fine enough for the clouds' soft edges (20 pixels a cell at 1280 × 720). A scene drawn smaller
// uses every other line of it, keeping cells about that size: on software GL each of the grid's
// 4,600 triangles costs the program's thread as much as one of the scene's.
inline constexpr int kSkyGridX = 64, kSkyGridY = 36;
inline constexpr int kCoarseSkyBelow = 540;  ///< drawn heights under this take the coarse grid
static_assert(kSkyGridX % 2 == 0 && kSkyGridY % 2 == 0, "the coarse sky grid takes every other line");
inline constexpr int kStarCount = 700;

struct SkyGrid {
  std::vector<float> points;     ///< x, y in normalised device coordinates, row by row, bottom first
  std::vector<uint16_t> indices;  ///< the fine grid's triangles, then the coarse grid's
  size_t fine_index_count = 0;    ///< the coarse grid's indices follow these
};
/// The grid over the whole screen: every cell, and every other line's cells after them.
SkyGrid make_sky_grid();

/// kStarCount stars over the upper hemisphere, the same every run: x, y, z of a unit direction,
/// then brightness 0.35..1.
std::vector<float> make_star_field();

}  // namespace busline
