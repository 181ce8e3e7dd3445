#pragma once
// Doubling a picture on the CPU. Software GL samples a texture with one slow gathered load per
// pixel, so its own stretch of a half-size scene to a 1280×720 window costs its two threads some
// 7 ms a frame; doubling it here takes about 1 ms of one thread, and the driver then copies the
// result into the window as plain memory. GL-free, so it is tested without a window.
#include <cstdint>
#include <vector>

namespace busline {

/// Whether `to_w` × `to_h` is the doubled size of `from_w` × `from_h` (or one less, for an odd
/// window whose half was rounded up).
bool doubles_to(int from_w, int from_h, int to_w, int to_h);

/// Writes `from` (rows bottom first, as GL reads them) doubled into `to` (rows top first, as a
/// window keeps them), each new pixel 3/4 of its nearest old one and 1/4 of the next: the same
/// picture a filtered stretch gives. Pixels are any four 8-bit channels, each mixed on its own.
/// `doubles_to(from_w, from_h, to_w, to_h)` must hold; `rows` is scratch kept between calls.
void double_picture_flipped(const uint32_t* from, int from_w, int from_h, uint32_t* to, int to_w, int to_h,
                            std::vector<uint32_t>& rows);
/// The same for output rows `first` up to `end` only (counted bottom first, as `from`'s), written
/// into `to` as a band of those rows alone, top first (row `end` - 1 at its start): a picture can
/// be doubled a band at a time, or shared by two threads, each with its own `rows`. `from` holds
/// the old rows from `from_first` up, at least those source_rows() names for the band.
void double_picture_rows_flipped(const uint32_t* from, int from_w, int from_h, int from_first, uint32_t* to, int to_w,
                                 int to_h, int first, int end, std::vector<uint32_t>& rows);

/// Softens the stair-steps along a picture's edges, in place, for rows `first` up to `end` of the
/// `rows` rows of `px` (`w` pixels wide, any row order; the rows either side are read as they
/// were): where the brightness around a pixel says an edge crosses it, the pixel takes up to
/// three eighths of its neighbour across the edge, more the more it stands out of its
/// neighbours. Flat areas, and the first and last columns, stay as they are. `scratch` is kept
/// between calls.
void smooth_edge_rows(uint32_t* px, int w, int rows, int first, int end, std::vector<uint32_t>& scratch);

/// Old rows `first` up to `end`, counted bottom first.
struct RowSpan {
  int first = 0, end = 0;
};
/// The old rows of a picture `from_h` rows high that output rows `first` up to `end` of its
/// doubled picture are mixed from.
RowSpan source_rows(int first, int end, int from_h);

}  // namespace busline
