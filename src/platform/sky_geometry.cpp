/*
 * Computes one point grid shared by two triangle lists, and stars from a fixed-seed generator
 * whose draw order shapes the result.
 */
#include "platform/sky_geometry.h"

#include <algorithm>
#include <cmath>

namespace busline {

SkyGrid make_sky_grid() {
  SkyGrid g;
  for (int y = 0; y <= kSkyGridY; ++y)
    for (int x = 0; x <= kSkyGridX; ++x) {
      g.points.push_back(-1.0f + 2.0f * static_cast<float>(x) / kSkyGridX);
      g.points.push_back(-1.0f + 2.0f * static_cast<float>(y) / kSkyGridY);
    }
  auto add_cells = [&g](int step) {
    for (int y = 0; y < kSkyGridY; y += step)
      for (int x = 0; x < kSkyGridX; x += step) {
        // A row holds 65 points: (0, 1) is 65, and the last index, 2404, fits 16 bits.
        auto id = [](int gx, int gy) { return static_cast<uint16_t>(gy * (kSkyGridX + 1) + gx); };
        const int x1 = x + step, y1 = y + step;
        g.indices.insert(g.indices.end(), {id(x, y), id(x1, y), id(x1, y1), id(x, y), id(x1, y1), id(x, y1)});
      }
  };
  add_cells(1);
  g.fine_index_count = g.indices.size();
  add_cells(2);
  return g;
}

std::vector<float> make_star_field() {
  std::vector<float> stars;
  uint32_t seed = 0x5eed;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    // Keeping the top 24 bits makes the float exact and below 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int i = 0; i < kStarCount; ++i) {
    // Uniform height, not angle, spreads stars evenly over the hemisphere.
    float y = rnd(), a = rnd() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - y * y));
    // The product of two draws favours dim stars.
    stars.insert(stars.end(), {r * std::cos(a), y, r * std::sin(a), 0.35f + 0.65f * rnd() * rnd()});
  }
  return stars;
}

}  // namespace busline
