#include "platform/picture_stretch.h"

#include <algorithm>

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

}  // namespace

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
