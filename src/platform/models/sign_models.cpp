// Signs and street furniture with faces a driver can read: digits for line numbers and speed
// limits, the speed-limit disc, bend warnings, the level's own boards (good luck, parking, turn
// left), the floating arrows, the finish gantry, the fuel pumps, benches, bins, bollards, trees
// and street-name plates. Every face that carries words or a symbol faces +z unless it says.
#include <cmath>
#include <string>
#include <vector>

#include "platform/models/lettering.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {
namespace {

constexpr float kPi = 3.14159265358979f;
const Paint kWhite = fixed(0.95f, 0.95f, 0.93f);
const Paint kBlack = fixed(0.06f, 0.06f, 0.07f);
const Paint kRed = fixed(0.8f, 0.08f, 0.07f);
const Paint kBlue = fixed(0.08f, 0.3f, 0.75f);
const Paint kGreen = fixed(0.08f, 0.5f, 0.22f);
const Paint kYellow = fixed(0.97f, 0.8f, 0.12f);
const Paint kPost = fixed(0.62f, 0.63f, 0.65f);
const Paint kBackGrey = fixed(0.5f, 0.51f, 0.53f);
const Paint kMetal = fixed(0.28f, 0.3f, 0.33f);
const Paint kWood = fixed(0.55f, 0.37f, 0.2f);
const Paint kScreen{1.0f, 0, 0, 128.0f / 255.0f};  ///< glows at night like a lit window

/// The reader's right on a face whose normal is +z (-1) or -z (+1): the world is left-handed.
V3 right_of_face(float facing) { return {-facing, 0, 0}; }

/// A disc of radius r in the plane z = `z` facing `facing`, centred at (0, y).
void disc(Kit& k, float y, float z, float r, float facing, Paint p, int seg = 16) {
  const V3 n{0, 0, facing};
  const uint16_t c = k.vertex({0, y, z}, n, p);
  std::vector<uint16_t> ring;
  for (int s = 0; s < seg; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(seg);
    ring.push_back(k.vertex({r * std::cos(a), y + r * std::sin(a), z}, n, p));
  }
  for (int s = 0; s < seg; ++s) k.triangle(c, ring[static_cast<size_t>(s)], ring[static_cast<size_t>((s + 1) % seg)]);
}

/// A flat quad across z facing `facing`.
void face_z(Kit& k, float x0, float y0, float x1, float y1, float z, float facing, Paint p) {
  k.quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, facing}, p);
}

/// A polygon (convex, in x, y) laid on the plane z facing `facing`.
void flat_polygon(Kit& k, const std::vector<V2>& pts, float z, float facing, Paint p) {
  const V3 n{0, 0, facing};
  std::vector<uint16_t> ids;
  for (const V2& q : pts) ids.push_back(k.vertex({q.u, q.v, z}, n, p));
  for (size_t i = 1; i + 1 < ids.size(); ++i) k.triangle(ids[0], ids[i], ids[i + 1]);
}

/// An arrow on a face: shaft from (x0, y) to the head at x1, `w` thick; x in the reader's terms
/// (negative: to the reader's left), so the caller need not mind the facing.
void arrow(Kit& k, float x0, float x1, float y, float w, float z, float facing, Paint p) {
  const float sx = -facing;  // reader's x to world x
  const float dir = x1 > x0 ? 1.0f : -1.0f, head = w * 2.2f;
  const float neck = x1 - dir * head;
  const float a = sx * x0, b = sx * neck;
  face_z(k, std::fmin(a, b), y - w / 2, std::fmax(a, b), y + w / 2, z, facing, p);
  flat_polygon(k, {{sx * neck, y - head * 0.7f}, {sx * x1, y}, {sx * neck, y + head * 0.7f}}, z, facing, p);
}

/// A square post of half width `h` from the ground to `top`.
void post(Kit& k, float x, float z, float h, float top, Paint p) { k.box({x - h, 0, z - h}, {x + h, top, z + h}, p); }

}  // namespace

MeshData make_digit(int digit) {
  Kit k;
  const char c[2] = {static_cast<char>('0' + (digit % 10 + 10) % 10), 0};
  lettering_centred(k, c, {0, 0, 0}, right_of_face(1), {0, 1, 0}, 1.0f, 10.0f, kTinted);
  return k.take();
}

MeshData make_speed_sign() {
  Kit k;
  post(k, 0, 0, 0.035f, 2.2f, kPost);
  constexpr int kSeg = 16;
  const float y = kSpeedSignY, r = 0.4f, z0 = 0.03f, z1 = 0.07f;
  // The disc's rim, its grey back and its face: a red ring round the white field the number is on.
  for (int s = 0; s < kSeg; ++s) {
    const float a0 = 2 * kPi * static_cast<float>(s) / kSeg, a1 = 2 * kPi * static_cast<float>(s + 1) / kSeg;
    const V3 p0{r * std::cos(a0), y + r * std::sin(a0), 0}, p1{r * std::cos(a1), y + r * std::sin(a1), 0};
    const float am = (a0 + a1) / 2;
    k.quad(p0 + V3{0, 0, z0}, p1 + V3{0, 0, z0}, p1 + V3{0, 0, z1}, p0 + V3{0, 0, z1}, {std::cos(am), std::sin(am), 0},
           kBackGrey);
  }
  disc(k, y, z0, r, -1, kBackGrey, kSeg);
  disc(k, y, z1, r, 1, kRed, kSeg);
  disc(k, y, z1 + 0.002f, 0.31f, 1, kWhite, kSeg);
  return k.take();
}

MeshData make_bend_sign(bool left) {
  Kit k;
  post(k, 0, 0, 0.04f, 2.2f, fixed(0.7f, 0.7f, 0.72f));
  auto triangle = [&](float half_w, float y0, float y1, float z, float facing, Paint c) {
    flat_polygon(k, {{-half_w, y0}, {half_w, y0}, {0, y1}}, z, facing, c);
  };
  triangle(0.45f, 1.9f, 2.68f, 0.05f, 1, kRed);
  triangle(0.31f, 1.98f, 2.52f, 0.056f, 1, kWhite);
  // The bend: a stem going up and a head turned the way the road goes (reader's left or right).
  const float z = 0.062f, side = left ? -1.0f : 1.0f;
  face_z(k, -0.03f, 2.02f, 0.03f, 2.22f, z, 1, kBlack);
  arrow(k, 0.0f, side * 0.17f, 2.25f, 0.06f, z, 1, kBlack);
  triangle(0.45f, 1.9f, 2.68f, 0.045f, -1, kBackGrey);
  return k.take();
}

MeshData make_board(Board b) {
  Kit k;
  // Each board is double-faced around its centre, as big as the box it replaces.
  struct Look {
    float hw, hh;
    Paint ground, ink;
  };
  const Look look = b == Board::good_luck ? Look{2.0f, 1.0f, kGreen, kWhite}
                    : b == Board::turn_left ? Look{1.0f, 1.0f, kBlue, kWhite}
                                            : Look{0.5f, 0.5f, kBlue, kWhite};
  k.box({-look.hw, -look.hh, -0.1f}, {look.hw, look.hh, 0.1f}, look.ground, 0.02f);
  for (float facing : {-1.0f, 1.0f}) {
    const float z = facing * 0.102f;
    // A white border inset from the edge.
    const float i = 0.06f, t = 0.04f;
    face_z(k, -look.hw + i, look.hh - i - t, look.hw - i, look.hh - i, z, facing, look.ink);
    face_z(k, -look.hw + i, -look.hh + i, look.hw - i, -look.hh + i + t, z, facing, look.ink);
    face_z(k, -look.hw + i, -look.hh + i, -look.hw + i + t, look.hh - i, z, facing, look.ink);
    face_z(k, look.hw - i - t, -look.hh + i, look.hw - i, look.hh - i, z, facing, look.ink);
    const V3 right = right_of_face(facing), up{0, 1, 0};
    switch (b) {
      case Board::good_luck:
        lettering_centred(k, "GOOD", {0, 0.38f, z}, right, up, 0.55f, 3.4f, look.ink);
        lettering_centred(k, "LUCK!", {0, -0.38f, z}, right, up, 0.55f, 3.4f, look.ink);
        break;
      case Board::turn_left:
        // A bent arrow: up the middle, then off to the reader's left.
        face_z(k, -0.09f, -0.7f, 0.09f, 0.2f, z, facing, look.ink);
        arrow(k, 0.09f, -0.7f, 0.25f, 0.18f, z, facing, look.ink);
        break;
      default: {
        const char text[3] = {'P', static_cast<char>('1' + static_cast<int>(b) - static_cast<int>(Board::park_1)), 0};
        lettering_centred(k, text, {0, 0.02f, z}, right, up, 0.6f, 0.8f, look.ink);
        break;
      }
    }
  }
  return k.take();
}

MeshData make_arrow_marker() {
  Kit k;
  // A chevron pointing +z, 1.6 m across, lying in a vertical slab so it reads from behind and above.
  // Two convex halves (upper and lower arm), extruded across x as (z, y) outlines.
  k.extrude({{-0.8f, -0.8f}, {0.8f, 0.0f}, {0.05f, 0.0f}, {-0.8f, -0.35f}}, 0.12f, 0.02f, kTinted);
  k.extrude({{0.05f, 0.0f}, {0.8f, 0.0f}, {-0.8f, 0.8f}, {-0.8f, 0.35f}}, 0.12f, 0.02f, kTinted);
  return k.take();
}

MeshData make_finish_gantry() {
  Kit k;
  constexpr float kHalf = 7.2f, kTop = 5.6f, kBannerLo = 4.5f;
  for (float s : {-1.0f, 1.0f}) {
    post(k, s * kHalf, 0, 0.15f, kTop, fixed(0.85f, 0.86f, 0.88f));
    k.box({s * kHalf - 0.3f, 0, -0.3f}, {s * kHalf + 0.3f, 0.25f, 0.3f}, kMetal);
  }
  k.box({-kHalf, kBannerLo, -0.1f}, {kHalf, kTop, 0.1f}, kWhite);
  for (float facing : {-1.0f, 1.0f}) {
    const float z = facing * 0.102f;
    // A chequered band top and bottom (a row of squares each), the word between.
    constexpr int kSquares = 48;
    const float sq = 2 * kHalf / kSquares;
    for (int i = 0; i < kSquares; i += 2) {
      const float x0 = -kHalf + sq * static_cast<float>(i);
      face_z(k, x0, kBannerLo + 0.05f, x0 + sq, kBannerLo + 0.05f + sq, z, facing, kBlack);
      face_z(k, x0 + sq, kTop - 0.05f - sq, x0 + 2 * sq, kTop - 0.05f, z, facing, kBlack);
    }
    lettering_centred(k, "FINISH", {0, (kBannerLo + kTop) / 2, z}, right_of_face(facing), {0, 1, 0}, 0.36f, 8.0f,
                      kBlack);
  }
  k.bake_ao(0, 0.4f, 0.3f);
  return k.take();
}

MeshData make_pump_island() {
  Kit k;
  // The raised island with its yellow-edged kerb, two pumps and a price board, along z.
  k.box({-0.6f, 0, -2.6f}, {0.6f, 0.2f, 2.6f}, fixed(0.7f, 0.7f, 0.68f));
  k.box({-0.62f, 0.0f, -2.62f}, {0.62f, 0.08f, 2.62f}, kYellow);
  for (float z : {-1.3f, 1.3f}) {
    k.box({-0.3f, 0.2f, z - 0.35f}, {0.3f, 1.9f, z + 0.35f}, fixed(0.9f, 0.9f, 0.9f));
    k.box({-0.32f, 1.6f, z - 0.37f}, {0.32f, 1.95f, z + 0.37f}, kRed);
    for (float side : {-1.0f, 1.0f}) {
      const float x = side * 0.305f;
      // Screen (lit at night) and nozzle holster on each face.
      k.quad({x, 1.15f, z - 0.22f}, {x, 1.15f, z + 0.22f}, {x, 1.45f, z + 0.22f}, {x, 1.45f, z - 0.22f}, {side, 0, 0},
             kScreen);
      k.box({side * 0.3f, 0.75f, z - 0.08f}, {side * 0.4f, 1.0f, z + 0.08f}, kBlack);
      const V3 right{0, 0, side};  // the reader's right on a face looking ±x
      lettering_centred(k, "FUEL", {side * 0.325f, 1.77f, z}, right, {0, 1, 0}, 0.15f, 0.6f, kWhite);
    }
  }
  return k.take();
}

MeshData make_bench() {
  Kit k;
  // 1.8 m long along x, seat towards +z (the road), back behind it.
  for (float x : {-0.75f, 0.75f}) {
    k.box({x - 0.04f, 0, -0.25f}, {x + 0.04f, 0.45f, 0.2f}, kMetal);
    k.box({x - 0.04f, 0.45f, -0.25f}, {x + 0.04f, 0.9f, -0.19f}, kMetal);
  }
  for (int slat = 0; slat < 3; ++slat) {
    const float z = -0.2f + 0.14f * static_cast<float>(slat);
    k.box({-0.9f, 0.42f, z}, {0.9f, 0.47f, z + 0.11f}, kWood);
  }
  for (int slat = 0; slat < 2; ++slat) {
    const float y = 0.58f + 0.16f * static_cast<float>(slat);
    k.box({-0.9f, y, -0.25f}, {0.9f, y + 0.11f, -0.2f}, kWood);
  }
  k.bake_ao(0, 0.45f, 0.35f);
  return k.take();
}

MeshData make_litter_bin() {
  Kit k;
  k.lathe({{0.0f, 0.0f}, {0.2f, 0.0f}, {0.22f, 0.85f}, {0.24f, 0.88f}, {0.24f, 0.95f}, {0.0f, 0.95f}}, 10,
          {kTinted, kTinted, kMetal, kMetal, kMetal});
  return k.take();
}

MeshData make_bollard() {
  Kit k;
  k.lathe({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.1f, 0.8f}, {0.11f, 0.82f}, {0.11f, 0.9f}, {0.06f, 1.0f}, {0.0f, 1.0f}}, 8,
          {kTinted, kTinted, kWhite, kWhite, kTinted, kTinted});
  return k.take();
}

MeshData make_tree(TreeKind kind, MeshDetail detail) {
  Kit k;
  const Paint bark = kind == TreeKind::birch ? fixed(0.86f, 0.85f, 0.8f) : fixed(0.36f, 0.25f, 0.15f);
  // Even counts put vertices at the crown's widest either way, where its collider reaches.
  const int seg = detail == MeshDetail::low ? 4 : 6;
  const TreeMeasures& m = tree_measures(kind);
  k.lathe({{0.0f, 0.0f}, {m.trunk_radius * 1.3f, 0.0f}, {m.trunk_radius, 0.3f}, {m.trunk_radius * 0.7f, m.crown_bottom + 0.5f},
           {0.0f, m.crown_bottom + 0.5f}},
          seg, {bark});
  // The crown: tinted (the season's green), built of rings so it is rounder than a box.
  const float r = m.crown_radius, lo = m.crown_bottom, hi = m.height;
  std::vector<V2> crown;
  switch (kind) {
    case TreeKind::conifer:
      crown = {{0.0f, lo}, {r, lo + 0.4f}, {r * 0.55f, lo + (hi - lo) * 0.45f}, {r * 0.7f, lo + (hi - lo) * 0.5f},
               {r * 0.3f, lo + (hi - lo) * 0.85f}, {0.0f, hi}};
      break;
    case TreeKind::birch:
      crown = {{0.0f, lo}, {r * 0.8f, lo + 0.5f}, {r, lo + (hi - lo) * 0.45f}, {r * 0.7f, lo + (hi - lo) * 0.8f}, {0.0f, hi}};
      break;
    default:
      crown = {{0.0f, lo}, {r * 0.75f, lo + 0.3f}, {r, lo + (hi - lo) * 0.4f}, {r * 0.92f, lo + (hi - lo) * 0.7f},
               {r * 0.5f, lo + (hi - lo) * 0.93f}, {0.0f, hi}};
      break;
  }
  if (detail == MeshDetail::low) crown = {crown.front(), crown[2], crown.back()};
  k.lathe(crown, detail == MeshDetail::low ? 4 : 8, {kTinted});
  k.smooth_normals(70);
  k.bake_ao(0, m.height, 0.35f);
  return k.take();
}

const TreeMeasures& tree_measures(TreeKind kind) {
  // trunk radius, crown bottom, crown radius, height
  static const TreeMeasures all[] = {{0.17f, 1.6f, 1.225f, 4.7f}, {0.16f, 0.9f, 1.5f, 7.5f}, {0.1f, 2.0f, 1.1f, 6.5f}};
  return all[static_cast<int>(kind)];
}

MeshData make_name_plate(int which) {
  static const char* const kNames[] = {"HIGH ST", "MILL LANE", "PARK ROAD", "STATION RD"};
  Kit k;
  post(k, 0, 0, 0.04f, 2.6f, kPost);
  k.box({-0.7f, 2.3f, -0.03f}, {0.7f, 2.6f, 0.03f}, kWhite);
  for (float facing : {-1.0f, 1.0f}) {
    const float z = facing * 0.032f;
    face_z(k, -0.66f, 2.33f, 0.66f, 2.35f, z, facing, kBlack);
    face_z(k, -0.66f, 2.55f, 0.66f, 2.57f, z, facing, kBlack);
    lettering_centred(k, kNames[(which % 4 + 4) % 4], {0, 2.45f, z}, right_of_face(facing), {0, 1, 0}, 0.14f, 1.25f,
                      kBlack);
  }
  return k.take();
}

}  // namespace busline::model
