#include "platform/picture_stretch.h"

#include <algorithm>
#include <cstdlib>

namespace busline {
namespace {

/// (3a + b) / 4 in each of the four 8-bit channels, rounded; two channels at a time in 16-bit lanes.
inline uint32_t three_to_one(uint32_t a, uint32_t b) {
  constexpr uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00020002u;
  const uint32_t even = ((3 * (a & kLanes) + (b & kLanes) + kHalf) >> 2) & kLanes;
  const uint32_t odd = ((3 * ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + kHalf) >> 2) & kLanes;
  return even | (odd << 8);
}

/// The neighbour output `i` mixes in: a doubled pixel's centre sits a quarter of an old pixel
/// before (even `i`) or after (odd `i`) the centre of old pixel i / 2; at the edges it is itself.
inline int neighbour(int i, int size) { return std::clamp(i % 2 == 0 ? i / 2 - 1 : i / 2 + 1, 0, size - 1); }

void double_row(const uint32_t* from, int from_w, uint32_t* to, int to_w) {
  // Between old pixels i and i + 1 come the new 2i + 1 (nearer i) and 2i + 2 (nearer i + 1); the
  // first and last new pixels have no second neighbour. An odd width drops the very last.
  to[0] = from[0];
  for (int i = 0; i + 1 < from_w; ++i) {
    to[2 * i + 1] = three_to_one(from[i], from[i + 1]);
    to[2 * i + 2] = three_to_one(from[i + 1], from[i]);
  }
  if (to_w == 2 * from_w) to[to_w - 1] = from[from_w - 1];
}

/// Brightness of a pixel of four 8-bit channels (the first three are colour, in either order), 0..1020.
inline int brightness(uint32_t p) { return static_cast<int>((p & 0xFF) + ((p >> 7) & 0x1FE) + ((p >> 16) & 0xFF)); }

/// a + (b - a) × w / 256 in each of the four 8-bit channels; w from 0 to 256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  const uint32_t v = 256 - w;
  const uint32_t even = (((a & kLanes) * v + (b & kLanes) * w) >> 8) & kLanes;
  const uint32_t odd = ((((a >> 8) & kLanes) * v + ((b >> 8) & kLanes) * w) >> 8) & kLanes;
  return even | (odd << 8);
}

}  // namespace

void smooth_edge_rows(uint32_t* px, int w, int rows, int first, int end, std::vector<uint32_t>& scratch) {
  first = std::max(first, 1);
  end = std::min(end, rows - 1);
  if (w < 3 || first >= end) return;
  const size_t width = static_cast<size_t>(w);
  // Two rows of pixels as they were and three of brightness (the rows under, at and over the one
  // being changed), each pixel's brightness worked out once rather than for each neighbour, and a
  // row of which pixels stand on an edge: found in a plain loop over whole rows (which the
  // compiler runs several pixels at a time), so only those few take the slow way.
  scratch.resize(6 * width);
  uint32_t* on_edge = scratch.data() + 5 * width;
  uint32_t* before = scratch.data();         // the row under the one being changed, as it was
  uint32_t* row = scratch.data() + width;    // the row being changed, as it was
  uint32_t* lum_before = scratch.data() + 2 * width;
  uint32_t* lum_row = scratch.data() + 3 * width;
  uint32_t* lum_after = scratch.data() + 4 * width;
  auto light_row = [w](const uint32_t* from, uint32_t* to) {
    for (int x = 0; x < w; ++x) to[x] = static_cast<uint32_t>(brightness(from[x]));
  };
  std::copy(px + static_cast<size_t>(first - 1) * width, px + static_cast<size_t>(first) * width, before);
  light_row(before, lum_before);
  light_row(px + static_cast<size_t>(first) * width, lum_row);
  constexpr int kFlat = 48;  ///< of 1020: less contrast than this is no visible step
  for (int y = first; y < end; ++y) {
    uint32_t* out = px + static_cast<size_t>(y) * width;
    const uint32_t* after = out + width;  // not changed yet
    std::copy(out, out + width, row);
    light_row(after, lum_after);
    for (int x = 1; x + 1 < w; ++x) {
      const uint32_t c = lum_row[x], n = lum_before[x], s = lum_after[x], l = lum_row[x - 1], r = lum_row[x + 1];
      const uint32_t lo = std::min(std::min(std::min(c, n), std::min(s, l)), r);
      const uint32_t hi = std::max(std::max(std::max(c, n), std::max(s, l)), r);
      on_edge[x] = hi - lo >= std::max(static_cast<uint32_t>(kFlat), hi >> 3);
    }
    for (int x = 1; x + 1 < w; ++x) {
      if (!on_edge[x]) continue;
      const int c = static_cast<int>(lum_row[x]), n = static_cast<int>(lum_before[x]), s = static_cast<int>(lum_after[x]);
      const int l = static_cast<int>(lum_row[x - 1]), r = static_cast<int>(lum_row[x + 1]);
      const int range = std::max({c, n, s, l, r}) - std::min({c, n, s, l, r});
      // Across the edge: towards the neighbour that differs most, on the axis that curves most.
      uint32_t across;
      if (std::abs(n + s - 2 * c) >= std::abs(l + r - 2 * c))
        across = std::abs(n - c) >= std::abs(s - c) ? before[x] : after[x];
      else
        across = std::abs(l - c) >= std::abs(r - c) ? row[x - 1] : row[x + 1];
      const int lift = std::abs((n + s + l + r) / 4 - c) * 256 / range;  // 0 .. 256
      const uint32_t weight = static_cast<uint32_t>(std::min(lift, 256) * 3 / 8);
      out[x] = mix(row[x], across, weight);
    }
    std::swap(before, row);
    // The rows move up one: this row's (as it was) is the next one's under, the one over it its own.
    uint32_t* spare = lum_before;
    lum_before = lum_row;
    lum_row = lum_after;
    lum_after = spare;
  }
}

bool doubles_to(int from_w, int from_h, int to_w, int to_h) {
  auto doubles = [](int from, int to) { return from > 0 && (to == 2 * from || to == 2 * from - 1); };
  return doubles(from_w, to_w) && doubles(from_h, to_h);
}

void double_picture_flipped(const uint32_t* from, int from_w, int from_h, uint32_t* to, int to_w, int to_h,
                            std::vector<uint32_t>& rows) {
  double_picture_rows_flipped(from, from_w, from_h, 0, to, to_w, to_h, 0, to_h, rows);
}

RowSpan source_rows(int first, int end, int from_h) {
  if (first >= end) return {};
  // Output row y mixes old rows y / 2 and neighbour(y, from_h), one either side of it.
  return {std::max(first / 2 - 1, 0), std::min((end - 1) / 2 + 2, from_h)};
}

void double_picture_rows_flipped(const uint32_t* from, int from_w, int from_h, int from_first, uint32_t* to, int to_w,
                                 int to_h, int first, int end, std::vector<uint32_t>& rows) {
  // Each old row is widened once into one of three slots (an output row needs two neighbours).
  rows.resize(static_cast<size_t>(to_w) * 3);
  int widened[3] = {-1, -1, -1};
  auto wide = [&](int y) {
    uint32_t* slot = rows.data() + static_cast<size_t>(y % 3) * static_cast<size_t>(to_w);
    if (widened[y % 3] != y) {
      double_row(from + static_cast<size_t>(y - from_first) * static_cast<size_t>(from_w), from_w, slot, to_w);
      widened[y % 3] = y;
    }
    return slot;
  };
  first = std::max(first, 0);
  end = std::min(end, to_h);
  for (int y = first; y < end; ++y) {
    const uint32_t* near_row = wide(y / 2);
    const uint32_t* next_row = wide(neighbour(y, from_h));
    uint32_t* out = to + static_cast<size_t>(end - 1 - y) * static_cast<size_t>(to_w);
    for (int x = 0; x < to_w; ++x) out[x] = three_to_one(near_row[x], next_row[x]);
  }
}

}  // namespace busline
