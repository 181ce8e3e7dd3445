// The street's other vehicles: cars (hatchback, saloon, taxi, police car), a van, an ambulance, a
// fire engine and a fuel tanker. Each is a lower body and a cabin (or box body) extruded from side
// outlines, with glass, lamps, bumpers and wheel arches laid on as quads, so a car is a few hundred
// vertices; at low detail it is the two outlines alone. Wheels are separate objects.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/models/lettering.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {
namespace {

constexpr float kPi = 3.14159265358979f;
const Paint kGlass = fixed(0.10f, 0.13f, 0.18f);
const Paint kDark = fixed(0.06f, 0.06f, 0.07f);
const Paint kTrim = fixed(0.16f, 0.16f, 0.18f);
const Paint kChrome = fixed(0.72f, 0.74f, 0.77f);
const Paint kPlate = fixed(0.93f, 0.93f, 0.88f);
const Paint kTail = fixed(0.62f, 0.05f, 0.05f);
const Paint kAmber = fixed(0.95f, 0.55f, 0.08f);
const Paint kBlue = fixed(0.12f, 0.25f, 0.85f);
const Paint kRed = fixed(0.85f, 0.08f, 0.06f);
const Paint kWhite = fixed(0.94f, 0.94f, 0.92f);
/// Glass marked as a lit window: dark by day, alight at night (headlamps).
const Paint kHeadlamp{1.0f, 0, 0, 128.0f / 255.0f};

// clang-format off
constexpr VehicleMeasures kMeasures[kVehicleModels] = {
    // mesh             L     hw     H     sill  top   cab hw  cab z0  cab z1  r     track  axles
    {"car_hatchback", 4.1f, 0.96f, 1.50f, 0.26f, 0.86f, 0.78f, -1.95f, 0.55f, 0.32f, 0.76f, 1.3f, -1.3f, 0, 0.94f, 0.4f},
    {"car_saloon",    4.3f, 0.98f, 1.45f, 0.26f, 0.84f, 0.8f,  -1.2f,  0.75f, 0.32f, 0.78f, 1.4f, -1.35f, 0, 0.92f, 0.6f},
    {"taxi",          4.3f, 0.98f, 1.72f, 0.26f, 0.84f, 0.8f,  -1.2f,  0.75f, 0.32f, 0.78f, 1.4f, -1.35f, 0, 0.92f, 0.6f},
    {"police_car",    4.3f, 0.98f, 1.64f, 0.26f, 0.84f, 0.8f,  -1.2f,  0.75f, 0.32f, 0.78f, 1.4f, -1.35f, 0, 0.92f, 0.6f},
    {"van",           6.0f, 1.05f, 2.35f, 0.34f, 1.1f,  0.95f, -3.0f,  2.75f, 0.36f, 0.84f, 2.05f, -1.9f, 0, 1.35f, 2.4f},
    {"ambulance",     6.2f, 1.12f, 2.82f, 0.34f, 1.1f,  1.02f, -3.1f,  2.85f, 0.38f, 0.86f, 2.15f, -1.95f, 0, 1.5f, 2.45f},
    {"fire_engine",   8.2f, 1.32f, 3.25f, 0.45f, 1.25f, 1.2f,  -4.1f,  3.85f, 0.5f,  0.98f, 2.75f, -1.9f, 0, 1.8f, 3.55f},
    {"fuel_tanker",   9.6f, 1.32f, 3.3f,  0.45f, 1.25f, 1.22f, -4.8f,  4.55f, 0.5f,  0.98f, 3.35f, -2.6f, -3.9f, 1.8f, 4.25f},
};
// clang-format on

/// The shape of a car's glasshouse beyond its measures.
struct Cabin {
  float roof;               ///< roof height (without sign or light bar)
  float roof_back, roof_front;  ///< z where the flat roof ends
};

void mark(Kit& k, V3 a, V3 b, V3 c, V3 d, V3 n, Paint p) { k.quad(a, b, c, d, n, p); }

/// A flat quad across z facing `facing` (+1 front, -1 back), from (x0, y0) to (x1, y1).
void face_z(Kit& k, float x0, float y0, float x1, float y1, float z, float facing, Paint p) {
  mark(k, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, facing}, p);
}

/// A flat quad on a side (x = const) facing `side` (±1), from (z0, y0) to (z1, y1).
void face_x(Kit& k, float x, float z0, float y0, float z1, float y1, float side, Paint p) {
  mark(k, {x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {side, 0, 0}, p);
}

/// A dark half-octagon over each wheel on both sides, just outside the body.
void arches(Kit& k, const VehicleMeasures& m, float x) {
  std::vector<float> axles{m.front_axle, m.rear_axle};
  if (m.rear_axle2 != 0) axles.push_back(m.rear_axle2);
  const float r = m.wheel_radius + 0.07f;
  for (float side : {-1.0f, 1.0f})
    for (float z : axles) {
      const V3 n{side, 0, 0};
      const float sx = side * x;
      const uint16_t c = k.vertex({sx, m.sill, z}, n, kDark);
      uint16_t prev = k.vertex({sx, m.sill, z - r}, n, kDark);
      for (int s = 1; s <= 4; ++s) {
        const float a = kPi - kPi * static_cast<float>(s) / 4;
        const uint16_t p = k.vertex({sx, m.wheel_radius + r * std::sin(a), z + r * std::cos(a)}, n, kDark);
        k.triangle(c, prev, p);
        prev = p;
      }
    }
}

/// Lamps, grille, bumpers and plates front and back of a body whose ends stand at ±L/2 between
/// `lo` and `hi`, `w` its half width there.
void ends(Kit& k, const VehicleMeasures& m, float w, float lo, float hi, bool grille = true) {
  const float zf = m.length / 2, zr = -m.length / 2;
  const float lamp_lo = lo + (hi - lo) * 0.55f, lamp_hi = lo + (hi - lo) * 0.85f;
  for (float s : {-1.0f, 1.0f}) {
    const float a = s * (w - 0.06f), b = s * (w - 0.34f);
    face_z(k, std::min(a, b), lamp_lo, std::max(a, b), lamp_hi, zf + 0.006f, 1, kHeadlamp);
    face_z(k, std::min(a, b), lamp_lo, std::max(a, b), lamp_hi, zr - 0.006f, -1, kTail);
    const float ia = s * (w - 0.02f), ib = s * (w - 0.1f);
    face_z(k, std::min(ia, ib), lamp_lo - 0.12f, std::max(ia, ib), lamp_lo - 0.03f, zf + 0.006f, 1, kAmber);
  }
  if (grille) face_z(k, -(w - 0.42f), lamp_lo - 0.02f, w - 0.42f, lamp_hi, zf + 0.006f, 1, kTrim);
  // Bumpers, and the plates on them.
  k.box({-w + 0.02f, lo - 0.02f, zf - 0.08f}, {w - 0.02f, lo + 0.16f, zf}, kTrim);
  k.box({-w + 0.02f, lo - 0.02f, zr}, {w - 0.02f, lo + 0.16f, zr + 0.08f}, kTrim);
  face_z(k, -0.26f, lo + 0.01f, 0.26f, lo + 0.13f, zf + 0.003f, 1, kPlate);
  face_z(k, -0.26f, lo + 0.01f, 0.26f, lo + 0.13f, zr - 0.003f, -1, kPlate);
}

/// Side windows of a glasshouse outline (bottom back, bottom front, top front, top back) set
/// just outside its side at x = ±x, shrunk by `inset`, split by a pillar at `pillar_z` (or none).
void side_glass(Kit& k, float x, V2 bb, V2 bf, V2 tf, V2 tb, float inset, float pillar_z, Paint pillar) {
  auto in = [&](V2 p, float du, float dv) { return V2{p.u + du, p.v + dv}; };
  const V2 a = in(bb, inset, inset), b = in(bf, -inset * 2, inset), c = in(tf, -inset, -inset), d = in(tb, inset, -inset);
  for (float side : {-1.0f, 1.0f}) {
    const float sx = side * x;
    mark(k, {sx, a.v, a.u}, {sx, b.v, b.u}, {sx, c.v, c.u}, {sx, d.v, d.u}, {side, 0, 0}, kGlass);
    if (pillar_z > -50) face_x(k, sx + side * 0.003f, pillar_z - 0.05f, a.v, pillar_z + 0.05f, c.v, side, pillar);
  }
}

/// Screen glass on the slanted face from (z0, y0) up to (z1, y1), `half` wide, set out by `off`.
void screen(Kit& k, float z0, float y0, float z1, float y1, float half, float facing) {
  const V3 a{0, y0, z0}, b{0, y1, z1};
  V3 n = unit(cross(V3{1, 0, 0}, unit(b - a)));
  if (n.z * facing < 0) n = n * -1;
  const V3 o = n * 0.01f;
  mark(k, V3{-half, y0, z0} + o, V3{half, y0, z0} + o, V3{half, y1, z1} + o, V3{-half, y1, z1} + o, n, kGlass);
}

void mirrors(Kit& k, const VehicleMeasures& m, float body_w) {
  const float y = m.mirror_y, z = m.mirror_z;
  for (float s : {-1.0f, 1.0f}) {
    const float a = s * body_w, b = s * m.half_width;
    k.box({std::min(a, b), y, z - 0.05f}, {std::max(a, b), y + 0.16f, z + 0.05f}, kTrim);
  }
}

/// A car: the lower body, the glasshouse with its glass, lamps, arches and mirrors.
void car(Kit& k, const VehicleMeasures& m, const Cabin& c, MeshDetail detail) {
  const float zf = m.length / 2, zr = -m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  // Lower body: the bonnet slopes to the nose, the boot drops a little at the tail.
  k.extrude({{zr, m.sill}, {zf, m.sill}, {zf, top - 0.14f}, {zf - 0.3f, top}, {zr + 0.2f, top}, {zr, top - 0.06f}}, W,
            detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  const float cw = m.cabin_half_width;
  const V2 bb{m.cabin_back, top - 0.01f}, bf{m.cabin_front, top - 0.01f}, tf{c.roof_front, c.roof}, tb{c.roof_back, c.roof};
  if (detail == MeshDetail::low) {
    k.extrude({bb, bf, tf, tb}, cw, 0, kGlass);
    return;
  }
  k.extrude({bb, bf, tf, tb}, cw, 0.05f, kTinted);
  side_glass(k, cw + 0.004f, bb, bf, tf, tb, 0.07f, (m.cabin_back + m.cabin_front) / 2 + 0.1f, kTinted);
  screen(k, m.cabin_front - 0.06f, top + 0.05f, c.roof_front + 0.04f, c.roof - 0.05f, cw - 0.1f, 1);
  screen(k, m.cabin_back + 0.04f, top + 0.07f, c.roof_back - 0.03f, c.roof - 0.06f, cw - 0.12f, -1);
  ends(k, m, W, m.sill + 0.04f, top - 0.12f);
  arches(k, m, W + 0.004f);
  mirrors(k, m, cw);
  // A dark sill line under the doors.
  for (float s : {-1.0f, 1.0f}) face_x(k, s * (W + 0.003f), m.rear_axle + 0.45f, m.sill + 0.02f, m.front_axle - 0.45f,
                                       m.sill + 0.09f, s, kTrim);
}

Cabin car_cabin(Vehicle v) {
  return v == Vehicle::hatchback ? Cabin{1.5f, -1.75f, -0.25f} : Cabin{1.45f, -0.85f, -0.15f};
}

/// Words on both sides at (z, y), read the right way round from either side.
void side_words(Kit& k, std::string_view text, float x, float z, float y, float height, float max_width, Paint p) {
  lettering_centred(k, text, {x, y, z}, {0, 0, 1}, {0, 1, 0}, height, max_width, p);
  lettering_centred(k, text, {-x, y, z}, {0, 0, -1}, {0, 1, 0}, height, max_width, p);
}

/// A lamp unit on the roof: base and lenses (the flashing lamps are the scene's own objects).
void light_bar(Kit& k, float y, float z, float half, Paint left, Paint right) {
  k.box({-half, y, z - 0.14f}, {half, y + 0.06f, z + 0.14f}, kTrim);
  k.box({-half + 0.03f, y + 0.06f, z - 0.11f}, {-0.04f, y + 0.17f, z + 0.11f}, left, 0.03f);
  k.box({0.04f, y + 0.06f, z - 0.11f}, {half - 0.03f, y + 0.17f, z + 0.11f}, right, 0.03f);
}

void taxi_extras(Kit& k, const VehicleMeasures& m, const Cabin& c) {
  // The roof sign, lit letters both ways, and a chequered band along each side.
  const float y = c.roof, z = (c.roof_back + c.roof_front) / 2;
  k.box({-0.36f, y, z - 0.14f}, {0.36f, m.height, z + 0.14f}, fixed(0.98f, 0.93f, 0.62f), 0.02f);
  lettering_centred(k, "TAXI", {0, (y + m.height) / 2, z + 0.145f}, {-1, 0, 0}, {0, 1, 0}, 0.16f, 0.64f, kDark);
  lettering_centred(k, "TAXI", {0, (y + m.height) / 2, z - 0.145f}, {1, 0, 0}, {0, 1, 0}, 0.16f, 0.64f, kDark);
  const float W = m.half_width - 0.1f + 0.006f, band = m.body_top - 0.2f;
  for (int i = 0; i < 14; ++i) {
    const float z0 = m.rear_axle + 0.4f + 0.14f * static_cast<float>(i);
    for (int row = 0; row < 2; ++row)
      if ((i + row) % 2 == 0)
        for (float s : {-1.0f, 1.0f})
          face_x(k, s * W, z0, band + 0.07f * row, z0 + 0.14f, band + 0.07f * (row + 1), s, kDark);
  }
}

void police_extras(Kit& k, const VehicleMeasures& m, const Cabin& c) {
  light_bar(k, c.roof, (c.roof_back + c.roof_front) / 2, 0.55f, kBlue, kRed);
  const float W = m.half_width - 0.1f + 0.006f;
  for (float s : {-1.0f, 1.0f})
    face_x(k, s * W, -m.length / 2 + 0.25f, m.body_top - 0.34f, m.length / 2 - 0.35f, m.body_top - 0.2f, s, kBlue);
  side_words(k, "POLICE", W + 0.002f, 0.05f, m.body_top - 0.1f, 0.16f, 1.6f, kBlue);
}

/// A cab with a raked windscreen over a lower body, in front of `behind_z` (van, trucks).
void cab(Kit& k, const VehicleMeasures& m, float behind_z, float roof, float rake, MeshDetail detail) {
  const float zf = m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  const float cw = m.cabin_half_width;
  const V2 bb{behind_z, top - 0.01f}, bf{zf - 0.25f, top - 0.01f}, tf{zf - 0.25f - rake, roof - 0.1f},
      tf2{zf - 0.35f - rake, roof}, tb{behind_z, roof};
  k.extrude({bb, bf, tf, tf2, tb}, cw, detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  if (detail == MeshDetail::low) return;
  screen(k, zf - 0.3f, top + 0.1f, zf - 0.25f - rake + 0.03f, roof - 0.18f, cw - 0.1f, 1);
  // The cab's door windows only.
  const float door_back = std::max(behind_z + 0.1f, zf - 1.6f - rake);
  side_glass(k, cw + 0.004f, {door_back, top + 0.05f}, {zf - 0.3f, top + 0.05f}, {zf - 0.25f - rake, roof - 0.15f},
             {door_back, roof - 0.15f}, 0.06f, -100, kTinted);
  (void)W;
}

void van(Kit& k, const VehicleMeasures& m, MeshDetail detail) {
  const float zf = m.length / 2, zr = -m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  k.extrude({{zr, m.sill}, {zf, m.sill}, {zf, top - 0.12f}, {zf - 0.25f, top}, {zr, top}}, W,
            detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  // The load space and cab as one outline: flat roof, raked screen.
  const float cw = m.cabin_half_width;
  const std::vector<V2> body = {{zr, top - 0.01f}, {zf - 0.25f, top - 0.01f}, {zf - 1.0f, m.height - 0.12f},
                                {zf - 1.2f, m.height}, {zr, m.height}};
  k.extrude(body, cw, detail == MeshDetail::low ? 0 : 0.06f, kTinted);
  if (detail == MeshDetail::low) return;
  screen(k, zf - 0.32f, top + 0.08f, zf - 0.98f, m.height - 0.2f, cw - 0.1f, 1);
  side_glass(k, cw + 0.004f, {zf - 1.75f, top + 0.05f}, {zf - 0.35f, top + 0.05f}, {zf - 0.95f, m.height - 0.3f},
             {zf - 1.75f, m.height - 0.3f}, 0.05f, -100, kTinted);
  // Rear doors: the split and two small windows.
  face_z(k, -0.015f, top + 0.05f, 0.015f, m.height - 0.1f, zr - 0.006f, -1, kTrim);
  for (float s : {-1.0f, 1.0f}) {
    const float a = s * 0.12f, b = s * (cw - 0.15f);
    face_z(k, std::min(a, b), m.height - 0.75f, std::max(a, b), m.height - 0.25f, zr - 0.006f, -1, kGlass);
  }
  // The sliding door's seam on the right.
  face_x(k, cw + 0.005f, zf - 2.9f, top + 0.05f, zf - 2.87f, m.height - 0.15f, 1, kTrim);
  ends(k, m, W, m.sill + 0.05f, top - 0.12f);
  arches(k, m, W + 0.004f);
  mirrors(k, m, cw);
}

void ambulance(Kit& k, const VehicleMeasures& m, MeshDetail detail) {
  const float zf = m.length / 2, zr = -m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  const float box_front = zf - 1.75f, cw = m.cabin_half_width;
  k.extrude({{zr, m.sill}, {zf, m.sill}, {zf, top - 0.12f}, {zf - 0.25f, top}, {zr, top}}, W,
            detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  cab(k, m, box_front, m.height - 0.45f, 0.55f, detail);
  // The box body over the back, overhanging the cab's roof a little.
  k.box({-cw, top - 0.01f, zr}, {cw, m.height - 0.12f, box_front + 0.15f}, kTinted, detail == MeshDetail::low ? 0 : 0.06f);
  if (detail == MeshDetail::low) return;
  // Beacons on the box's front corners and the back; a red band, words and a cross.
  for (float s : {-1.0f, 1.0f}) {
    k.box({s * (cw - 0.05f) - 0.12f, m.height - 0.12f, box_front - 0.1f}, {s * (cw - 0.05f) + 0.12f, m.height, box_front + 0.12f},
          kBlue, 0.03f);
    k.box({s * (cw - 0.05f) - 0.1f, m.height - 0.12f, zr + 0.05f}, {s * (cw - 0.05f) + 0.1f, m.height - 0.02f, zr + 0.25f},
          kBlue, 0.03f);
    face_x(k, s * (cw + 0.005f), zr + 0.1f, top + 0.25f, box_front + 0.1f, top + 0.45f, s, kRed);
    face_x(k, s * (W + 0.006f), zr + 0.1f, top - 0.3f, zf - 0.3f, top - 0.15f, s, kRed);
  }
  side_words(k, "AMBULANCE", cw + 0.007f, (zr + box_front) / 2, top + 0.85f, 0.32f, box_front - zr - 0.6f, kRed);
  lettering_centred(k, "AMBULANCE", {0, m.height - 0.3f, box_front + 0.155f}, {-1, 0, 0}, {0, 1, 0}, 0.2f, 1.8f, kRed);
  // The cross at the back: two bars.
  face_z(k, -0.1f, m.height - 1.05f, 0.1f, m.height - 0.45f, zr - 0.006f, -1, kRed);
  face_z(k, -0.3f, m.height - 0.85f, 0.3f, m.height - 0.65f, zr - 0.007f, -1, kRed);
  face_z(k, -0.015f, top + 0.05f, 0.015f, m.height - 1.15f, zr - 0.006f, -1, kTrim);
  ends(k, m, W, m.sill + 0.05f, top - 0.12f);
  arches(k, m, W + 0.004f);
  mirrors(k, m, cw);
}

void fire_engine(Kit& k, const VehicleMeasures& m, MeshDetail detail) {
  const float zf = m.length / 2, zr = -m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  const float cw = m.cabin_half_width, cab_back = zf - 2.3f, body_top = m.height - 0.55f;
  k.extrude({{zr, m.sill}, {zf, m.sill}, {zf, top}, {zr, top}}, W, detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  cab(k, m, cab_back, body_top + 0.2f, 0.25f, detail);
  k.box({-cw, top - 0.01f, zr}, {cw, body_top, cab_back - 0.08f}, kTinted, detail == MeshDetail::low ? 0 : 0.05f);
  if (detail == MeshDetail::low) {
    k.box({-0.5f, body_top, zr + 0.1f}, {0.5f, m.height, zf - 0.6f}, kChrome);
    return;
  }
  // Lockers down each side: roller shutters in aluminium with their handles' line.
  const Paint shutter = fixed(0.72f, 0.74f, 0.76f);
  for (float s : {-1.0f, 1.0f}) {
    const float x = s * (cw + 0.006f);
    float z = zr + 0.25f;
    const float pitch = (cab_back - 0.3f - z) / 4;
    for (int i = 0; i < 4; ++i, z += pitch) {
      if (std::fabs(z + pitch / 2 - m.rear_axle) < 0.5f) {  // over the wheel, a low locker
        face_x(k, x, z + 0.06f, top + 0.2f, z + pitch - 0.06f, body_top - 0.2f, s, shutter);
        continue;
      }
      face_x(k, x, z + 0.06f, m.sill + 0.12f, z + pitch - 0.06f, body_top - 0.2f, s, shutter);
      for (int line = 1; line < 5; ++line) {
        const float y = m.sill + 0.12f + (body_top - 0.32f - m.sill) * static_cast<float>(line) / 5;
        face_x(k, x + s * 0.002f, z + 0.06f, y, z + pitch - 0.06f, y + 0.025f, s, kTrim);
      }
    }
    // A white band along the cab and body.
    face_x(k, s * (cw + 0.004f), zr + 0.1f, body_top - 0.16f, cab_back - 0.15f, body_top - 0.06f, s, kWhite);
  }
  // The ladder on the roof: two rails and rungs, on a turntable at the back.
  const Paint steel = kChrome;
  k.box({-0.55f, body_top, zr + 0.5f}, {0.55f, body_top + 0.18f, zr + 1.6f}, kTrim);
  for (float s : {-1.0f, 1.0f})
    k.box({s * 0.45f - 0.05f, m.height - 0.12f, zr + 0.3f}, {s * 0.45f + 0.05f, m.height, zf - 0.55f}, steel);
  for (float z = zr + 0.5f; z < zf - 0.6f; z += 0.45f)
    k.box({-0.42f, m.height - 0.09f, z - 0.03f}, {0.42f, m.height - 0.04f, z + 0.03f}, steel);
  for (float z : {zr + 1.0f, zf - 1.2f})
    for (float s : {-1.0f, 1.0f})
      k.box({s * 0.45f - 0.04f, body_top, z - 0.04f}, {s * 0.45f + 0.04f, m.height - 0.12f, z + 0.04f}, kTrim);
  // Beacons on the cab roof, the word over the screen.
  for (float s : {-1.0f, 1.0f})
    k.box({s * (cw - 0.2f) - 0.13f, body_top + 0.2f, zf - 0.9f}, {s * (cw - 0.2f) + 0.13f, body_top + 0.36f, zf - 0.6f},
          kBlue, 0.03f);
  ends(k, m, W, m.sill + 0.05f, top);
  arches(k, m, W + 0.004f);
  mirrors(k, m, cw);
}

/// A cylinder along z (the tank) from a lathe about y, turned over.
void tank(Kit& k, float radius, float z0, float z1, float y, Paint p) {
  Kit t;
  const float half = (z1 - z0) / 2;
  t.lathe({{0, -half}, {radius * 0.9f, -half}, {radius, -half + 0.15f}, {radius, half - 0.15f}, {radius * 0.9f, half},
           {0, half}},
          12, {p});
  for (MeshVertex& v : t.data().vertices) {
    const float py = v.position[1], pz = v.position[2], ny = v.normal[1], nz = v.normal[2];
    v.position[1] = -pz;
    v.position[2] = py;
    v.normal[1] = -nz;
    v.normal[2] = ny;
  }
  k.append(t, {0, y, (z0 + z1) / 2});
}

void fuel_tanker(Kit& k, const VehicleMeasures& m, MeshDetail detail) {
  const float zf = m.length / 2, zr = -m.length / 2, W = m.half_width - 0.1f, top = m.body_top;
  const float cw = m.cabin_half_width, cab_back = zf - 2.0f;
  // The cab is painted; the chassis behind it dark; the tank polished.
  k.extrude({{cab_back - 0.1f, m.sill}, {zf, m.sill}, {zf, top}, {cab_back - 0.1f, top}}, W,
            detail == MeshDetail::low ? 0 : 0.05f, kTinted);
  cab(k, m, cab_back, m.height - 0.45f, 0.3f, detail);
  k.box({-0.6f, m.sill, zr}, {0.6f, m.sill + 0.35f, cab_back - 0.1f}, kDark);
  const float r = (m.height - (m.sill + 0.35f)) / 2;
  const Paint tank_paint = fixed(0.8f, 0.82f, 0.84f);
  if (detail == MeshDetail::low) {
    k.box({-cw, m.sill + 0.35f, zr}, {cw, m.height, cab_back - 0.25f}, tank_paint);
    return;
  }
  tank(k, std::min(r, cw), zr, cab_back - 0.25f, m.sill + 0.35f + r, tank_paint);
  // Mudguards over the rear axles, a walkway on top, the hazard plate and the word on the tank.
  for (float s : {-1.0f, 1.0f}) {
    k.box({s * W - 0.3f * (s > 0), m.sill + 0.3f, m.rear_axle2 - 0.7f}, {s * W + 0.3f * (s < 0), m.sill + 0.4f, m.rear_axle + 0.7f},
          kDark);
    side_words(k, "FUEL", std::min(r, cw) + 0.01f, (zr + cab_back) / 2, m.sill + 0.35f + r, 0.55f, 3.0f, kRed);
  }
  k.box({-0.3f, m.height - 0.02f, zr + 0.8f}, {0.3f, m.height, cab_back - 1.0f}, kTrim);
  face_z(k, -0.35f, 1.2f, 0.35f, 1.6f, zr - 0.006f, -1, kAmber);
  face_z(k, -0.36f, 1.39f, 0.36f, 1.41f, zr - 0.007f, -1, kDark);
  // The tail lamps on the chassis' end; the cab's front.
  for (float s : {-1.0f, 1.0f}) face_z(k, s > 0 ? 0.7f : -1.0f, 0.55f, s > 0 ? 1.0f : -0.7f, 0.75f, zr - 0.006f, -1, kTail);
  const float lamp_lo = m.sill + 0.35f, lamp_hi = m.sill + 0.55f;
  for (float s : {-1.0f, 1.0f}) {
    const float a = s * (W - 0.08f), b = s * (W - 0.4f);
    face_z(k, std::min(a, b), lamp_lo, std::max(a, b), lamp_hi, zf + 0.006f, 1, kHeadlamp);
  }
  face_z(k, -(W - 0.5f), lamp_lo, W - 0.5f, top - 0.05f, zf + 0.006f, 1, kTrim);
  k.box({-W + 0.02f, m.sill - 0.02f, zf - 0.08f}, {W - 0.02f, m.sill + 0.2f, zf}, kTrim);
  arches(k, m, W + 0.004f);
  mirrors(k, m, cw);
}

}  // namespace

const VehicleMeasures& vehicle_measures(Vehicle v) {
  return kMeasures[std::clamp(static_cast<int>(v), 0, kVehicleModels - 1)];
}

MeshData make_vehicle(Vehicle v, MeshDetail detail) {
  const VehicleMeasures& m = vehicle_measures(v);
  Kit k;
  switch (v) {
    case Vehicle::hatchback:
    case Vehicle::saloon:
    case Vehicle::taxi:
    case Vehicle::police_car: {
      const Cabin c = car_cabin(v);
      car(k, m, c, detail);
      if (detail == MeshDetail::full && v == Vehicle::taxi) taxi_extras(k, m, c);
      if (detail == MeshDetail::full && v == Vehicle::police_car) police_extras(k, m, c);
      if (detail == MeshDetail::low && v != Vehicle::hatchback && v != Vehicle::saloon) {
        // Keep the roof gear's outline: it is what tells these two apart from afar.
        const float z = (c.roof_back + c.roof_front) / 2;
        k.box({-0.4f, c.roof, z - 0.14f}, {0.4f, m.height, z + 0.14f},
              v == Vehicle::taxi ? fixed(0.98f, 0.93f, 0.62f) : kBlue);
      }
      break;
    }
    case Vehicle::van: van(k, m, detail); break;
    case Vehicle::ambulance: ambulance(k, m, detail); break;
    case Vehicle::fire_engine: fire_engine(k, m, detail); break;
    case Vehicle::fuel_tanker: fuel_tanker(k, m, detail); break;
  }
  if (detail == MeshDetail::full) {
    k.bake_ao(0.0f, 0.9f, 0.4f);
    // The occlusion must not dim the headlamps' night mark.
    for (MeshVertex& vx : k.data().vertices)
      if (vx.color[3] == 128) vx.color[0] = 255, vx.color[1] = 0, vx.color[2] = 0;
  }
  return k.take();
}

}  // namespace busline::model
