// Buildings from parts, in metres: shop fronts with awnings and lettered signs, doors, framed
// windows with sills, balconies, cornices, roof edges and rooftop units, on eight kinds of
// building over the four environments. Walls take the instance's colour; the scene scales each
// block a little to vary it. Parts are quads laid a few centimetres proud of the walls (few
// vertices: a street shows dozens of blocks); window panes are marked as lit windows, some of
// them alight at night. Far away a block is its walls and roof alone.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/models/lettering.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {
namespace {

const Paint kFrame = fixed(0.9f, 0.9f, 0.88f);
const Paint kDarkFrame = fixed(0.2f, 0.2f, 0.22f);
const Paint kSill = fixed(0.75f, 0.74f, 0.7f);
const Paint kDoor = fixed(0.3f, 0.2f, 0.12f);
const Paint kRoof = fixed(0.32f, 0.33f, 0.35f);
const Paint kTiles = fixed(0.55f, 0.22f, 0.16f);
const Paint kUnit = fixed(0.7f, 0.72f, 0.74f);
const Paint kSignBoard = fixed(0.12f, 0.14f, 0.18f);
const Paint kShutter = fixed(0.62f, 0.64f, 0.66f);
const Paint kAwnings[] = {fixed(0.75f, 0.15f, 0.12f), fixed(0.12f, 0.4f, 0.25f), fixed(0.15f, 0.3f, 0.6f),
                          fixed(0.85f, 0.6f, 0.1f)};
const Paint kSignInk[] = {fixed(0.98f, 0.9f, 0.45f), fixed(0.95f, 0.95f, 0.95f)};
const char* const kShopWords[] = {"CAFE", "BAKERY", "BOOKS", "PHARMACY", "FLOWERS", "DELI", "SHOES", "BANK"};

// clang-format off
constexpr BuildingMeasures kMeasures[kBuildingKinds] = {
    // mesh               w     h      d     awning
    {"block_shops",      12.0f, 13.0f, 12.0f, 1.2f},
    {"block_flats",      12.0f, 19.5f, 12.0f, 0.0f},
    {"block_offices",    14.0f, 31.0f, 14.0f, 0.0f},
    {"warehouse",        18.0f, 8.0f,  14.0f, 0.0f},
    {"factory",          16.0f, 11.5f, 12.0f, 0.0f},
    {"shop_low",         14.0f, 5.5f,  10.0f, 1.5f},
    {"house",            9.0f,  8.6f,  8.0f,  0.0f},
    {"barn",             10.0f, 8.2f,  14.0f, 0.0f},
};
// clang-format on

/// One face of a block: its bottom-left corner seen from outside, the unit vector along it to the
/// right as seen (u) and its outward normal (n); w metres wide.
struct Face {
  V3 origin, u, n;
  float w;
};

std::vector<Face> faces_of(float w, float d) {
  const float x = w / 2, z = d / 2;
  // The world is left-handed: seen from outside, a face's right runs so (u cross up) is inward.
  return {{{x, 0, z}, {-1, 0, 0}, {0, 0, 1}, w},
          {{-x, 0, -z}, {1, 0, 0}, {0, 0, -1}, w},
          {{x, 0, -z}, {0, 0, 1}, {1, 0, 0}, d},
          {{-x, 0, z}, {0, 0, -1}, {-1, 0, 0}, d}};
}

class Builder {
 public:
  Builder(Kit& k, uint32_t seed) : k_(k), seed_(seed) {}

  bool lit() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 24) % 5 < 2;  // two in five windows are lit at night
  }

  /// A rectangle on face f from (a0, b0) to (a1, b1) metres (along, up), `out` metres proud.
  void rect(const Face& f, float a0, float b0, float a1, float b1, float out, Paint p) {
    auto at = [&](float a, float b) { return f.origin + f.u * a + V3{0, b, 0} + f.n * out; };
    k_.quad(at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1), f.n, p);
  }
  /// A window: frame, pane (lit at night or not) and sill.
  void window(const Face& f, float a0, float b0, float a1, float b1, Paint frame = kFrame, bool sill = true) {
    rect(f, a0 - 0.08f, b0 - 0.08f, a1 + 0.08f, b1 + 0.08f, 0.02f, frame);
    rect(f, a0, b0, a1, b1, 0.03f, Paint{lit() ? 1.0f : 0.0f, 0, 0, 128.0f / 255.0f});
    if (!sill) return;
    // The sill's top and front.
    auto at = [&](float a, float b, float out) { return f.origin + f.u * a + V3{0, b, 0} + f.n * out; };
    k_.quad(at(a0 - 0.12f, b0 - 0.08f, 0.02f), at(a1 + 0.12f, b0 - 0.08f, 0.02f), at(a1 + 0.12f, b0 - 0.08f, 0.16f),
            at(a0 - 0.12f, b0 - 0.08f, 0.16f), {0, 1, 0}, kSill);
    rect(f, a0 - 0.12f, b0 - 0.16f, a1 + 0.12f, b0 - 0.08f, 0.16f, kSill);
  }
  /// A row of `n` windows across the face between heights b0 and b1, margins at the corners.
  void window_row(const Face& f, int n, float b0, float b1, float share = 0.55f, Paint frame = kFrame,
                  bool sill = true) {
    const float bay = f.w / static_cast<float>(n), ww = bay * share;
    for (int i = 0; i < n; ++i) {
      const float mid = bay * (static_cast<float>(i) + 0.5f);
      window(f, mid - ww / 2, b0, mid + ww / 2, b1, frame, sill);
    }
  }
  /// A horizontal band (cornice, string course) round the face, `out` proud with its underside.
  void band(const Face& f, float b0, float b1, float out, Paint p) {
    rect(f, -out, b0, f.w + out, b1, out, p);
    auto at = [&](float a, float b, float o) { return f.origin + f.u * a + V3{0, b, 0} + f.n * o; };
    k_.quad(at(-out, b0, 0), at(f.w + out, b0, 0), at(f.w + out, b0, out), at(-out, b0, out), {0, -1, 0}, p);
    k_.quad(at(-out, b1, 0), at(f.w + out, b1, 0), at(f.w + out, b1, out), at(-out, b1, out), {0, 1, 0}, p);
  }
  /// A shop front on the ground floor: display windows, a door, the sign with its word and an awning.
  void shop_front(const Face& f, float height, const char* word, Paint awning, Paint ink, float awning_out) {
    const float door = f.w * 0.5f + 1.2f;
    window(f, 0.6f, 0.35f, door - 1.6f, height - 1.1f, kDarkFrame, false);
    window(f, door + 0.4f, 0.35f, f.w - 0.6f, height - 1.1f, kDarkFrame, false);
    rect(f, door - 1.3f, 0.0f, door + 0.1f, height - 1.05f, 0.03f, kDoor);
    rect(f, 0.4f, height - 0.95f, f.w - 0.4f, height - 0.15f, 0.05f, kSignBoard);
    const V3 centre = f.origin + f.u * (f.w / 2) + V3{0, height - 0.55f, 0} + f.n * 0.06f;
    lettering_centred(k_, word, centre, f.u, {0, 1, 0}, 0.5f, f.w - 1.4f, ink);
    if (awning_out <= 0) return;
    // The awning slopes out and down from under the sign.
    auto at = [&](float a, float b, float o) { return f.origin + f.u * a + V3{0, b, 0} + f.n * o; };
    const float hi = height - 1.0f, lo = hi - 0.55f;
    const V3 slope_n = unit(f.n * 0.55f + V3{0, awning_out, 0});
    k_.quad(at(0.5f, hi, 0.02f), at(f.w - 0.5f, hi, 0.02f), at(f.w - 0.5f, lo, awning_out), at(0.5f, lo, awning_out),
            slope_n, awning);
    rect(f, 0.5f, lo - 0.25f, f.w - 0.5f, lo, awning_out, awning);
  }
  /// Boxes on the roof: plant, vents, a stair head.
  void roof_units(float w, float d, float top, int count) {
    for (int i = 0; i < count; ++i) {
      const float x = (static_cast<float>(i % 2) - 0.5f) * w * 0.4f, z = (static_cast<float>(i / 2) - 0.5f) * d * 0.35f;
      const float s = 1.0f + 0.5f * static_cast<float>(i % 3);
      k_.box({x - s, top, z - s * 0.7f}, {x + s, top + 1.0f + 0.3f * static_cast<float>(i), z + s * 0.7f}, kUnit);
    }
  }
  /// A parapet round a flat roof: its outer faces are the walls' own, its top a rim.
  void parapet(float w, float d, float top, float height, Paint p) {
    const float x = w / 2, z = d / 2, t = 0.3f, y = top + height;
    k_.box({-x, top, -z}, {x, y, -z + t}, p);
    k_.box({-x, top, z - t}, {x, y, z}, p);
    k_.box({-x, top, -z + t}, {-x + t, y, z - t}, p);
    k_.box({x - t, top, -z + t}, {x, y, z - t}, p);
  }

 private:
  Kit& k_;
  uint32_t seed_;
};

/// Walls (tinted) and a flat roof.
void block(Kit& k, float w, float h, float d, Paint roof = kRoof) {
  const float x = w / 2, z = d / 2;
  const V3 c[8] = {{-x, 0, -z}, {x, 0, -z}, {x, h, -z}, {-x, h, -z}, {-x, 0, z}, {x, 0, z}, {x, h, z}, {-x, h, z}};
  k.quad(c[0], c[1], c[2], c[3], {0, 0, -1}, kTinted);
  k.quad(c[4], c[5], c[6], c[7], {0, 0, 1}, kTinted);
  k.quad(c[0], c[3], c[7], c[4], {-1, 0, 0}, kTinted);
  k.quad(c[1], c[2], c[6], c[5], {1, 0, 0}, kTinted);
  k.quad(c[3], c[2], c[6], c[7], {0, 1, 0}, roof);
}

/// A pitched roof along z over a w × d block standing `eave` high, its ridge `rise` above.
void gable(Kit& k, float w, float d, float eave, float rise, Paint roof, Paint ends, float overhang = 0.3f) {
  const float x = w / 2 + overhang, z = d / 2 + overhang;
  // The two slopes and the gable ends.
  for (float s : {-1.0f, 1.0f}) {
    const V3 n = unit(V3{s * rise, x, 0});
    k.quad({s * x, eave - 0.15f, -z}, {s * x, eave - 0.15f, z}, {0, eave + rise, z}, {0, eave + rise, -z}, n, roof);
    // Gable wall (in the wall's colour) under the roof at each end.
    const float ze = s * (d / 2);
    const uint16_t a = k.vertex({-w / 2, eave, ze}, {0, 0, s}, ends), b = k.vertex({w / 2, eave, ze}, {0, 0, s}, ends),
                   t = k.vertex({0, eave + rise * (w / 2) / x, ze}, {0, 0, s}, ends);
    k.triangle(a, b, t);
  }
}

void shops_block(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  block(k, m.w, m.h - 0.6f, m.d);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  int i = 0;
  for (const Face& f : faces_of(m.w, m.d)) {
    const bool street = f.n.x != 0;  // the sides facing the road (the scene turns blocks so)
    if (street) {
      b.shop_front(f, 4.2f, kShopWords[(seed + static_cast<uint32_t>(i)) % 8], kAwnings[(seed / 3 + i) % 4],
                   kSignInk[i % 2], m.awning);
    } else {
      b.window_row(f, 2, 0.4f, 3.1f, 0.7f, kDarkFrame, false);
    }
    b.band(f, 4.2f, 4.45f, 0.12f, kSill);
    for (int s = 0; s < 3; ++s) b.window_row(f, street ? 4 : 3, 5.2f + 2.7f * s, 6.9f + 2.7f * s, 0.55f, kFrame, street);
    b.band(f, m.h - 1.1f, m.h - 0.6f, 0.3f, kFrame);  // the cornice
    ++i;
  }
  b.parapet(m.w, m.d, m.h - 0.6f, 0.6f, kTinted);
  b.roof_units(m.w, m.d, m.h - 0.6f, 3);
}

void flats(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  block(k, m.w, m.h - 0.5f, m.d);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  for (const Face& f : faces_of(m.w, m.d)) {
    // The entrance: a door under a canopy, the hall's windows beside it.
    b.rect(f, f.w / 2 - 0.9f, 0, f.w / 2 + 0.9f, 2.5f, 0.03f, kDoor);
    b.rect(f, f.w / 2 - 1.4f, 2.6f, f.w / 2 + 1.4f, 2.8f, 0.9f, kFrame);
    b.window(f, 1.0f, 0.9f, 3.2f, 2.4f);
    b.window(f, f.w - 3.2f, 0.9f, f.w - 1.0f, 2.4f);
    for (int s = 0; s < 5; ++s) {
      const float y0 = 3.8f + 3.0f * s;
      b.window_row(f, 3, y0, y0 + 1.6f, 0.45f, kFrame, false);
      // Balconies on the middle bay: a slab and a railing front.
      b.rect(f, f.w / 2 - 1.5f, y0 - 0.45f, f.w / 2 + 1.5f, y0 + 0.55f, 0.9f, kDarkFrame);
    }
    b.band(f, m.h - 0.9f, m.h - 0.5f, 0.25f, kFrame);
  }
  b.roof_units(m.w, m.d, m.h - 0.5f, 2);
}

void offices(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  block(k, m.w, m.h - 1.5f, m.d);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  for (const Face& f : faces_of(m.w, m.d)) {
    // A glazed lobby, then ribbon windows storey over storey between the floor bands.
    b.window(f, 1.0f, 0.2f, f.w - 1.0f, 4.0f, kDarkFrame, false);
    b.rect(f, f.w / 2 - 1.0f, 0, f.w / 2 + 1.0f, 3.0f, 0.04f, kDarkFrame);
    for (int s = 0; s < 8; ++s) {
      const float y0 = 5.2f + 3.1f * s;
      for (int half = 0; half < 2; ++half)
        b.window(f, 0.5f + half * (f.w / 2), y0, (half + 1) * (f.w / 2) - 0.25f, y0 + 2.0f, kDarkFrame, false);
    }
  }
  // A plant room on the roof.
  k.box({-m.w * 0.3f, m.h - 1.5f, -m.d * 0.3f}, {m.w * 0.3f, m.h, m.d * 0.3f}, kUnit);
}

void warehouse(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  block(k, m.w, m.h - 1.0f, m.d);
  // A shallow pitched roof along z.
  gable(k, m.w, m.d, m.h - 1.0f, 1.0f, kRoof, kTinted, 0.2f);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  int i = 0;
  for (const Face& f : faces_of(m.w, m.d)) {
    // Cladding ribs, a strip of high windows and, on the long sides, roller doors and the name.
    for (float a = 1.0f; a < f.w; a += 1.5f) b.rect(f, a, 0.3f, a + 0.12f, m.h - 1.3f, 0.03f, kDarkFrame);
    b.window_row(f, std::max(2, static_cast<int>(f.w / 4)), m.h - 3.0f, m.h - 2.0f, 0.7f, kDarkFrame);
    if (f.n.x != 0) {
      for (float a : {f.w * 0.25f, f.w * 0.75f - 4.0f})
        b.rect(f, a, 0, a + 4.0f, 4.5f, 0.05f, kShutter);
      b.rect(f, f.w / 2 - 3.2f, 4.9f, f.w / 2 + 3.2f, 5.9f, 0.06f, kSignBoard);
      lettering_centred(k, i % 2 ? "LOGISTICS" : "DEPOT", f.origin + f.u * (f.w / 2) + V3{0, 5.4f, 0} + f.n * 0.07f,
                        f.u, {0, 1, 0}, 0.6f, 6.0f, kSignInk[1]);
    }
    ++i;
  }
}

void factory(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  const float eave = m.h - 2.5f;
  block(k, m.w, eave, m.d);
  // A saw-tooth roof: four ridges across, their steep faces glazed.
  const int teeth = 4;
  const float pitch = m.d / teeth;
  for (int t = 0; t < teeth; ++t) {
    const float z0 = -m.d / 2 + pitch * t;
    k.extrude({{z0, eave}, {z0 + pitch, eave}, {z0 + pitch, eave + 2.5f}}, m.w / 2, 0, kRoof);
    if (detail == MeshDetail::full)
      k.quad({-m.w / 2 + 0.3f, eave + 0.3f, z0 + pitch + 0.02f}, {m.w / 2 - 0.3f, eave + 0.3f, z0 + pitch + 0.02f},
             {m.w / 2 - 0.3f, eave + 2.3f, z0 + pitch + 0.02f}, {-m.w / 2 + 0.3f, eave + 2.3f, z0 + pitch + 0.02f},
             {0, 0, 1}, Paint{0, 0, 0, 128.0f / 255.0f});
  }
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  for (const Face& f : faces_of(m.w, m.d)) {
    // Tall windows in brick, a loading door and a band of engineering brick at the base.
    b.rect(f, 0, 0, f.w, 0.8f, 0.02f, kDarkFrame);
    b.window_row(f, std::max(3, static_cast<int>(f.w / 3)), 2.4f, eave - 1.2f, 0.5f);
    if (f.n.x != 0) b.rect(f, f.w / 2 - 2.0f, 0, f.w / 2 + 2.0f, 4.0f, 0.05f, kShutter);
  }
}

void shop_low(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  block(k, m.w, m.h - 0.5f, m.d);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  int i = 0;
  for (const Face& f : faces_of(m.w, m.d)) {
    if (f.n.x != 0)
      b.shop_front(f, m.h - 0.6f, i % 2 ? "MARKET" : "SUPERMARKET", kAwnings[(seed + i) % 4], kSignInk[0], m.awning);
    else
      b.window_row(f, 2, 1.0f, 3.6f, 0.6f, kDarkFrame, false);
    ++i;
  }
  b.parapet(m.w, m.d, m.h - 0.5f, 0.5f, kTinted);
  b.roof_units(m.w, m.d, m.h - 0.5f, 2);
}

void house(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  const float eave = 5.6f;
  block(k, m.w, eave, m.d);
  gable(k, m.w, m.d, eave, m.h - eave, kTiles, kTinted);
  k.box({m.w * 0.2f, eave, m.d * 0.15f}, {m.w * 0.2f + 0.7f, m.h - 0.3f, m.d * 0.15f + 0.7f}, fixed(0.5f, 0.3f, 0.25f));
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  for (const Face& f : faces_of(m.w, m.d)) {
    b.rect(f, f.w / 2 - 0.55f, 0, f.w / 2 + 0.55f, 2.2f, 0.03f, kDoor);
    b.window(f, 0.9f, 0.9f, 2.3f, 2.2f);
    b.window(f, f.w - 2.3f, 0.9f, f.w - 0.9f, 2.2f);
    b.window_row(f, 2, 3.3f, 4.6f, 0.3f);
  }
}

void barn(Kit& k, const BuildingMeasures& m, MeshDetail detail, uint32_t seed) {
  const float eave = 4.8f;
  block(k, m.w, eave, m.d);
  gable(k, m.w, m.d, eave, m.h - eave, fixed(0.3f, 0.3f, 0.32f), kTinted, 0.4f);
  if (detail == MeshDetail::low) return;
  Builder b(k, seed);
  for (const Face& f : faces_of(m.w, m.d)) {
    if (f.n.z == 0) {
      b.window_row(f, 3, 2.2f, 3.2f, 0.3f, kFrame);
      continue;
    }
    // The big doors with their white braces, a hay door above.
    const float a = f.w / 2 - 2.2f;
    b.rect(f, a - 0.15f, 0, a + 4.55f, 4.15f, 0.02f, kFrame);
    b.rect(f, a, 0, a + 4.4f, 4.0f, 0.04f, kDoor);
    b.rect(f, a + 2.15f, 0, a + 2.25f, 4.0f, 0.05f, kFrame);
    b.rect(f, f.w / 2 - 0.7f, 5.0f, f.w / 2 + 0.7f, 6.2f, 0.03f, kDoor);
  }
}

}  // namespace

const BuildingMeasures& building_measures(BuildingKind kind) {
  return kMeasures[std::clamp(static_cast<int>(kind), 0, kBuildingKinds - 1)];
}

MeshData make_building_kind(BuildingKind kind, MeshDetail detail) {
  const BuildingMeasures& m = building_measures(kind);
  Kit k;
  const uint32_t seed = 17u + 31u * static_cast<uint32_t>(kind);
  switch (kind) {
    case BuildingKind::shops: shops_block(k, m, detail, seed); break;
    case BuildingKind::flats: flats(k, m, detail, seed); break;
    case BuildingKind::offices: offices(k, m, detail, seed); break;
    case BuildingKind::warehouse: warehouse(k, m, detail, seed); break;
    case BuildingKind::factory: factory(k, m, detail, seed); break;
    case BuildingKind::shop_low: shop_low(k, m, detail, seed); break;
    case BuildingKind::house: house(k, m, detail, seed); break;
    case BuildingKind::barn: barn(k, m, detail, seed); break;
  }
  return k.take();
}

}  // namespace busline::model
