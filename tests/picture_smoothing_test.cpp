// Softening a half-size picture's stair-steps before it is doubled: pixels on an edge take some
// of their neighbour across it, flat areas and the picture's border stay as they were, and a
// picture smoothed a band at a time comes out as the whole one would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "platform/picture_stretch.h"

namespace busline {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

/// A stair-stepped diagonal edge: white left of x = y / 2, black right of it.
std::vector<uint32_t> staircase(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = x < y / 2 + 4 ? kWhite : kBlack;
  return px;
}

int grey_pixels(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += p != kBlack && p != kWhite;
  return n;
}

TEST(PictureSmoothing, StepsAlongAnEdgeSoftenAndFlatAreasStay) {
  const int w = 32, h = 32;
  std::vector<uint32_t> px = staircase(w, h), scratch;
  ASSERT_EQ(grey_pixels(px), 0);
  smooth_edge_rows(px.data(), w, h, 0, h, scratch);
  EXPECT_GT(grey_pixels(px), h / 2) << "the steps' corners take some of the other side";
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(px[static_cast<size_t>(y * w)], kWhite) << "the first column is left alone";
    EXPECT_EQ(px[static_cast<size_t>(y * w + w - 1)], kBlack) << "far from the edge it stays black";
  }
  for (int x = 0; x < w; ++x) EXPECT_EQ(px[static_cast<size_t>(x)], staircase(w, h)[static_cast<size_t>(x)]) << "row 0";
  // Each channel is mixed on its own: black and white make grey, opaque, with no carry between them.
  for (uint32_t p : px) {
    ASSERT_EQ(p >> 24, 0xFFu);
    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
  }
  // A flat picture is untouched.
  std::vector<uint32_t> flat(static_cast<size_t>(w * h), 0xFF336699u);
  smooth_edge_rows(flat.data(), w, h, 0, h, scratch);
  for (uint32_t p : flat) ASSERT_EQ(p, 0xFF336699u);
}

TEST(PictureSmoothing, BandsWithAMarginRowComeOutAsTheWholePicture) {
  const int w = 40, h = 48;
  const std::vector<uint32_t> original = staircase(w, h);
  std::vector<uint32_t> whole = original, scratch;
  smooth_edge_rows(whole.data(), w, h, 0, h, scratch);
  // Bands of 12 rows, each read with a row either side (as the doubling reads them).
  for (int first = 0; first < h; first += 12) {
    const int lo = std::max(first - 1, 0), hi = std::min(first + 12 + 1, h);
    std::vector<uint32_t> band(original.begin() + lo * w, original.begin() + hi * w);
    smooth_edge_rows(band.data(), w, hi - lo, first - lo, first + 12 - lo, scratch);
    for (int y = first; y < std::min(first + 12, h); ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(band[static_cast<size_t>((y - lo) * w + x)], whole[static_cast<size_t>(y * w + x)]) << x << ", " << y;
  }
}

// The rule written out pixel by pixel over a copy of the picture as it was: the smoothing must
// give exactly this, whatever it does to be quick, on pictures with edges of every contrast.
uint32_t rule_at(const std::vector<uint32_t>& was, int w, int x, int y) {
  auto at = [&](int i, int j) { return was[static_cast<size_t>(j * w + i)]; };
  auto lum = [](uint32_t p) { return static_cast<int>((p & 0xFF) + 2 * ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)); };
  const int c = lum(at(x, y)), n = lum(at(x, y - 1)), s = lum(at(x, y + 1)), l = lum(at(x - 1, y)), r = lum(at(x + 1, y));
  const int lo = std::min({c, n, s, l, r}), hi = std::max({c, n, s, l, r});
  if (hi - lo < std::max(48, hi >> 3)) return at(x, y);
  uint32_t across;
  if (std::abs(n + s - 2 * c) >= std::abs(l + r - 2 * c))
    across = std::abs(n - c) >= std::abs(s - c) ? at(x, y - 1) : at(x, y + 1);
  else
    across = std::abs(l - c) >= std::abs(r - c) ? at(x - 1, y) : at(x + 1, y);
  const uint32_t weight = static_cast<uint32_t>(std::min(std::abs((n + s + l + r) / 4 - c) * 256 / (hi - lo), 256) * 3 / 8);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (at(x, y) >> shift) & 0xFF, b = (across >> shift) & 0xFF;
    out |= ((a * (256 - weight) + b * weight) >> 8) << shift;
  }
  return out;
}

TEST(PictureSmoothing, GivesExactlyThePixelRule) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 6; ++round) {
    const int w = 17 + round * 9, h = 11 + round * 5;
    std::vector<uint32_t> px(static_cast<size_t>(w * h));
    // Blocks of colour with noise: flat areas, soft and hard edges.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t base = ((x / 5 + y / 3 + round) % 3) * 0x00555555u;
        px[static_cast<size_t>(y * w + x)] = 0xFF000000u | ((base + (next() >> 8 & (round % 2 ? 0x3F3F3Fu : 0x0F0F0Fu))) & 0xFFFFFFu);
      }
    const std::vector<uint32_t> was = px;
    std::vector<uint32_t> scratch;
    smooth_edge_rows(px.data(), w, h, 0, h, scratch);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        const uint32_t want = border ? was[static_cast<size_t>(y * w + x)] : rule_at(was, w, x, y);
        ASSERT_EQ(px[static_cast<size_t>(y * w + x)], want) << "round " << round << " at " << x << ", " << y;
      }
  }
}

}  // namespace
}  // namespace busline
