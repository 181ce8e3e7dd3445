// The sights the level texts speak of: hospital, school, gym, the airport's terminal, tower and a
// parked airliner, the fuel station and the crane site. Each stands on the boxes of its measures
// (its colliders too), with the parts that tell it apart at a glance from the road laid on them:
// crosses, lettering, canopies, clocks, railings, glass fronts, lattices. Parts are quads a few
// centimetres proud of the walls, inside the boxes; far away a sight is its boxes alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/models/lettering.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {
namespace {

constexpr float kPi = 3.14159265358979f;

const Paint kWhite = fixed(0.94f, 0.94f, 0.92f);
const Paint kRed = fixed(0.82f, 0.08f, 0.07f);
const Paint kDark = fixed(0.18f, 0.19f, 0.21f);
const Paint kFrame = fixed(0.85f, 0.86f, 0.86f);
const Paint kConcrete = fixed(0.62f, 0.61f, 0.58f);
const Paint kRoof = fixed(0.33f, 0.34f, 0.36f);
const Paint kUnit = fixed(0.7f, 0.72f, 0.74f);
const Paint kDoor = fixed(0.3f, 0.2f, 0.12f);
const Paint kYellow = fixed(0.95f, 0.72f, 0.08f);
const Paint kSteel = fixed(0.55f, 0.57f, 0.6f);
const Paint kTiles = fixed(0.58f, 0.24f, 0.17f);
const Paint kGreenBoard = fixed(0.1f, 0.36f, 0.2f);
const Paint kBlue = fixed(0.12f, 0.3f, 0.65f);
const Paint kOrange = fixed(0.95f, 0.45f, 0.08f);
const Paint kRailing = fixed(0.16f, 0.3f, 0.2f);
const Paint kTimber = fixed(0.62f, 0.47f, 0.28f);
const Paint kHoarding = fixed(0.16f, 0.38f, 0.7f);
const Paint kBlack = fixed(0.05f, 0.05f, 0.06f);
const Paint kTyre = fixed(0.08f, 0.08f, 0.09f);

// clang-format off
// Boxes: lo x, y, z; hi x, y, z. The first is the sight's main mass.
const SightMeasures kSights[kSightModels] = {
    {"hospital", 5, {{{-7, 0, -9}, {7, 12.6f, 9}},                 // the block with its parapet
                     {{-5.6f, 12.6f, -1.7f}, {-5.4f, 16.0f, 1.7f}}, // the cross board on the roof
                     {{-10.6f, 3.4f, -4.5f}, {-7, 4.0f, 4.5f}},     // the ambulance bay's canopy
                     {{-10.5f, 0, -4.4f}, {-10.2f, 3.4f, -4.1f}},   // and its posts
                     {{-10.5f, 0, 4.1f}, {-10.2f, 3.4f, 4.4f}}}},
    {"school", 7, {{{-5, 0, -8}, {5, 6.5f, 8}},                    // walls to the eaves
                   {{-5.3f, 6.35f, -8.3f}, {5.3f, 9.0f, 8.3f}},     // the tiled roof
                   {{-0.8f, 8.0f, -0.8f}, {0.8f, 11.8f, 0.8f}},     // the clock turret
                   {{-9.05f, 0, -8.05f}, {-8.95f, 1.4f, -1.5f}},    // the yard railings, the gate between
                   {{-9.05f, 0, 1.5f}, {-8.95f, 1.4f, 8.05f}},
                   {{-9.05f, 0, -8.05f}, {-5, 1.4f, -7.95f}},
                   {{-9.05f, 0, 7.95f}, {-5, 1.4f, 8.05f}}}},
    {"gym", 2, {{{-6, 0, -8}, {6, 7.4f, 8}},                       // the hall with its parapet
                {{-6.25f, 5.6f, -4.2f}, {-6, 7.0f, 4.2f}}}},        // the sign over the glass front
    {"airport_terminal", 6, {{{-7, 0, -15}, {7, 9, 15}},           // the hall
                             {{-10, 9, -15.5f}, {7.5f, 10.4f, 15.5f}},  // the roof reaching out over the kerb
                             {{-9.8f, 0, -12.2f}, {-9.4f, 9, -11.8f}},  // its columns
                             {{-9.8f, 0, -4.2f}, {-9.4f, 9, -3.8f}},
                             {{-9.8f, 0, 3.8f}, {-9.4f, 9, 4.2f}},
                             {{-9.8f, 0, 11.8f}, {-9.4f, 9, 12.2f}}}},
    {"control_tower", 4, {{{-2.5f, 0, -2.5f}, {2.5f, 3, 2.5f}},    // the base building
                          {{-1.25f, 0, -1.25f}, {1.25f, 20, 1.25f}},   // the shaft
                          {{-2.9f, 20, -2.9f}, {2.9f, 23.4f, 2.9f}},  // the glazed cab and its roof
                          {{-0.1f, 23.4f, -0.1f}, {0.1f, 27, 0.1f}}}}, // the antenna
    {"airliner", 10, {{{-1.9f, 1.1f, -16}, {1.9f, 4.9f, 16}},       // the fuselage
                      {{-15, 2.0f, -7}, {15, 2.3f, 4}},             // the wings
                      {{-0.15f, 3.2f, -16.5f}, {0.15f, 10.5f, -10.5f}},  // the tail fin
                      {{-5.5f, 3.5f, -16}, {5.5f, 3.8f, -12}},      // the tailplane
                      {{-5.8f, 0.5f, 0.5f}, {-4.2f, 2.1f, 4.5f}},   // the engines
                      {{4.2f, 0.5f, 0.5f}, {5.8f, 2.1f, 4.5f}},
                      {{-0.2f, 0, 12.3f}, {0.2f, 1.4f, 12.7f}},     // the nose gear
                      {{-2.7f, 0, -1.4f}, {-2.3f, 2.0f, -0.6f}},    // the main gear
                      {{2.3f, 0, -1.4f}, {2.7f, 2.0f, -0.6f}},
                      {{-0.4f, 4.9f, -9}, {0.4f, 5.1f, 9}}}},       // the roof's aerials and fairing
    {"fuel_station", 7, {{{-4.5f, 4.6f, -10}, {9.3f, 5.5f, 2}},     // the canopy
                         {{-4.4f, 0, -9.6f}, {-4.0f, 4.6f, -9.2f}},  // its posts, on the pavements
                         {{-4.4f, 0, 1.2f}, {-4.0f, 4.6f, 1.6f}},
                         {{8.6f, 0, -9.6f}, {9.0f, 4.6f, -9.2f}},
                         {{8.6f, 0, 1.2f}, {9.0f, 4.6f, 1.6f}},
                         {{10.1f, 0, -16.2f}, {11.9f, 5.5f, -15.8f}},  // the price sign
                         {{12, 0, -3}, {20, 4.4f, 7}}}},            // the shop
    {"tower_crane", 7, {{{-0.8f, 0.5f, -0.8f}, {0.8f, 21, 0.8f}},   // the mast
                        {{-1.6f, 0, -1.6f}, {1.6f, 0.5f, 1.6f}},    // its footing
                        {{-20, 21, -0.6f}, {-0.7f, 22.5f, 0.6f}},    // the jib
                        {{-0.7f, 21, -0.7f}, {0.7f, 26, 0.7f}},      // the tower head
                        {{0.7f, 21, -0.8f}, {9, 21.6f, 0.8f}},       // the counter-jib
                        {{6.5f, 19.8f, -1}, {9, 21, 1}},              // its weights
                        {{-2.0f, 19.4f, 0.8f}, {-0.6f, 21, 2.2f}}}},  // the driver's cab
    {"building_site", 8, {{{-1, 0, -6}, {8, 10.2f, 6}},              // the frame going up
                          {{-9.05f, 0, -10}, {-8.95f, 2.2f, -2.5f}},  // the hoarding, the gate between
                          {{-9.05f, 0, 2.5f}, {-8.95f, 2.2f, 10}},
                          {{8.95f, 0, -10}, {9.05f, 2.2f, 10}},
                          {{-9.05f, 0, -10.05f}, {9.05f, 2.2f, -9.95f}},
                          {{-9.05f, 0, 9.95f}, {9.05f, 2.2f, 10.05f}},
                          {{-2.7f, 0, -6.1f}, {-1.5f, 11, 6.1f}},     // the scaffolding
                          {{-8.5f, 0, 4}, {-5, 2.6f, 8.5f}}}},        // the site cabin
};
// clang-format on

V3 lo_of(const SightBox& b) { return {b.lo[0], b.lo[1], b.lo[2]}; }
V3 hi_of(const SightBox& b) { return {b.hi[0], b.hi[1], b.hi[2]}; }

Paint pane(bool lit) { return Paint{lit ? 1.0f : 0.0f, 0, 0, 128.0f / 255.0f}; }

/// One face of a box seen from outside: its bottom-left corner, the unit vector to the right as
/// seen (u), its outward normal (n); w metres wide. Heights are from the corner.
struct Face {
  V3 origin, u, n;
  float w;
};
enum Side { front, back, left, right };  // -x, +x, -z, +z
Face face(V3 lo, V3 hi, Side s) {
  // The world is left-handed: seen from outside, (u cross up) points inward.
  switch (s) {
    case front: return {{lo.x, lo.y, hi.z}, {0, 0, -1}, {-1, 0, 0}, hi.z - lo.z};
    case back: return {{hi.x, lo.y, lo.z}, {0, 0, 1}, {1, 0, 0}, hi.z - lo.z};
    case left: return {{lo.x, lo.y, lo.z}, {1, 0, 0}, {0, 0, -1}, hi.x - lo.x};
    case right: break;
  }
  return {{hi.x, lo.y, hi.z}, {-1, 0, 0}, {0, 0, 1}, hi.x - lo.x};
}
Face face(const SightBox& b, Side s) { return face(lo_of(b), hi_of(b), s); }

class Parts {
 public:
  explicit Parts(Kit& k, uint32_t seed = 7) : k_(k), seed_(seed) {}

  bool lit() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 24) % 5 < 2;  // two in five windows are lit at night
  }
  V3 at(const Face& f, float a, float b, float out) const { return f.origin + f.u * a + V3{0, b, 0} + f.n * out; }
  /// A rectangle on face f from (a0, b0) to (a1, b1) metres (along, up), `out` metres proud.
  void rect(const Face& f, float a0, float b0, float a1, float b1, float out, Paint p) {
    k_.quad(at(f, a0, b0, out), at(f, a1, b0, out), at(f, a1, b1, out), at(f, a0, b1, out), f.n, p);
  }
  /// A framed window whose pane may be lit at night.
  void window(const Face& f, float a0, float b0, float a1, float b1, Paint frame = kFrame) {
    rect(f, a0 - 0.08f, b0 - 0.08f, a1 + 0.08f, b1 + 0.08f, 0.01f, frame);
    rect(f, a0, b0, a1, b1, 0.02f, pane(lit()));
  }
  void window_row(const Face& f, int n, float b0, float b1, float share = 0.55f, float margin = 0.5f) {
    const float bay = (f.w - 2 * margin) / static_cast<float>(n), ww = bay * share;
    for (int i = 0; i < n; ++i) {
      const float mid = margin + bay * (static_cast<float>(i) + 0.5f);
      window(f, mid - ww / 2, b0, mid + ww / 2, b1);
    }
  }
  /// A curtain wall: panes between mullions from a0 to a1, b0 to b1, a transom at `transom` (0: none).
  void glass_front(const Face& f, float a0, float b0, float a1, float b1, float bay, float transom) {
    rect(f, a0 - 0.12f, std::max(b0 - 0.12f, 0.0f), a1 + 0.12f, b1 + 0.12f, 0.01f, kDark);
    const int n = std::max(1, static_cast<int>(std::lround((a1 - a0) / bay)));
    const float step = (a1 - a0) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      const float p0 = a0 + step * static_cast<float>(i) + 0.06f, p1 = p0 + step - 0.12f;
      if (transom > 0) {
        rect(f, p0, b0, p1, transom - 0.06f, 0.02f, pane(lit()));
        rect(f, p0, transom + 0.06f, p1, b1, 0.02f, pane(lit()));
      } else {
        rect(f, p0, b0, p1, b1, 0.02f, pane(lit()));
      }
    }
  }
  /// `text` centred on the face at (a, b), `height` tall, no wider than `max_w`.
  void words(const Face& f, const char* text, float a, float b, float height, float max_w, Paint ink, float out = 0.03f) {
    lettering_centred(k_, text, at(f, a, b, out), f.u, {0, 1, 0}, height, max_w, ink);
  }
  /// A flat ribbon from a to b, `width` wide, in the plane facing n, seen from both sides.
  void ribbon(V3 a, V3 b, V3 n, float width, Paint p) {
    const V3 side = unit(cross(b - a, n)) * (width / 2);
    k_.quad(a + side, b + side, b - side, a - side, n, p);
    k_.quad(a + side, b + side, b - side, a - side, n * -1.0f, p);
  }
  /// A disc facing n (a fan), radius r, `seg` steps.
  void disc(V3 c, V3 u, V3 v, V3 n, float r, int seg, Paint p) {
    const uint16_t mid = k_.vertex(c, n, p);
    std::vector<uint16_t> rim;
    for (int s = 0; s < seg; ++s) {
      const float t = 2 * kPi * static_cast<float>(s) / static_cast<float>(seg);
      rim.push_back(k_.vertex(c + u * (r * std::cos(t)) + v * (r * std::sin(t)), n, p));
    }
    for (int s = 0; s < seg; ++s) k_.triangle(mid, rim[static_cast<size_t>(s)], rim[static_cast<size_t>((s + 1) % seg)]);
  }
  /// A prism standing on a convex outline in xz (four corners) from y0 to y1.
  void prism(const V3 (&c)[4], float y0, float y1, Paint p) {
    V3 lo[4], hi[4];
    for (int i = 0; i < 4; ++i) lo[i] = {c[i].x, y0, c[i].z}, hi[i] = {c[i].x, y1, c[i].z};
    k_.quad(hi[0], hi[1], hi[2], hi[3], {0, 1, 0}, p);
    k_.quad(lo[0], lo[1], lo[2], lo[3], {0, -1, 0}, p);
    const V3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      V3 n = unit(cross(hi[j] - lo[i], lo[j] - lo[i]));
      const V3 e = (c[i] + c[j]) * 0.5f - mid;
      if (n.x * e.x + n.z * e.z < 0) n = n * -1.0f;
      k_.quad(lo[i], lo[j], hi[j], hi[i], n, p);
    }
  }
  /// A square lattice tower (legs, rings and one diagonal a face each bay) from lo to hi.
  void lattice(V3 lo, V3 hi, float bay, float leg, Paint p) {
    const V3 corners[4] = {{lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {lo.x, 0, hi.z}};
    for (const V3& c : corners) {
      const float x0 = c.x == lo.x ? lo.x : hi.x - leg, z0 = c.z == lo.z ? lo.z : hi.z - leg;
      k_.box({x0, lo.y, z0}, {x0 + leg, hi.y, z0 + leg}, p);
    }
    const int n = std::max(1, static_cast<int>(std::lround((hi.y - lo.y) / bay)));
    const float step = (hi.y - lo.y) / static_cast<float>(n);
    const V3 outward[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    const float inset = leg * 0.3f;  // the bars' half width: they keep within the tower's box
    for (int i = 0; i < n; ++i) {
      const float y0 = lo.y + step * static_cast<float>(i) + inset, y1 = y0 + step - 2 * inset;
      for (int f = 0; f < 4; ++f) {
        const V3 a = corners[f], b = corners[(f + 1) % 4];
        const V3 off = outward[f] * 0.01f;
        ribbon(V3{a.x, y0, a.z} + off, V3{b.x, y1, b.z} + off, outward[f], leg * 0.6f, p);
        ribbon(V3{a.x, y1, a.z} + off, V3{b.x, y1, b.z} + off, outward[f], leg * 0.6f, p);
      }
    }
  }
  /// A lattice beam along x from x0 to x1: two bottom chords and one top chord, braced.
  void lattice_jib(float x0, float x1, float y0, float y1, float half_w, float bay, Paint p) {
    const float t = 0.14f;
    k_.box({x0, y0, -half_w}, {x1, y0 + t, -half_w + t}, p);
    k_.box({x0, y0, half_w - t}, {x1, y0 + t, half_w}, p);
    k_.box({x0, y1 - t, -t / 2}, {x1, y1, t / 2}, p);
    const int n = std::max(1, static_cast<int>(std::lround((x1 - x0) / bay)));
    const float step = (x1 - x0 - 0.12f) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      const float a = x0 + 0.06f + step * static_cast<float>(i), b = a + step;
      for (float s : {-1.0f, 1.0f}) {
        const V3 n_side = unit(V3{0, half_w, s * (y1 - y0)});
        ribbon({a, y0, s * half_w}, {b, y1, 0}, n_side, 0.09f, p);
        ribbon({b, y1, 0}, {b, y0, s * half_w}, n_side, 0.09f, p);
      }
      ribbon({a, y0 + 0.05f, -half_w}, {b, y0 + 0.05f, half_w}, {0, 1, 0}, 0.08f, p);
    }
  }

  Kit& kit() { return k_; }

 private:
  Kit& k_;
  uint32_t seed_;
};

/// The boxes alone (the far model, and the masses the near one dresses).
void masses(Kit& k, const SightMeasures& m, int first, int last, Paint p) {
  for (int i = first; i < last && i < m.boxes; ++i) k.box(lo_of(m.box[i]), hi_of(m.box[i]), p);
}

/// Walls (tinted) and a flat roof of a box.
void walls(Kit& k, V3 lo, V3 hi, Paint roof) {
  k.quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1}, kTinted);
  k.quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1}, kTinted);
  k.quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {-1, 0, 0}, kTinted);
  k.quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0}, kTinted);
  k.quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0}, roof);
}

/// A parapet round a flat roof from `top` up to `y`: its outer faces the walls' own.
void parapet(Kit& k, V3 lo, V3 hi, float top, Paint p) {
  const float t = 0.3f, y = hi.y;
  k.box({lo.x, top, lo.z}, {hi.x, y, lo.z + t}, p);
  k.box({lo.x, top, hi.z - t}, {hi.x, y, hi.z}, p);
  k.box({lo.x, top, lo.z + t}, {lo.x + t, y, hi.z - t}, p);
  k.box({hi.x - t, top, lo.z + t}, {hi.x, y, hi.z - t}, p);
}

/// A red cross on a face, its middle at (a, b), `size` across.
void red_cross(Parts& b, const Face& f, float a, float y, float size, float out) {
  const float arm = size / 6;
  b.rect(f, a - arm, y - size / 2, a + arm, y + size / 2, out, kRed);
  b.rect(f, a - size / 2, y - arm, a + size / 2, y + arm, out + 0.005f, kRed);
}

void hospital(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& blk = m.box[0];
  const V3 lo = lo_of(blk), hi{blk.hi[0], 12, blk.hi[2]};
  if (detail == MeshDetail::low) {
    masses(k, m, 0, m.boxes, kWhite);
    return;
  }
  walls(k, lo, hi, kRoof);
  parapet(k, lo, hi_of(blk), hi.y, kTinted);
  Parts b(k, 11);
  for (Side s : {front, back, left, right}) {
    const Face f = face(lo, hi, s);
    for (int storey = 1; storey < 3; ++storey) b.window_row(f, s == front || s == back ? 6 : 5, 1.1f + 3.2f * storey, 2.7f + 3.2f * storey);
    if (s != front) b.window_row(f, 5, 1.0f, 2.8f);
    // A red band under the roof, and a cross on every side.
    b.rect(f, 0, 9.8f, f.w, 10.0f, 0.01f, kRed);
    if (s != front) red_cross(b, f, f.w / 2, 11.1f, 1.4f, 0.02f);
  }
  const Face fr = face(lo, hi, front);
  // The entrance under the ambulance bay: glass doors, windows each side; the name above.
  b.glass_front(fr, fr.w / 2 - 3.0f, 0.1f, fr.w / 2 + 3.0f, 3.2f, 1.5f, 2.4f);
  b.window(fr, 1.0f, 1.0f, 4.5f, 2.8f);
  b.window(fr, fr.w - 4.5f, 1.0f, fr.w - 1.0f, 2.8f);
  b.words(fr, "HOSPITAL", fr.w / 2, 11.1f, 1.3f, fr.w - 4.5f, kRed);
  red_cross(b, fr, fr.w - 1.4f, 11.1f, 1.4f, 0.03f);
  red_cross(b, fr, 1.4f, 11.1f, 1.4f, 0.03f);
  // The cross board on the roof, both faces.
  const SightBox& board = m.box[1];
  k.box(lo_of(board), hi_of(board), kWhite);
  const float cy = (board.lo[1] + board.hi[1]) / 2 + 0.1f;
  for (Side s : {front, back}) {
    const Face f = face(board, s);
    red_cross(b, f, f.w / 2, cy - board.lo[1], 2.6f, 0.01f);
  }
  for (float z : {-1.2f, 1.2f}) k.box({board.lo[0] + 0.02f, hi.y, z - 0.1f}, {board.hi[0] - 0.02f, board.lo[1], z + 0.1f}, kSteel);
  // The canopy over the ambulance bay on its two posts, lettered along its edge, lit beneath.
  const SightBox& canopy = m.box[2];
  k.box(lo_of(canopy), hi_of(canopy), kWhite);
  const Face cf = face(canopy, front);
  b.rect(cf, 0, 0, cf.w, 0.18f, 0.01f, kRed);
  b.words(cf, "AMBULANCE", cf.w / 2, 0.37f, 0.3f, cf.w - 1, kRed, 0.02f);
  k.quad({canopy.lo[0] + 0.4f, canopy.lo[1] - 0.01f, -3.8f}, {canopy.hi[0] - 0.3f, canopy.lo[1] - 0.01f, -3.8f},
         {canopy.hi[0] - 0.3f, canopy.lo[1] - 0.01f, 3.8f}, {canopy.lo[0] + 0.4f, canopy.lo[1] - 0.01f, 3.8f}, {0, -1, 0},
         pane(true));
  masses(k, m, 3, 5, kWhite);
  // Plant on the roof.
  k.box({1.5f, hi.y, -5}, {5, hi.y + 1.6f, -1}, kUnit);
  k.box({1.5f, hi.y, 2}, {4, hi.y + 1.2f, 6}, kUnit);
}

void school(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& w = m.box[0];
  const V3 lo = lo_of(w), hi = hi_of(w);
  const SightBox& roof = m.box[1];
  const float eave = hi.y, ridge = roof.hi[1], ox = roof.hi[0], oz = roof.hi[2];
  walls(k, lo, hi, kRoof);
  // The pitched roof along z, and the gable ends under it.
  for (float s : {-1.0f, 1.0f}) {
    const V3 n = unit(V3{s * (ridge - roof.lo[1]), ox, 0});
    k.quad({s * ox, roof.lo[1], -oz}, {s * ox, roof.lo[1], oz}, {0, ridge, oz}, {0, ridge, -oz}, n, kTiles);
    const float ze = s * hi.z;
    const uint16_t a = k.vertex({lo.x, eave, ze}, {0, 0, s}, kTinted), c = k.vertex({hi.x, eave, ze}, {0, 0, s}, kTinted),
                   t = k.vertex({0, ridge - (ridge - roof.lo[1]) * (ox - hi.x) / ox, ze}, {0, 0, s}, kTinted);
    k.triangle(a, c, t);
  }
  // The clock turret astride the ridge, a pyramid cap on it.
  const SightBox& tur = m.box[2];
  const float cap = tur.hi[1] - 1.0f;
  k.box(lo_of(tur), {tur.hi[0], cap, tur.hi[2]}, kWhite);
  for (int i = 0; i < 4; ++i) {
    const float ax[4] = {tur.lo[0], tur.hi[0], tur.hi[0], tur.lo[0]}, az[4] = {tur.lo[2], tur.lo[2], tur.hi[2], tur.hi[2]};
    const int j = (i + 1) % 4;
    const V3 pa{ax[i], cap, az[i]}, pb{ax[j], cap, az[j]}, top{0, tur.hi[1], 0};
    const V3 mid = (pa + pb) * 0.5f;
    const V3 n = unit(V3{mid.x, 0.8f, mid.z});
    const uint16_t i0 = k.vertex(pa, n, kTiles), i1 = k.vertex(pb, n, kTiles), i2 = k.vertex(top, n, kTiles);
    k.triangle(i0, i1, i2);
  }
  if (detail == MeshDetail::low) {
    masses(k, m, 3, m.boxes, kRailing);
    return;
  }
  Parts b(k, 5);
  // The clock, towards the road and away from it.
  for (Side s : {front, back}) {
    const Face f = face(tur, s);
    const V3 c = b.at(f, f.w / 2, 2.0f, 0.02f);
    b.disc(c, f.u, {0, 1, 0}, f.n, 0.6f, 16, kWhite);
    const V3 c2 = c + f.n * 0.01f;
    b.ribbon(c2, c2 + V3{0, 0.45f, 0}, f.n, 0.06f, kBlack);  // twelve o'clock and a quarter past
    b.ribbon(c2, c2 + f.u * 0.32f, f.n, 0.08f, kBlack);
  }
  for (Side s : {front, back, left, right}) {
    const Face f = face(lo, hi, s);
    const bool side = s == front || s == back;
    b.window_row(f, side ? 6 : 3, 3.8f, 5.7f, 0.5f);
    if (s == front) {
      // The door under the lettered board, tall windows either side.
      b.rect(f, f.w / 2 - 1.0f, 0, f.w / 2 + 1.0f, 2.6f, 0.02f, kDoor);
      b.rect(f, f.w / 2 - 2.6f, 2.85f, f.w / 2 + 2.6f, 3.6f, 0.03f, kGreenBoard);
      b.words(f, "SCHOOL", f.w / 2, 3.225f, 0.5f, 5.0f, kWhite, 0.04f);
      for (float a : {1.4f, 3.6f, f.w - 3.6f, f.w - 1.4f}) b.window(f, a - 0.8f, 0.7f, a + 0.8f, 2.4f);
    } else {
      b.window_row(f, side ? 6 : 3, 0.8f, 2.6f, 0.5f);
    }
  }
  // The yard's railings: posts, rails and bars; the gate left open.
  for (int i = 3; i < 7; ++i) {
    const SightBox& r = m.box[i];
    const bool along_z = r.hi[2] - r.lo[2] > r.hi[0] - r.lo[0];
    const float len = along_z ? r.hi[2] - r.lo[2] : r.hi[0] - r.lo[0];
    const V3 a = along_z ? V3{(r.lo[0] + r.hi[0]) / 2, 0, r.lo[2]} : V3{r.lo[0], 0, (r.lo[2] + r.hi[2]) / 2};
    const V3 dir = along_z ? V3{0, 0, 1} : V3{1, 0, 0}, n = along_z ? V3{-1, 0, 0} : V3{0, 0, 1};
    for (float y : {0.15f, r.hi[1] - 0.05f})
      k.box(V3{r.lo[0], y - 0.05f, r.lo[2]}, V3{r.hi[0], y + 0.05f, r.hi[2]}, kRailing);
    const int bars = static_cast<int>(len / 0.4f);
    for (int j = 0; j <= bars; ++j) {
      const V3 p = a + dir * (len * static_cast<float>(j) / static_cast<float>(bars));
      if (j % 5 == 0) {
        // A post, kept within the railing's box.
        k.box({std::max(p.x - 0.05f, r.lo[0]), 0, std::max(p.z - 0.05f, r.lo[2])},
              {std::min(p.x + 0.05f, r.hi[0]), r.hi[1], std::min(p.z + 0.05f, r.hi[2])}, kRailing);
      } else {
        b.ribbon(p + V3{0, 0.1f, 0}, p + V3{0, r.hi[1] - 0.05f, 0}, n, 0.04f, kRailing);
      }
    }
  }
  // A bell in the turret's opening on each side, a playground marking inside the railings.
  k.quad({-8.6f, 0.02f, -6}, {-5.4f, 0.02f, -6}, {-5.4f, 0.02f, -3}, {-8.6f, 0.02f, -3}, {0, 1, 0}, kWhite);
  k.quad({-8.3f, 0.025f, -5.7f}, {-5.7f, 0.025f, -5.7f}, {-5.7f, 0.025f, -3.3f}, {-8.3f, 0.025f, -3.3f}, {0, 1, 0},
         fixed(0.8f, 0.3f, 0.2f));
}

void gym(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& hall = m.box[0];
  const V3 lo = lo_of(hall), hi{hall.hi[0], 7, hall.hi[2]};
  const SightBox& sign = m.box[1];
  if (detail == MeshDetail::low) {
    k.box(lo, hi_of(hall), kTinted);
    k.box(lo_of(sign), hi_of(sign), kOrange);
    return;
  }
  walls(k, lo, hi, kRoof);
  parapet(k, lo, hi_of(hall), hi.y, fixed(0.9f, 0.9f, 0.92f));
  Parts b(k, 3);
  const Face fr = face(lo, hi, front);
  // The glass front: the whole wall glazed to under the sign, the doors in the middle.
  b.glass_front(fr, 0.4f, 0.2f, fr.w - 0.4f, 5.3f, 1.6f, 2.8f);
  b.rect(fr, fr.w / 2 - 1.0f, 0.2f, fr.w / 2 + 1.0f, 2.5f, 0.03f, kDark);
  for (Side s : {back, left, right}) {
    const Face f = face(lo, hi, s);
    b.window_row(f, s == back ? 5 : 4, 4.2f, 5.8f, 0.7f);
    b.rect(f, 0, 0, f.w, 0.6f, 0.01f, kDark);
  }
  // The sign: an orange board with big white letters, and a dumbbell on either side.
  k.box(lo_of(sign), hi_of(sign), kOrange);
  const Face sf = face(sign, front);
  const float mid = (sign.hi[1] - sign.lo[1]) / 2;
  b.words(sf, "GYM", sf.w / 2, mid, 1.0f, 4.0f, kWhite, 0.01f);
  for (float a : {1.1f, sf.w - 1.1f}) {
    b.rect(sf, a - 0.6f, mid - 0.06f, a + 0.6f, mid + 0.06f, 0.01f, kWhite);
    for (float e : {-0.5f, 0.5f}) b.rect(sf, a + e - 0.1f, mid - 0.35f, a + e + 0.1f, mid + 0.35f, 0.015f, kWhite);
  }
  // Fitness words on the side walls.
  for (Side s : {left, right}) b.words(face(lo, hi, s), "FITNESS", face(lo, hi, s).w / 2, 2.2f, 1.0f, 10.0f, kOrange);
}

void airport_terminal(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& hall = m.box[0];
  const SightBox& roof = m.box[1];
  if (detail == MeshDetail::low) {
    k.box(lo_of(hall), hi_of(hall), kTinted);
    k.box(lo_of(roof), hi_of(roof), kWhite);
    masses(k, m, 2, m.boxes, kWhite);
    return;
  }
  const V3 lo = lo_of(hall), hi = hi_of(hall);
  walls(k, lo, hi, kRoof);
  Parts b(k, 9);
  const Face fr = face(lo, hi, front);
  b.glass_front(fr, 0.3f, 0.2f, fr.w - 0.3f, 8.6f, 2.5f, 4.4f);
  for (float a : {fr.w / 2 - 5, fr.w / 2 + 1.6f}) b.rect(fr, a, 0.2f, a + 3.4f, 2.8f, 0.03f, kDark);
  for (Side s : {back, left, right}) {
    const Face f = face(lo, hi, s);
    b.glass_front(f, 0.5f, 5.2f, f.w - 0.5f, 8.2f, 3.0f, 0);
    b.window_row(f, s == back ? 6 : 3, 1.0f, 3.2f, 0.6f);
  }
  // The roof slab out over the kerb on its columns, its deep edge lettered towards the road.
  k.box(lo_of(roof), hi_of(roof), kWhite);
  const Face rf = face(roof, front);
  b.rect(rf, 0, 0, rf.w, 0.12f, 0.01f, kBlue);
  b.words(rf, "AIRPORT", rf.w / 2, 0.72f, 1.0f, rf.w - 2, kBlue, 0.02f);
  for (Side s : {left, right}) {
    const Face f = face(roof, s);
    b.words(f, "AIRPORT", f.w / 2, 0.72f, 0.9f, f.w - 1, kBlue, 0.02f);
  }
  k.quad({roof.lo[0] + 0.5f, roof.lo[1] - 0.01f, -14}, {lo.x - 0.3f, roof.lo[1] - 0.01f, -14},
         {lo.x - 0.3f, roof.lo[1] - 0.01f, 14}, {roof.lo[0] + 0.5f, roof.lo[1] - 0.01f, 14}, {0, -1, 0}, pane(true));
  masses(k, m, 2, m.boxes, kSteel);
}

void control_tower(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& base = m.box[0];
  const SightBox& cab = m.box[2];
  const int seg = detail == MeshDetail::low ? 6 : 12;
  k.box(lo_of(base), hi_of(base), kTinted);
  // The shaft, the cab's floor flaring out, its glass, and the roof over it.
  const float r = m.box[1].hi[0], rc = cab.hi[0];
  k.lathe({{r, 0}, {r, 19.2f}, {rc - 0.3f, cab.lo[1]}, {rc - 0.4f, cab.lo[1] + 0.4f}, {rc - 0.2f, cab.hi[1] - 0.5f},
           {rc, cab.hi[1] - 0.4f}, {rc, cab.hi[1]}, {0, cab.hi[1]}},
          seg, {fixed(0.88f, 0.88f, 0.86f), fixed(0.88f, 0.88f, 0.86f), kDark, pane(true), kWhite, kWhite, kWhite});
  const SightBox& ant = m.box[3];
  k.box(lo_of(ant), hi_of(ant), kRed);
  if (detail == MeshDetail::low) return;
  Parts b(k, 4);
  for (Side s : {front, back, left, right}) {
    const Face f = face(base, s);
    b.window_row(f, 2, 1.0f, 2.2f, 0.6f, 0.3f);
  }
  // Radar on the roof.
  k.box({-1.2f, cab.hi[1], -0.15f}, {1.2f, cab.hi[1] + 0.5f, 0.15f}, kWhite);
}

/// Turns a shape lathed about y (0 at its foot) to lie along z from `z0`, its axis at (x, y).
void lay_along_z(Kit& k, size_t first_vertex, float x, float y, float z0) {
  auto& vs = k.data().vertices;
  for (size_t i = first_vertex; i < vs.size(); ++i) {
    float* p = vs[i].position;
    float* n = vs[i].normal;
    // (x, y, z) to (x, -z, y): a quarter turn about x, so the windings stay right.
    const float py = p[1], pz = p[2], ny = n[1], nz = n[2];
    p[0] += x;
    p[1] = y - pz;
    p[2] = z0 + py;
    n[1] = -nz;
    n[2] = ny;
  }
}

void airliner(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& body = m.box[0];
  const float r = body.hi[0], axis = (body.lo[1] + body.hi[1]) / 2, z0 = body.lo[2], len = body.hi[2] - body.lo[2];
  const int seg = detail == MeshDetail::low ? 6 : 12;
  // Fuselage, tail cone to nose.
  size_t first = k.data().vertices.size();
  k.lathe({{0, 0}, {0.5f, 0.6f}, {1.3f, 2.6f}, {r, 6.5f}, {r, len - 5.0f}, {r * 0.88f, len - 2.6f},
           {r * 0.55f, len - 0.9f}, {0, len}},
          seg, {kWhite});
  lay_along_z(k, first, 0, axis, z0);
  Parts b(k, 2);
  // Wings swept back from the root, tailplane, fin (the livery's colour).
  const SightBox& wing = m.box[1];
  for (float s : {-1.0f, 1.0f}) {
    const V3 c[4] = {{s * 1.5f, 0, wing.hi[2]}, {s * wing.hi[0], 0, wing.lo[2] + 2}, {s * wing.hi[0], 0, wing.lo[2]},
                     {s * 1.5f, 0, wing.hi[2] - 6}};
    b.prism(c, wing.lo[1], wing.hi[1], fixed(0.82f, 0.83f, 0.86f));
    const SightBox& tp = m.box[3];
    const V3 t[4] = {{s * 1.0f, 0, tp.hi[2]}, {s * tp.hi[0], 0, tp.lo[2] + 0.8f}, {s * tp.hi[0], 0, tp.lo[2]},
                     {s * 1.0f, 0, tp.hi[2] - 2.6f}};
    b.prism(t, tp.lo[1], tp.hi[1], fixed(0.82f, 0.83f, 0.86f));
  }
  const SightBox& fin = m.box[2];
  {
    // The fin: a swept slab in the yz plane.
    const float y0 = fin.lo[1], y1 = fin.hi[1], hw = fin.hi[0];
    const V3 p[4] = {{0, y0, fin.hi[2]}, {0, y1, fin.lo[2] + 1.8f}, {0, y1, fin.lo[2]}, {0, y0, fin.lo[2] + 0.5f}};
    for (float s : {-1.0f, 1.0f})
      k.quad(p[0] + V3{s * hw, 0, 0}, p[1] + V3{s * hw, 0, 0}, p[2] + V3{s * hw, 0, 0}, p[3] + V3{s * hw, 0, 0},
             {s, 0, 0}, kTinted);
    k.quad(p[1] + V3{-hw, 0, 0}, p[1] + V3{hw, 0, 0}, p[2] + V3{hw, 0, 0}, p[2] + V3{-hw, 0, 0}, {0, 1, 0}, kTinted);
    k.quad(p[0] + V3{-hw, 0, 0}, p[0] + V3{hw, 0, 0}, p[1] + V3{hw, 0, 0}, p[1] + V3{-hw, 0, 0}, unit({0, 1.4f, 1}),
           kTinted);
    k.quad(p[2] + V3{-hw, 0, 0}, p[2] + V3{hw, 0, 0}, p[3] + V3{hw, 0, 0}, p[3] + V3{-hw, 0, 0}, unit({0, -0.3f, -1}),
           kTinted);
  }
  if (detail == MeshDetail::low) return;
  // The fairing and aerials along the roof.
  k.box(lo_of(m.box[9]), hi_of(m.box[9]), kWhite);
  // Engines under the wings, nacelle and dark intake.
  for (int e = 4; e < 6; ++e) {
    const SightBox& en = m.box[e];
    const float ex = (en.lo[0] + en.hi[0]) / 2, ey = (en.lo[1] + en.hi[1]) / 2, er = (en.hi[0] - en.lo[0]) / 2;
    first = k.data().vertices.size();
    const float el = en.hi[2] - en.lo[2];
    k.lathe({{0, 0}, {er * 0.6f, 0}, {er, el * 0.5f}, {er, el}, {er * 0.7f, el}}, seg, {kDark, fixed(0.8f, 0.8f, 0.82f), fixed(0.8f, 0.8f, 0.82f), kBlack});
    lay_along_z(k, first, ex, ey, en.lo[2]);
    k.box({ex - 0.12f, ey + er - 0.1f, en.lo[2] + 0.2f}, {ex + 0.12f, wing.lo[1] + 0.05f, en.lo[2] + 1.5f}, kSteel);
  }
  // Gear legs and their wheels.
  for (int g = 6; g < 9; ++g) {
    const SightBox& gb = m.box[g];
    const float gx = (gb.lo[0] + gb.hi[0]) / 2, gz = (gb.lo[2] + gb.hi[2]) / 2;
    k.box({gx - 0.06f, 0.5f, gz - 0.06f}, {gx + 0.06f, gb.hi[1], gz + 0.06f}, kSteel);
    k.box({gb.lo[0], 0, gb.lo[2]}, {gb.hi[0], g == 6 ? 0.6f : 0.9f, gb.hi[2]}, kTyre);
  }
  // A row of windows each side on the facet above the widest line, a cheat line under them,
  // and the cockpit's screens where the nose narrows.
  const float facet = 2 * kPi / static_cast<float>(seg);
  for (float s : {-1.0f, 1.0f}) {
    auto on_hull = [&](float radius, float t, float z, float out) {
      return V3{s * (radius + out) * std::cos(t), axis + (radius + out) * std::sin(t), z};
    };
    const V3 n{s * std::cos(facet / 2), std::sin(facet / 2), 0};
    // Points of the facet between angle 0 and `facet`, a share along it.
    auto facet_at = [&](float radius, float share, float z) {
      const V3 p0 = on_hull(radius, 0, z, 0), p1 = on_hull(radius, facet, z, 0);
      return p0 + (p1 - p0) * share + n * 0.02f;
    };
    for (float z = -8.5f; z < 10.5f; z += 1.0f)
      k.quad(facet_at(r, 0.3f, z), facet_at(r, 0.3f, z + 0.4f), facet_at(r, 0.75f, z + 0.4f), facet_at(r, 0.75f, z), n,
             pane(b.lit()));
    const V3 nb{s * std::cos(facet / 2), -std::sin(facet / 2), 0};
    auto below = [&](float share, float z) {
      const V3 p0 = on_hull(r, 0, z, 0), p1 = on_hull(r, -facet, z, 0);
      return p0 + (p1 - p0) * share + nb * 0.02f;
    };
    k.quad(below(0.1f, -10), below(0.1f, 12), below(0.35f, 12), below(0.35f, -10), nb, kTinted);
    // The screens: on the nose's upper facet, where its radius falls from 1.67 to 1.3 m.
    const float za = body.hi[2] - 2.5f, zb = body.hi[2] - 1.55f, ra = r * 0.87f, rb = r * 0.68f;
    auto nose = [&](float radius, float share, float z) {
      const V3 p0 = on_hull(radius, 0, z, 0), p1 = on_hull(radius, facet, z, 0);
      return p0 + (p1 - p0) * share;
    };
    const V3 q0 = nose(ra, 0.45f, za), q1 = nose(rb, 0.45f, zb), q2 = nose(rb, 1.0f, zb), q3 = nose(ra, 1.0f, za);
    const V3 nq = unit(cross(q1 - q0, q3 - q0)) * s;
    k.quad(q0 + nq * 0.03f, q1 + nq * 0.03f, q2 + nq * 0.03f, q3 + nq * 0.03f, dot(nq, n) > 0 ? nq : nq * -1.0f, kBlack);
  }
}

void fuel_station(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& canopy = m.box[0];
  const SightBox& sign = m.box[5];
  const SightBox& shop = m.box[6];
  if (detail == MeshDetail::low) {
    k.box(lo_of(canopy), hi_of(canopy), kWhite);
    masses(k, m, 1, 5, kWhite);
    k.box(lo_of(sign), hi_of(sign), kRed);
    k.box(lo_of(shop), hi_of(shop), kTinted);
    return;
  }
  Parts b(k, 8);
  // The canopy: white above, a red fascia all round, lamps underneath; the name on its edge.
  k.box(lo_of(canopy), hi_of(canopy), kWhite);
  for (Side s : {front, back, left, right}) {
    const Face f = face(canopy, s);
    b.rect(f, 0, 0.05f, f.w, 0.55f, 0.01f, kRed);
    if (s == left || s == right) b.words(f, "FUEL", f.w / 2, 0.3f, 0.36f, 6, kWhite, 0.02f);
  }
  for (float x : {-2.0f, 2.0f, 6.2f})
    for (float z : {-7.5f, -2.5f})
      k.quad({x - 0.9f, canopy.lo[1] - 0.01f, z - 1.2f}, {x + 0.9f, canopy.lo[1] - 0.01f, z - 1.2f},
             {x + 0.9f, canopy.lo[1] - 0.01f, z + 1.2f}, {x - 0.9f, canopy.lo[1] - 0.01f, z + 1.2f}, {0, -1, 0}, pane(true));
  // Posts in white with a red band at eye height.
  for (int i = 1; i < 5; ++i) {
    const SightBox& p = m.box[i];
    k.box(lo_of(p), hi_of(p), kWhite);
    k.box({p.lo[0] - 0.01f, 1.0f, p.lo[2] - 0.01f}, {p.hi[0] + 0.01f, 1.5f, p.hi[2] + 0.01f}, kRed);
  }
  // The price sign, both ways: the name in a red head, three prices in lit figures on black.
  k.box(lo_of(sign), hi_of(sign), kWhite);
  for (Side s : {left, right}) {
    const Face f = face(sign, s);
    b.rect(f, 0.1f, 4.1f, f.w - 0.1f, 5.4f, 0.01f, kRed);
    b.words(f, "FUEL", f.w / 2, 4.75f, 0.6f, f.w - 0.3f, kWhite, 0.02f);
    b.rect(f, 0.15f, 1.6f, f.w - 0.15f, 3.95f, 0.01f, kBlack);
    const char* const prices[] = {"1.49", "1.59", "1.72"};
    for (int row = 0; row < 3; ++row)
      b.words(f, prices[row], f.w / 2, 3.55f - 0.75f * static_cast<float>(row), 0.5f, f.w - 0.4f, kYellow, 0.02f);
  }
  // The shop: glazed towards the road, its name on a red band under a flat roof.
  const V3 lo = lo_of(shop), hi{shop.hi[0], 3.8f, shop.hi[2]};
  walls(k, lo, hi, kRoof);
  parapet(k, lo, hi_of(shop), hi.y, kRed);
  const Face sf = face(lo, hi, front);
  b.glass_front(sf, 0.6f, 0.2f, sf.w - 0.6f, 2.9f, 1.8f, 0);
  b.rect(sf, sf.w / 2 - 0.9f, 0.2f, sf.w / 2 + 0.9f, 2.5f, 0.03f, kDark);
  b.rect(sf, 0, 3.05f, sf.w, 3.8f, 0.01f, kRed);
  b.words(sf, "SHOP", sf.w / 2, 3.42f, 0.5f, sf.w - 1, kWhite, 0.02f);
  for (Side s : {left, right, back}) b.window_row(face(lo, hi, s), 2, 1.2f, 2.6f, 0.5f);
}

void tower_crane(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& mast = m.box[0];
  const SightBox& jib = m.box[2];
  const SightBox& head = m.box[3];
  const SightBox& cjib = m.box[4];
  k.box(lo_of(m.box[1]), hi_of(m.box[1]), kConcrete);
  k.box(lo_of(m.box[5]), hi_of(m.box[5]), kConcrete);
  k.box(lo_of(m.box[6]), hi_of(m.box[6]), kYellow);
  if (detail == MeshDetail::low) {
    k.box(lo_of(mast), hi_of(mast), kYellow);
    k.box(lo_of(jib), hi_of(jib), kYellow);
    k.box(lo_of(head), hi_of(head), kYellow);
    k.box(lo_of(cjib), hi_of(cjib), kYellow);
    return;
  }
  Parts b(k, 1);
  b.lattice(lo_of(mast), hi_of(mast), 1.6f, 0.16f, kYellow);
  // The slewing ring, the tower head over it.
  k.box({mast.lo[0] - 0.1f, mast.hi[1], mast.lo[2] - 0.1f}, {mast.hi[0] + 0.1f, mast.hi[1] + 0.6f, mast.hi[2] + 0.1f}, kSteel);
  b.lattice({head.lo[0], mast.hi[1] + 0.6f, head.lo[2]}, hi_of(head), 1.5f, 0.14f, kYellow);
  b.lattice_jib(jib.lo[0], jib.hi[0], jib.lo[1], jib.hi[1], jib.hi[2], 1.6f, kYellow);
  // The counter-jib's walkway and the ties from the head to both ends.
  k.box(lo_of(cjib), hi_of(cjib), kYellow);
  const V3 top{0, head.hi[1] - 0.1f, 0};
  b.ribbon(top, {jib.lo[0] + 6, jib.hi[1], 0}, {0, 0, 1}, 0.05f, kSteel);
  b.ribbon(top, {cjib.hi[0] - 0.5f, cjib.hi[1], 0}, {0, 0, 1}, 0.05f, kSteel);
  // The cab's windows, the trolley, the hook on its ropes and a name board on the jib.
  const SightBox& cab = m.box[6];
  for (Side s : {front, left, right}) {
    const Face f = face(cab, s);
    b.rect(f, 0.15f, 0.5f, f.w - 0.15f, 1.4f, 0.01f, pane(false));
  }
  const float tx = -12.0f;
  k.box({tx - 0.6f, jib.lo[1] - 0.35f, -0.55f}, {tx + 0.6f, jib.lo[1], 0.55f}, kSteel);
  for (float z : {-0.2f, 0.2f}) b.ribbon({tx, jib.lo[1] - 0.35f, z}, {tx, 15.8f, z}, {1, 0, 0}, 0.03f, kBlack);
  k.box({tx - 0.35f, 15.0f, -0.3f}, {tx + 0.35f, 15.8f, 0.3f}, kRed);
  k.box({tx - 0.06f, 14.5f, -0.06f}, {tx + 0.06f, 15.0f, 0.06f}, kSteel);
  k.box({cjib.hi[0] - 4.5f, cjib.lo[1] - 1.1f, -0.84f}, {cjib.hi[0] - 2.6f, cjib.lo[1] - 0.01f, 0.84f}, kWhite);
}

void building_site(Kit& k, const SightMeasures& m, MeshDetail detail) {
  const SightBox& frame = m.box[0];
  const SightBox& scaffold = m.box[6];
  const SightBox& cabin = m.box[7];
  // The hoarding, lettered towards the road either side of the gate.
  for (int i = 1; i < 6; ++i) k.box(lo_of(m.box[i]), hi_of(m.box[i]), kHoarding);
  k.box(lo_of(cabin), hi_of(cabin), fixed(0.9f, 0.85f, 0.4f));
  const float slab = 0.3f, storey = 3.3f;
  if (detail == MeshDetail::low) {
    for (int f = 0; f < 3; ++f)
      k.box({frame.lo[0], storey * static_cast<float>(f), frame.lo[2]},
            {frame.hi[0], storey * static_cast<float>(f) + slab, frame.hi[2]}, kConcrete);
    k.box({frame.lo[0], 0, frame.lo[2]}, {frame.hi[0], frame.hi[1], frame.lo[2] + 0.4f}, kConcrete);
    k.box(lo_of(scaffold), hi_of(scaffold), kSteel);
    return;
  }
  Parts b(k, 6);
  for (int i : {1, 2}) {
    const Face f = face(m.box[i], front);
    b.rect(f, 0.2f, 1.65f, f.w - 0.2f, 2.1f, 0.01f, kWhite);
    b.words(f, i == 1 ? "KEEP OUT" : "BUILDING SITE", f.w / 2, 1.875f, 0.32f, f.w - 0.6f, kRed, 0.02f);
  }
  // The concrete frame: three floor slabs on a grid of columns, the top storey's columns with
  // their bars sticking up where the next floor will go.
  for (int f = 0; f < 3; ++f) {
    const float y = storey * static_cast<float>(f);
    k.box({frame.lo[0], y, frame.lo[2]}, {frame.hi[0], y + slab, frame.hi[2]}, kConcrete);
  }
  const float top = storey * 2 + slab;
  for (float x : {frame.lo[0], (frame.lo[0] + frame.hi[0]) / 2 - 0.2f, frame.hi[0] - 0.4f})
    for (float z : {frame.lo[2], -2.0f, 1.6f, frame.hi[2] - 0.4f}) {
      const bool tall = x > frame.lo[0] + 1;  // the front row stops at the top slab
      k.box({x, 0, z}, {x + 0.4f, tall ? frame.hi[1] - 0.6f : top, z + 0.4f}, kConcrete);
      if (tall)
        for (float d : {0.1f, 0.3f}) b.ribbon({x + d, frame.hi[1] - 0.6f, z + 0.2f}, {x + d, frame.hi[1], z + 0.2f}, {0, 0, 1}, 0.03f, fixed(0.4f, 0.25f, 0.15f));
    }
  // The scaffolding along the front: standards, ledgers, boards and toe rails.
  for (float x : {scaffold.lo[0] + 0.03f, scaffold.hi[0] - 0.03f})
    for (float z = scaffold.lo[2] + 0.05f; z < scaffold.hi[2]; z += 2.0f)
      k.box({x - 0.03f, 0, z - 0.03f}, {x + 0.03f, scaffold.hi[1], z + 0.03f}, kSteel);
  for (float y = 2.0f; y < scaffold.hi[1]; y += 2.0f) {
    for (float x : {scaffold.lo[0], scaffold.hi[0] - 0.06f})
      k.box({x, y - 0.03f, scaffold.lo[2]}, {x + 0.06f, y + 0.03f, scaffold.hi[2]}, kSteel);
    k.box({scaffold.lo[0] + 0.06f, y - 0.1f, scaffold.lo[2] + 0.1f}, {scaffold.hi[0] - 0.06f, y - 0.04f, scaffold.hi[2] - 0.1f},
          kTimber);
    k.box({scaffold.lo[0], y + 0.9f, scaffold.lo[2]}, {scaffold.lo[0] + 0.06f, y + 0.96f, scaffold.hi[2]}, kSteel);
  }
  for (float z = scaffold.lo[2] + 0.05f; z + 2.0f < scaffold.hi[2]; z += 2.0f)
    b.ribbon({scaffold.lo[0] - 0.01f, 0.2f, z}, {scaffold.lo[0] - 0.01f, scaffold.hi[1] - 0.5f, z + 2.0f}, {-1, 0, 0}, 0.05f,
             kSteel);
  // The cabin's windows and door.
  const Face cf = face(cabin, front);
  b.window(cf, 0.5f, 1.0f, 2.0f, 2.0f);
  b.rect(cf, cf.w - 1.4f, 0, cf.w - 0.5f, 2.1f, 0.02f, kDark);
  // A pile of sand and a skip by the gate.
  k.box({-7.8f, 0, -8.5f}, {-4.8f, 1.2f, -6.5f}, kOrange);
}

}  // namespace

const SightMeasures& sight_measures(Sight s) { return kSights[std::clamp(static_cast<int>(s), 0, kSightModels - 1)]; }

MeshData make_sight(Sight s, MeshDetail detail) {
  const SightMeasures& m = sight_measures(s);
  Kit k;
  switch (s) {
    case Sight::hospital: hospital(k, m, detail); break;
    case Sight::school: school(k, m, detail); break;
    case Sight::gym: gym(k, m, detail); break;
    case Sight::airport_terminal: airport_terminal(k, m, detail); break;
    case Sight::control_tower: control_tower(k, m, detail); break;
    case Sight::airliner: airliner(k, m, detail); break;
    case Sight::fuel_station: fuel_station(k, m, detail); break;
    case Sight::tower_crane: tower_crane(k, m, detail); break;
    case Sight::building_site: building_site(k, m, detail); break;
  }
  return k.take();
}

}  // namespace busline::model
