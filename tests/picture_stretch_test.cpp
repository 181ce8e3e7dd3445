#include "platform/picture_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace busline::testing {
namespace {

uint32_t grey(uint32_t v) { return v | v << 8 | v << 16 | v << 24; }

/// `to_w` × `to_h` doubled from a picture whose value in every channel is `value(x, y)`, rows
/// given bottom first; returned rows top first.
template <typename F>
std::vector<uint32_t> doubled(int from_w, int from_h, int to_w, int to_h, F value) {
  std::vector<uint32_t> from(static_cast<size_t>(from_w * from_h)), to(static_cast<size_t>(to_w * to_h)), rows;
  for (int y = 0; y < from_h; ++y)
    for (int x = 0; x < from_w; ++x) from[static_cast<size_t>(y * from_w + x)] = grey(value(x, y));
  double_picture_flipped(from.data(), from_w, from_h, to.data(), to_w, to_h, rows);
  return to;
}

TEST(PictureStretch, DoublesOnlyToTwiceOrOneLess) {
  struct Case {
    int fw, fh, tw, th;
    bool doubles;
  };
  for (Case c : {Case{640, 360, 1280, 720, true}, Case{641, 360, 1281, 720, true}, Case{640, 361, 1280, 721, true},
                 Case{640, 360, 1279, 720, true}, Case{640, 360, 1282, 720, false}, Case{640, 360, 1280, 700, false},
                 Case{1280, 720, 1280, 720, false}, Case{0, 0, 0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.fw << "x" << c.fh << " to " << c.tw << "x" << c.th);
    EXPECT_EQ(doubles_to(c.fw, c.fh, c.tw, c.th), c.doubles);
  }
}

// Each new pixel is 3/4 of its nearest old one and 1/4 of the next, as a filtered stretch gives,
// in every channel on its own; the picture comes out the window's way up.
TEST(PictureStretch, MixesNeighboursAndTurnsRowsTopFirst) {
  // Columns 0, 100, 200 along the bottom row, all 40 in the top row.
  const auto to = doubled(3, 2, 6, 4, [](int x, int y) { return y == 0 ? 100u * static_cast<uint32_t>(x) : 40u; });
  // Output rows 3 (the last, top first) and 2 come from the bottom row mostly; 0 from the top one.
  const uint32_t bottom[6] = {0, 25, 75, 125, 175, 200};
  for (int x = 0; x < 6; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(to[static_cast<size_t>(3 * 6 + x)], grey(bottom[x])) << "the bottom edge is the old bottom row";
    EXPECT_EQ(to[static_cast<size_t>(0 * 6 + x)], grey(40)) << "the top edge is the old top row";
    // Row 2: 3/4 of the bottom row, 1/4 of the top one (rounded).
    EXPECT_EQ(to[static_cast<size_t>(2 * 6 + x)], grey((3 * bottom[x] + 40 + 2) / 4));
  }
  // The channels do not bleed into each other at the top of their range.
  std::vector<uint32_t> from = {0xFF00FF00u, 0x00FF00FFu}, out(4), rows;
  double_picture_flipped(from.data(), 2, 1, out.data(), 4, 1, rows);
  EXPECT_EQ(out[0], 0xFF00FF00u);
  EXPECT_EQ(out[1], 0xBF40BF40u);
  EXPECT_EQ(out[2], 0x40BF40BFu);
  EXPECT_EQ(out[3], 0x00FF00FFu);
}

TEST(PictureStretch, OddSizesAndFlatPicturesStayWhole) {
  for (auto [tw, th] : {std::pair{9, 7}, std::pair{10, 8}, std::pair{9, 8}}) {
    SCOPED_TRACE(::testing::Message() << tw << "x" << th);
    const auto to = doubled(5, 4, tw, th, [](int, int) { return 77u; });
    for (uint32_t p : to) ASSERT_EQ(p, grey(77)) << "a flat picture stays flat, edge pixels included";
  }
}

// Bands of rows, doubled apart (by two threads, or one band at a time into a small buffer), each
// top first: laid one over the other, top band first, they give the whole picture.
TEST(PictureStretch, BandsOfRowsMakeTheWholePicture) {
  std::vector<uint32_t> from(7 * 5), whole(13 * 10), parts(13 * 10), rows, other;
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint32_t>(i * 2654435761u);
  double_picture_flipped(from.data(), 7, 5, whole.data(), 13, 10, rows);
  for (int split : {0, 3, 5, 10}) {
    SCOPED_TRACE(split);
    std::fill(parts.begin(), parts.end(), 0u);
    double_picture_rows_flipped(from.data(), 7, 5, 0, parts.data(), 13, 10, split, 10, rows);
    double_picture_rows_flipped(from.data(), 7, 5, 0, parts.data() + (10 - split) * 13, 13, 10, 0, split, other);
    EXPECT_EQ(parts, whole);
  }
  // Three rows at a time into a buffer of three rows, the last band shorter, each from a copy of
  // only the old rows it reads.
  std::vector<uint32_t> band(3 * 13);
  for (int first = 0; first < 10; first += 3) {
    SCOPED_TRACE(first);
    const int end = std::min(first + 3, 10);
    const RowSpan span = source_rows(first, end, 5);
    ASSERT_LT(span.first, span.end);
    const std::vector<uint32_t> old_rows(from.begin() + span.first * 7, from.begin() + span.end * 7);
    double_picture_rows_flipped(old_rows.data(), 7, 5, span.first, band.data(), 13, 10, first, end, rows);
    const std::vector<uint32_t> expected(whole.begin() + (10 - end) * 13, whole.begin() + (10 - first) * 13);
    EXPECT_EQ(std::vector<uint32_t>(band.begin(), band.begin() + (end - first) * 13), expected);
  }
}

// A band reads its own old rows and the one either side, no further; the picture's edges clip it.
TEST(PictureStretch, BandsReadOnlyTheRowsBesideThem) {
  struct Case {
    int first, end, from_h, want_first, want_end;
  };
  for (const Case& c : {Case{0, 4, 10, 0, 3}, Case{4, 8, 10, 1, 5}, Case{96, 192, 360, 47, 97},
                        Case{672, 720, 360, 335, 360}, Case{6, 9, 5, 2, 5}, Case{3, 3, 5, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.end);
    const RowSpan span = source_rows(c.first, c.end, c.from_h);
    EXPECT_EQ(span.first, c.want_first);
    EXPECT_EQ(span.end, c.want_end);
  }
}

}  // namespace
}  // namespace busline::testing
