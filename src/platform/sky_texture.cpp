/*
 * Builds a tileable greyscale noise image by summing octaves of hashed lattice noise. Each texel's
 * position becomes a 0..1 coordinate, every octave samples it on a finer grid with its own seed,
 * and the weighted average becomes a byte. No state is kept, so equal sizes and seeds give equal
 * images.
 */
#include "platform/sky_texture.h"

#include <algorithm>
#include <cmath>

namespace busline {

namespace {

// Integer hash of a lattice point, 0..1.
float lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// Smoothly interpolated lattice noise with `cells` cells a side, wrapping at the edge.
float value_noise(float u, float v, int cells, uint32_t seed) {
  float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // Wraps indices into 0..cells-1: with 4 cells, column 4 reads column 0, so opposite edges join,
  // and -1 reads column 3.
  auto at = [&](int i, int j) { return lattice(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace

std::vector<uint8_t> make_cloud_noise(int size, uint32_t seed) {
  // Zero or negative sizes become 1 before the casts to size_t could turn them huge.
  size = std::max(size, 1);
  std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(size), v = static_cast<float>(y) / static_cast<float>(size);
      // Five octaves: broad banks with ragged edges.
      float sum = 0, weight = 0, amp = 1;
      // Cells run 4, 8, 16, 32, 64 while weights halve from 1; they total 1.9375, which the
      // division below normalises.
      for (int o = 0, cells = 4; o < 5; ++o, cells *= 2, amp *= 0.5f) {
        sum += amp * value_noise(u, v, cells, seed + static_cast<uint32_t>(o));
        weight += amp;
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::lround(std::clamp(sum / weight, 0.0f, 1.0f) * 255.0f));
    }
  return out;
}

}  // namespace busline
