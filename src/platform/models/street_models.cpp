// Street furniture: road edges with kerbs, lines and paving, zebra crossings, lamp posts, bus
// shelters and warning signs. Each piece is one mesh so a street costs a handful of draw calls;
// flat details are quads laid a few millimetres over the surface they mark.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {

namespace {

constexpr float kRoadHalf = 4.5f;    ///< m, centre line to kerb face
constexpr float kKerbWidth = 0.25f;  ///< m
constexpr float kWalkOut = 7.5f;     ///< m, centre line to the pavement's outer edge
constexpr float kLineY = 0.047f;     ///< m: paint just over the asphalt (0.04)
constexpr float kSlabY = 0.037f;     ///< m: the pavement surface (in a bend, just over the slab beneath, 0.03)

const Paint kPaintWhite = fixed(0.92f, 0.92f, 0.88f);
const Paint kConcrete = fixed(0.68f, 0.67f, 0.64f);
const Paint kMetal = fixed(0.28f, 0.3f, 0.33f);
/// Marked like a building's lit window: dark glass by day, warm light at night.
const Paint kNightLamp{1.0f, 0, 0, 128.0f / 255.0f};

void flat(Kit& k, float x0, float z0, float x1, float z1, float y, Paint c) {
  k.quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, 1, 0}, c);
}

/// A quad in a plane of constant z facing `facing` (+1 or -1 along z).
void upright(Kit& k, float x0, float y0, float x1, float y1, float z, float facing, Paint c) {
  k.quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, facing}, c);
}

}  // namespace

MeshData make_street(float length, bool centre_line, bool both_sides) {
  Kit k;
  const float half = length / 2;
  uint32_t seed = centre_line ? 7u : 11u;
  auto shade = [&] {
    seed = seed * 1664525u + 1013904223u;
    return 0.96f + 0.04f * static_cast<float>((seed >> 24) % 2);
  };
  for (float side : {-1.0f, 1.0f}) {
    if (side < 0 && !both_sides) continue;
    // The kerb: its top and two faces (its ends and bottom are never seen).
    const float in = side * kRoadHalf, out = side * (kRoadHalf + kKerbWidth), top = 0.14f;
    flat(k, std::fmin(in, out), -half, std::fmax(in, out), half, top, kConcrete);
    for (float x : {in, out}) {
      const float facing = x == in ? -side : side;
      k.quad({x, 0, -half}, {x, 0, half}, {x, top, half}, {x, top, -half}, {facing, 0, 0}, kConcrete);
    }
    const float l0 = side * (kRoadHalf - 0.4f), l1 = side * (kRoadHalf - 0.25f);
    flat(k, std::fmin(l0, l1), -half, std::fmax(l0, l1), half, kLineY, kPaintWhite);
    // Paving flags laid edge to edge in alternating shades: the pavement itself, with nothing
    // drawn beneath it on a straight. One row of big flags: few vertices for software GL.
    constexpr float kSlab = 2.5f;
    const int rows = std::max(1, static_cast<int>(std::lround(length / kSlab)));
    const float along = length / static_cast<float>(rows);
    const float x_in = kRoadHalf + kKerbWidth, col = kWalkOut - x_in;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 1; ++c) {
        const float a = x_in + c * col, b = x_in + (c + 1) * col;
        const float z0 = -half + r * along, z1 = -half + (r + 1) * along;
        const float s = (r + c) % 2 ? 0.86f : shade();
        flat(k, std::fmin(side * a, side * b), z0, std::fmax(side * a, side * b), z1, kSlabY, Paint{s, s, s, 1});
      }
  }
  if (centre_line) {
    constexpr float kPeriod = 6.0f, kDash = 3.0f;
    const int dashes = std::max(1, static_cast<int>(std::lround(length / kPeriod)));
    const float period = length / static_cast<float>(dashes);
    for (int d = 0; d < dashes; ++d) {
      const float z0 = -half + d * period + (period - kDash) / 2;
      flat(k, -0.08f, z0, 0.08f, z0 + kDash, kLineY, kPaintWhite);
    }
  }
  return k.take();
}

MeshData make_zebra() {
  Kit k;
  for (int s = 0; s < 8; ++s) {
    const float x = -3.5f + static_cast<float>(s);
    flat(k, x - 0.25f, -1.5f, x + 0.25f, 1.5f, kLineY + 0.002f, kPaintWhite);
  }
  return k.take();
}

MeshData make_asphalt() {
  Kit k;
  // Shade at points across the 9 m road (x from -0.5 to 0.5 of the piece's width): dust by each
  // kerb, the polished dark tracks of two wheels in each lane, the crown lighter between them.
  struct Band {
    float x, shade;
  };
  static constexpr Band kAcross[] = {{-0.5f, 1.0f},   {-0.42f, 0.92f},  {-0.36f, 0.8f},  {-0.3f, 0.9f},
                                     {-0.19f, 0.92f}, {-0.14f, 0.81f},  {-0.08f, 0.91f}, {0.0f, 0.95f},
                                     {0.08f, 0.91f},  {0.14f, 0.81f},   {0.19f, 0.92f},  {0.3f, 0.9f},
                                     {0.36f, 0.8f},   {0.42f, 0.92f},   {0.5f, 1.0f}};
  const V3 up{0, 1, 0};
  uint16_t prev_back = 0, prev_front = 0;
  for (size_t i = 0; i < std::size(kAcross); ++i) {
    const Band& b = kAcross[i];
    const Paint c{b.shade, b.shade, b.shade, 1};
    const uint16_t back = k.vertex({b.x, 0.5f, -0.5f}, up, c), front = k.vertex({b.x, 0.5f, 0.5f}, up, c);
    if (i > 0) {
      k.triangle(prev_back, prev_front, front);
      k.triangle(prev_back, front, back);
    }
    prev_back = back, prev_front = front;
  }
  // The sides and ends, plain; the bottom is never seen.
  const Paint plain = kTinted;
  k.quad({-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-1, 0, 0}, plain);
  k.quad({0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, plain);
  k.quad({0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0, 0, -1}, plain);
  k.quad({-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0, 0, 1}, plain);
  return k.take();
}

MeshData make_street_lamp() {
  Kit k;
  // Plain boxes: a street shows dozens of lamps, and software GL pays for every vertex.
  k.box({-0.15f, 0, -0.15f}, {0.15f, 0.5f, 0.15f}, kMetal);
  k.lathe({{0.08f, 0.5f}, {0.06f, 6.0f}}, 5, {kMetal});
  k.box({0, 5.82f, -0.04f}, {1.15f, 5.92f, 0.04f}, kMetal);
  // The lamp: a housing with its glass underneath, lighting the road below at night.
  k.box({0.95f, 5.72f, -0.2f}, {1.6f, 5.95f, 0.2f}, kMetal);
  k.bake_ao(0, 0.5f, 0.3f);
  // After the occlusion, which would dim the glass's night mark.
  const float g = 5.715f;
  k.quad({1.0f, g, -0.15f}, {1.55f, g, -0.15f}, {1.55f, g, 0.15f}, {1.0f, g, 0.15f}, {0, -1, 0}, kNightLamp);
  return k.take();
}

MeshData make_bus_shelter() {
  Kit k;
  const Paint frame = kTinted;
  const Paint glass = fixed(0.55f, 0.68f, 0.76f);
  // Roof, posts and the glazed back and ends.
  k.box({-0.9f, 2.5f, -2.1f}, {0.9f, 2.64f, 2.1f}, frame, 0.03f);
  for (float z : {-1.96f, 1.96f})
    for (float x : {-0.72f, 0.72f}) k.box({x - 0.04f, 0, z - 0.04f}, {x + 0.04f, 2.5f, z + 0.04f}, frame);
  for (float facing : {-1.0f, 1.0f}) {
    const float x = 0.75f;
    k.quad({x, 0.3f, -1.92f}, {x, 0.3f, 1.92f}, {x, 2.4f, 1.92f}, {x, 2.4f, -1.92f}, {facing, 0, 0}, glass);
    for (float z : {-1.96f, 1.96f})
      upright(k, -0.1f, 0.3f, 0.7f, 2.4f, z, facing, glass);
  }
  // An advertising panel at one end, lit at night, and the bench.
  k.box({0.62f, 0.35f, 1.0f}, {0.74f, 2.2f, 1.88f}, frame);
  k.box({0.15f, 0.42f, -1.5f}, {0.6f, 0.5f, 0.9f}, fixed(0.55f, 0.38f, 0.22f), 0.02f);
  for (float z : {-1.3f, 0.7f}) k.box({0.3f, 0, z - 0.04f}, {0.45f, 0.42f, z + 0.04f}, kMetal);
  // The bus-stop sign on its post at the kerb: a blue plate with a bus drawn in white over a
  // yellow panel for the line's number (the scene's digits), both faces.
  k.box({-0.64f, 0, 2.56f}, {-0.56f, 3.0f, 2.64f}, fixed(0.75f, 0.75f, 0.78f));
  k.box({-0.9f, 2.45f, 2.57f}, {-0.3f, 3.05f, 2.63f}, fixed(0.1f, 0.4f, 0.85f));
  const Paint white = fixed(0.96f, 0.96f, 0.96f), blue = fixed(0.1f, 0.4f, 0.85f);
  for (float facing : {-1.0f, 1.0f}) {
    const float z = 2.6f + facing * 0.032f, z2 = z + facing * 0.002f;
    upright(k, -0.8f, 2.51f, -0.4f, 2.67f, z, facing, fixed(0.95f, 0.85f, 0.15f));
    // The bus: body, a band of windows, two wheels.
    upright(k, -0.82f, 2.75f, -0.38f, 2.97f, z, facing, white);
    upright(k, -0.79f, 2.86f, -0.41f, 2.93f, z2, facing, blue);
    for (float x : {-0.74f, -0.46f}) upright(k, x - 0.035f, 2.71f, x + 0.035f, 2.77f, z2, facing, white);
  }
  k.bake_ao(0, 0.6f, 0.35f);
  k.quad({0.615f, 0.5f, 1.06f}, {0.615f, 0.5f, 1.82f}, {0.615f, 2.05f, 1.82f}, {0.615f, 2.05f, 1.06f}, {-1, 0, 0},
         kNightLamp);
  return k.take();
}

MeshData make_road_sign() {
  Kit k;
  k.box({-0.04f, 0, -0.04f}, {0.04f, 2.2f, 0.04f}, fixed(0.7f, 0.7f, 0.72f));
  auto triangle = [&](float half_w, float y0, float y1, float z, float facing, Paint c) {
    uint16_t a = k.vertex({-half_w, y0, z}, {0, 0, facing}, c), b = k.vertex({half_w, y0, z}, {0, 0, facing}, c),
             t = k.vertex({0, y1, z}, {0, 0, facing}, c);
    k.triangle(a, b, t);
  };
  triangle(0.45f, 1.9f, 2.68f, 0.05f, 1, fixed(0.8f, 0.1f, 0.1f));
  triangle(0.31f, 1.98f, 2.52f, 0.056f, 1, fixed(0.95f, 0.95f, 0.93f));
  upright(k, -0.035f, 2.12f, 0.035f, 2.36f, 0.06f, 1, fixed(0.1f, 0.1f, 0.1f));
  upright(k, -0.035f, 2.04f, 0.035f, 2.09f, 0.06f, 1, fixed(0.1f, 0.1f, 0.1f));
  triangle(0.45f, 1.9f, 2.68f, 0.045f, -1, fixed(0.55f, 0.55f, 0.57f));
  return k.take();
}

}  // namespace busline::model
