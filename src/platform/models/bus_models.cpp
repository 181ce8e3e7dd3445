#include <algorithm>
#include <cmath>

#include "engine/bus_catalogue.h"
#include "platform/models/model_kit.h"
#include "platform/models/models.h"

namespace busline::model {
namespace {

constexpr float kPi = 3.14159265358979f;
// A see-through body (the driven bus, MeshRenderer::see_through) leaves out its side and front
// glass and the solid sides behind it, and draws open sides with window openings in their place;
// the vertex program tells the parts apart by their paint's marks (see mesh.vert).
const Paint kGlass{0.10f, 0.14f, 0.20f, 32.0f / 255};       ///< left out when see-through
const Paint kRearGlass = fixed(0.10f, 0.14f, 0.20f);         ///< kept: the chase view looks at it
const Paint kSolidSide{1, 1, 1, 204.0f / 255};              ///< painted; left out when see-through
const Paint kOpenSide{1, 1, 1, 230.0f / 255};               ///< painted; drawn only when see-through
const Paint kDark = fixed(0.07f, 0.07f, 0.08f);
const Paint kRubber = fixed(0.05f, 0.05f, 0.055f);
const Paint kChrome = fixed(0.72f, 0.74f, 0.77f);
const Paint kWhite = fixed(0.92f, 0.92f, 0.90f);

struct BusShape {
  BusMeasures m;
  float skirt_top = 1.05f;    ///< the lower body (with the wheel wells) ends here
  float screen_bottom = 1.2f; ///< windscreen's lower edge
  float nose = 0.45f;         ///< how far the windscreen's top sets back
  float tail = 0.2f;          ///< the same at the back
  float band_lo = 1.45f, band_hi = 2.6f;  ///< side windows
  float upper_lo = 0, upper_hi = 0;       ///< a second row (double-decker)
  float pitch = 1.45f;        ///< window spacing along the side
  float bonnet = 0;           ///< length of an engine bonnet ahead of the cab (school bus, minibus)
  float bonnet_h = 1.35f;
  float joint = -100;         ///< z of an articulation (bellows), or off
  Paint stripe = kWhite;      ///< band below the windows
  float stripe_lo = 1.15f, stripe_hi = 1.3f;
  bool door_glass_to_floor = true;
  // From the model's record: where its wheels stand, so the wells sit over them.
  float front_axle = 3.3f, rear_axle = -2.7f, wheel_radius = 0.5f;
};

// The mesh kinds' order: model i is drawn for the mesh named kModelNames[i].
constexpr const char* kModelNames[kBusModels] = {"bus_city",  "bus_lowfloor", "bus_articulated", "bus_doubledecker",
                                                 "bus_coach", "bus_minibus",  "bus_school"};

/// Model i's record in buses.json (its measures and wheels); bus 0's defaults when it has none.
const BusRecord& record_of(int i) {
  const BusRecord* r = bus_catalogue().find(kModelNames[std::clamp(i, 0, kBusModels - 1)]);
  return r ? *r : bus_record(-1);
}

BusShape shape(int i) {
  const BusRecord& r = record_of(i);
  BusShape s;
  // Measures and wheels from the record; the rest is each model's look.
  s.m = {kModelNames[std::clamp(i, 0, kBusModels - 1)], r.body.length, r.body.height, r.body.half_width,
         r.body.door_z};
  switch (i) {
    case 0:  // city bus
      break;
    case 1:  // low-floor: glass low and tall, a short nose
      s.band_lo = 1.05f, s.band_hi = 2.65f, s.skirt_top = 0.8f;
      s.stripe_lo = 0.85f, s.stripe_hi = 0.95f, s.pitch = 1.6f;
      break;
    case 2:  // articulated: two sections and a bellows
      s.joint = -0.4f, s.pitch = 1.3f;
      break;
    case 3:  // double-decker
      s.band_lo = 1.35f, s.band_hi = 2.25f, s.upper_lo = 2.75f, s.upper_hi = 3.75f, s.tail = 0.1f;
      s.stripe_lo = 2.4f, s.stripe_hi = 2.6f;
      s.stripe = fixed(0.95f, 0.85f, 0.25f);
      break;
    case 4:  // coach: tall, one long tinted band, raked screen
      s.band_lo = 1.9f, s.band_hi = 3.1f, s.tail = 0.45f, s.pitch = 1.9f;
      s.skirt_top = 1.3f, s.stripe = fixed(0.15f, 0.25f, 0.55f), s.stripe_lo = 1.45f, s.stripe_hi = 1.75f;
      s.door_glass_to_floor = false;
      break;
    case 5:  // minibus: short and low with a sloping bonnet
      s.bonnet_h = 1.2f, s.band_lo = 1.4f, s.band_hi = 2.3f, s.pitch = 1.25f;
      s.stripe_lo = 1.1f, s.stripe_hi = 1.22f;
      break;
    default:  // school bus: square, a long bonnet, black rub rails
      s.bonnet_h = 1.5f, s.tail = 0.05f, s.band_lo = 1.6f, s.band_hi = 2.45f;
      s.pitch = 0.95f, s.stripe = kDark, s.stripe_lo = 1.2f, s.stripe_hi = 1.3f;
      break;
  }
  s.bonnet = r.body.bonnet, s.nose = r.body.nose, s.screen_bottom = r.body.screen;
  s.front_axle = r.definition.front_axle_z, s.rear_axle = r.definition.rear_axle_z;
  s.wheel_radius = r.definition.wheel_radius;
  return s;
}

// Window openings along one side between z0 and z1, pillars between; `skip` keeps a door's span clear.
std::vector<Kit::Opening> window_row(float z0, float z1, float v0, float v1, float pitch, float pillar,
                                     float skip0 = 1, float skip1 = 0) {
  std::vector<Kit::Opening> out;
  const int n = std::max(1, static_cast<int>(std::round((z1 - z0) / pitch)));
  const float step = (z1 - z0) / static_cast<float>(n);
  for (int k = 0; k < n; ++k) {
    float a = z0 + k * step + pillar * 0.5f, b = z0 + (k + 1) * step - pillar * 0.5f;
    if (b > skip0 && a < skip1) continue;
    out.push_back({a - z0, v0, b - z0, v1});
  }
  return out;
}

void add_side(Kit& k, const BusShape& s, float z0, float z1, float side, float door0, float door1) {
  // The side panel stands a little proud of the body, pillars in paint and glass set back into it.
  const float x = side * (s.m.half_width + 0.035f);
  const V3 n{side, 0, 0};
  const V3 u{0, 0, 1}, v{0, 1, 0};
  const float lo = s.band_lo - 0.12f, hi = (s.upper_hi > 0 ? s.upper_hi : s.band_hi) + 0.1f;
  std::vector<Kit::Opening> open = window_row(z0, z1, s.band_lo, s.band_hi, s.pitch, 0.14f, door0, door1);
  if (s.upper_hi > 0) {
    auto up = window_row(z0, z1, s.upper_lo, s.upper_hi, s.pitch, 0.14f);
    open.insert(open.end(), up.begin(), up.end());
  }
  if (door1 > door0) open.push_back({door0 - z0, s.door_glass_to_floor ? lo + 0.02f : s.band_lo, door1 - z0, s.band_hi});
  for (Kit::Opening& o : open) {
    o.v0 -= lo;
    o.v1 -= lo;
  }
  // Panels on the -x side run with u towards +z as well; only the facing differs.
  k.panel(V3{x, lo, z0}, u, v, n, z1 - z0, hi - lo, open, 0.02f, kTinted, kGlass);
}

float side_front_of(const BusShape& s) {
  const float cab = s.m.length / 2 - s.bonnet;
  const float z = cab - s.nose * (s.band_hi - s.screen_bottom) / (s.m.height - 0.12f - s.screen_bottom) - 0.2f;
  return std::min(z, cab - 0.15f);
}

float door_hinge(const BusShape& s) { return s.m.door_z; }

/// The body's sides around the window panels, for a see-through body: under the windows, over
/// them, and the strips ahead of and behind them up to the raked front and back. With the
/// solid caps left out, what shows through the window openings is the inside.
void open_sides(Kit& k, const BusShape& s, const std::vector<V2>& outline) {
  const float W = s.m.half_width, top = s.m.height;
  const float zr = -s.m.length / 2, cab = s.m.length / 2 - s.bonnet;
  const float y1 = s.skirt_top, lo = s.band_lo - 0.12f, hi = (s.upper_hi > 0 ? s.upper_hi : s.band_hi) + 0.1f;
  const float roof = top - 0.08f;
  const float screen_top = outline[3].v, screen_z = outline[3].u;
  // The front and back outline's z at height y (straight between its corners).
  auto front_at = [&](float y) {
    if (y <= s.screen_bottom) return cab;
    return cab + (screen_z - cab) * std::min(1.0f, (y - s.screen_bottom) / (screen_top - s.screen_bottom));
  };
  auto back_at = [&](float y) { return zr + s.tail * std::clamp((y - y1) / (top - 0.12f - y1), 0.0f, 1.0f); };
  const float z_front = side_front_of(s), z_back = zr + s.tail + 0.25f;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * W;
    const V3 n{side, 0, 0};
    auto wall = [&](float za, float ya, float zb, float yb, float zc, float zd) {
      // (za, ya)-(zb, ya) along the bottom, (zd, yb)-(zc, yb) along the top.
      k.quad({x, ya, za}, {x, ya, zb}, {x, yb, zc}, {x, yb, zd}, n, kOpenSide);
    };
    wall(zr + 0.02f, y1, front_at(y1), lo, front_at(lo), back_at(lo));            // under the windows
    wall(z_back, hi, z_front, roof, z_front, z_back);                              // over them
    wall(z_front, lo, front_at(lo), roof, front_at(roof), z_front);                // ahead of them
    wall(back_at(lo), lo, z_back, roof, z_back, back_at(roof));                    // behind them
  }
}

BusShape measured(int i) { return shape(i); }

}  // namespace

const BusMeasures& bus_measures(int model) {
  static const BusMeasures all[kBusModels] = {measured(0).m, measured(1).m, measured(2).m, measured(3).m,
                                              measured(4).m, measured(5).m, measured(6).m};
  return all[std::clamp(model, 0, kBusModels - 1)];
}

MeshData make_bus(int model) {
  const BusShape s = shape(model);
  const float L = s.m.length, H = s.m.height, W = s.m.half_width;
  const float zf = L / 2, zr = -L / 2;
  const float cab = zf - s.bonnet;  // front of the passenger body
  Kit k;

  // Lower body: sides with recessed wheel wells, front and back, underside.
  const float y0 = 0.32f, y1 = s.skirt_top;
  const float well = s.wheel_radius + 0.1f;
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Kit::Opening> wells;
    for (float axle : {s.front_axle, s.rear_axle})
      wells.push_back({axle - well - zr, 0, std::min(axle + well, zf - 0.05f) - zr, y1 - y0 - 0.05f});
    k.panel(V3{side * W, y0, zr}, V3{0, 0, 1}, V3{0, 1, 0}, V3{side, 0, 0}, L, y1 - y0, wells, 0.42f, kTinted, kDark);
  }
  k.quad({-W, y0, zf}, {W, y0, zf}, {W, y1, zf}, {-W, y1, zf}, {0, 0, 1}, kTinted);
  k.quad({-W, y0, zr}, {W, y0, zr}, {W, y1, zr}, {-W, y1, zr}, {0, 0, -1}, kTinted);
  k.quad({-W, y0, zr}, {W, y0, zr}, {W, y0, zf}, {-W, y0, zf}, {0, -1, 0}, kDark);
  // Bumpers.
  k.box({-W + 0.05f, 0.3f, zf - 0.05f}, {W - 0.05f, 0.55f, zf + 0.08f}, kDark, 0.04f);
  k.box({-W + 0.05f, 0.3f, zr - 0.08f}, {W - 0.05f, 0.55f, zr + 0.05f}, kDark, 0.04f);

  // Upper body: the side outline extruded across, its edges chamfered.
  const float top = H;
  std::vector<V2> outline = {{zr, y1}, {cab, y1}, {cab, s.screen_bottom}, {cab - s.nose, top - 0.12f},
                             {cab - s.nose - 0.25f, top}, {zr + s.tail + 0.25f, top}, {zr + s.tail, top - 0.12f}};
  // The caps and the windscreen's slope (edge 2) are solid; see-through, the open sides below stand in.
  k.extrude(outline, W, 0.08f, kTinted, kSolidSide, 2, kSolidSide);
  open_sides(k, s, outline);
  // Roof equipment: a low housing, painted.
  k.box({-0.8f, top - 0.02f, zr + 1.2f}, {0.8f, top + 0.22f, zr + 3.6f}, kTinted, 0.08f);

  if (s.bonnet > 0) {
    // Engine bonnet ahead of the cab, with a grille.
    std::vector<V2> hood = {{cab - 0.05f, y1}, {zf, y1}, {zf, s.bonnet_h - 0.2f}, {zf - 0.25f, s.bonnet_h}, {cab - 0.05f, s.bonnet_h}};
    k.extrude(hood, W - 0.12f, 0.08f, kTinted);
    k.quad({-0.6f, y1 + 0.05f, zf + 0.005f}, {0.6f, y1 + 0.05f, zf + 0.005f}, {0.6f, s.bonnet_h - 0.3f, zf + 0.005f},
           {-0.6f, s.bonnet_h - 0.3f, zf + 0.005f}, {0, 0, 1}, kChrome);
  }

  // Windscreen on the raked front, and the rear window.
  {
    const V3 a{0, s.screen_bottom + 0.1f, cab}, b{0, top - 0.35f, cab - s.nose * (top - 0.35f - s.screen_bottom) / (top - 0.12f - s.screen_bottom)};
    V3 along = unit(b - a);
    V3 n = unit(cross(V3{1, 0, 0}, along));
    if (n.z < 0) n = n * -1;
    const float off = 0.012f, half = W - 0.16f;
    k.quad(V3{-half, a.y, a.z} + n * off, V3{half, a.y, a.z} + n * off, V3{half, b.y, b.z} + n * off,
           V3{-half, b.y, b.z} + n * off, n, kGlass);
    // Pillar down the middle of a split screen (older shapes), wipers' rest line.
    k.quad(V3{-0.03f, a.y, a.z} + n * (off * 2), V3{0.03f, a.y, a.z} + n * (off * 2), V3{0.03f, b.y, b.z} + n * (off * 2),
           V3{-0.03f, b.y, b.z} + n * (off * 2), n, kDark);
    // Destination display housing above the screen (the lit sign is its own object).
    k.quad(V3{-half, b.y + 0.04f, b.z} + n * off, V3{half, b.y + 0.04f, b.z} + n * off,
           V3{half, top - 0.16f, cab - s.nose} + n * off, V3{-half, top - 0.16f, cab - s.nose} + n * off, n, kDark);
  }
  {
    const float zb = zr - 0.012f, half = W - 0.25f;
    float lo = s.band_lo + 0.1f, hi = std::min(top - 0.35f, (s.upper_hi > 0 ? s.upper_hi : s.band_hi));
    k.quad({-half, lo, zb}, {half, lo, zb}, {half, hi, zb}, {-half, hi, zb}, {0, 0, -1}, kRearGlass);
    // Number plate.
    k.quad({-0.3f, 0.62f, zr - 0.01f}, {0.3f, 0.62f, zr - 0.01f}, {0.3f, 0.78f, zr - 0.01f}, {-0.3f, 0.78f, zr - 0.01f},
           {0, 0, -1}, fixed(0.95f, 0.85f, 0.2f));
  }

  // Side windows with pillars; the right-hand side (+x) has the front and middle doors.
  const float side_front = side_front_of(s);
  const float side_back = zr + s.tail + 0.25f;
  add_side(k, s, side_back, side_front, -1, 1, 0);
  const float door = door_hinge(s);
  add_side(k, s, side_back, side_front, 1, door - 0.05f, door + 0.85f);
  // Stripe under the windows.
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * (W + 0.037f);
    k.quad({x, s.stripe_lo, zr + 0.1f}, {x, s.stripe_lo, cab - 0.1f}, {x, s.stripe_hi, cab - 0.1f}, {x, s.stripe_hi, zr + 0.1f},
           {side, 0, 0}, s.stripe);
  }
  // Mirrors on arms at the front corners.
  for (float side : {-1.0f, 1.0f}) {
    const float mz = cab - s.nose * 0.3f;
    k.box({side > 0 ? W : -W - 0.35f, 2.0f, mz - 0.03f}, {side > 0 ? W + 0.35f : -W, 2.05f, mz + 0.03f}, kDark);
    k.box({side > 0 ? W + 0.3f : -W - 0.42f, 1.55f, mz - 0.06f}, {side > 0 ? W + 0.42f : -W - 0.3f, 2.1f, mz + 0.06f}, kDark, 0.03f);
  }
  if (s.joint > -50) {
    // Bellows: a dark ribbed ring around the body at the joint.
    for (int r = 0; r < 4; ++r) {
      float z = s.joint - 0.3f + 0.2f * r;
      k.box({-W - 0.03f, y1 - 0.1f, z}, {W + 0.03f, top + 0.03f, z + 0.12f}, kRubber, 0.03f);
    }
  }
  // Sky light is blocked under and along the bottom of the body.
  k.bake_ao(0.0f, 1.6f, 0.45f);
  return k.take();
}

MeshData make_wheel(MeshDetail detail) {
  Kit k;
  const Paint hub = fixed(0.32f, 0.32f, 0.34f);
  if (detail == MeshDetail::low) {
    // A few pixels across: a flat rim and the tyre's rounded shoulders, no hub or spokes. Every
    // car far off has four of these, and software GL pays for each vertex.
    std::vector<V2> p = {{0.0f, -0.42f}, {0.34f, -0.42f}, {0.42f, -0.5f}, {0.5f, -0.38f},
                         {0.5f, 0.38f},  {0.42f, 0.5f},   {0.34f, 0.42f}, {0.0f, 0.42f}};
    k.lathe(p, 8, {kChrome, kRubber, kRubber, kRubber, kRubber, kRubber, kChrome});
    return k.take();
  }
  const int seg = 16;
  // (radius, height) from the outer face's hub round the tread to the other face's hub.
  std::vector<V2> p = {{0.0f, -0.44f}, {0.1f, -0.44f}, {0.13f, -0.36f}, {0.31f, -0.36f}, {0.34f, -0.46f},
                       {0.39f, -0.5f}, {0.46f, -0.48f}, {0.5f, -0.38f}, {0.5f, 0.38f}, {0.46f, 0.48f},
                       {0.39f, 0.5f},  {0.34f, 0.46f},  {0.31f, 0.36f}, {0.13f, 0.36f}, {0.1f, 0.44f}, {0.0f, 0.44f}};
  k.lathe(p, seg, {hub, hub, kChrome, kChrome, kRubber, kRubber, kRubber, kRubber, kRubber, kRubber, kRubber, kChrome,
                   kChrome, hub, hub});
  // Spokes on both faces, so a turning wheel shows it turns.
  for (float side : {-1.0f, 1.0f})
    for (int i = 0; i < 5; ++i) {
      float a = 2 * kPi * i / 5;
      float c = std::cos(a), s2 = std::sin(a);
      V3 centre{0.22f * c, side * 0.38f, 0.22f * s2};
      V3 r{c, 0, s2}, t{-s2, 0, c};
      const float hl = 0.09f, hw = 0.03f, y = 0.025f;
      V3 o = centre + V3{0, side * y, 0};
      k.quad(o - r * hl - t * hw, o + r * hl - t * hw, o + r * hl + t * hw, o - r * hl + t * hw, {0, side, 0}, hub);
    }
  return k.take();
}

MeshData make_bus_door() {
  Kit k;
  // Two glazed leaves in a painted frame, facing ±x.
  for (float side : {-1.0f, 1.0f}) {
    std::vector<Kit::Opening> glass = {{0.08f, 0.12f, 0.42f, 2.05f}, {0.48f, 0.12f, 0.82f, 2.05f}};
    // Opening u runs along z on both faces.
    k.panel(V3{side * 0.03f, -1.1f, -0.45f}, {0, 0, 1}, {0, 1, 0}, {side, 0, 0}, 0.9f, 2.2f, glass, 0.015f, kTinted, kGlass);
  }
  k.quad({-0.03f, -1.1f, 0.45f}, {0.03f, -1.1f, 0.45f}, {0.03f, 1.1f, 0.45f}, {-0.03f, 1.1f, 0.45f}, {0, 0, 1}, kTinted);
  k.quad({-0.03f, -1.1f, -0.45f}, {0.03f, -1.1f, -0.45f}, {0.03f, 1.1f, -0.45f}, {-0.03f, 1.1f, -0.45f}, {0, 0, -1}, kTinted);
  k.quad({-0.03f, 1.1f, -0.45f}, {0.03f, 1.1f, -0.45f}, {0.03f, 1.1f, 0.45f}, {-0.03f, 1.1f, 0.45f}, {0, 1, 0}, kTinted);
  return k.take();
}

MeshData make_torso(MeshDetail detail) {
  Kit k;
  // Hips, a tapering chest and shoulders; smooth-shaded like cloth.
  std::vector<V2> p = {{0.0f, 0.0f}, {0.36f, 0.02f}, {0.40f, 0.25f}, {0.37f, 0.5f}, {0.44f, 0.8f},
                       {0.40f, 0.95f}, {0.16f, 1.0f}, {0.0f, 1.0f}};
  k.lathe(p, detail == MeshDetail::low ? 6 : 10, {kTinted});
  k.smooth_normals(50);
  // Flatten front to back: people are wider than deep.
  MeshData m = k.take();
  for (MeshVertex& v : m.vertices) {
    v.position[2] *= 0.62f;
    v.normal[2] /= 0.62f;
    float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
    for (float& c : v.normal) c /= l;
  }
  return m;
}

MeshData make_limb(MeshDetail detail) {
  Kit k;
  const int seg = detail == MeshDetail::low ? 4 : 8;
  // Hangs from the joint at the top; rounded at both ends, a little narrower at the far end.
  std::vector<V2> p = {{0.0f, -1.0f}, {0.09f, -0.98f}, {0.11f, -0.9f}, {0.12f, -0.45f}, {0.13f, -0.1f},
                       {0.1f, -0.01f}, {0.0f, 0.0f}};
  k.lathe(p, seg, {kTinted});
  k.smooth_normals(60);
  return k.take();
}

}  // namespace busline::model

namespace busline::model {

MeshData make_building(int cols, int rows, MeshDetail detail) {
  Kit k;
  // A unit block (scaled to the building): plain walls with window panes laid just in front, a
  // row of shop fronts at street level. Few triangles on purpose: a street shows hundreds of
  // blocks. Window vertices carry a = 128, and r = 255 on the ones lit at night.
  const Paint wall = kTinted;
  uint32_t seed = static_cast<uint32_t>(cols * 7919 + rows * 104729);
  auto lit = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 24) % 5 < 2;  // two in five windows are lit at night
  };
  k.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, wall);
  if (detail == MeshDetail::low) return k.take();  // far away: the block alone
  struct Face {
    V3 origin, u, v, n;
  };
  const Face faces[4] = {{{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                         {{0.5f, -0.5f, -0.5f}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                         {{0.5f, -0.5f, 0.5f}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                         {{-0.5f, -0.5f, -0.5f}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  constexpr float kProud = 0.003f;  // of the block's size: a few centimetres
  for (const Face& f : faces) {
    const float cw = 1.0f / static_cast<float>(cols);
    const float ground = 1.4f / static_cast<float>(rows + 1);  // the shop floor: a little taller
    const float rh = (1.0f - ground) / static_cast<float>(rows);
    auto pane = [&](float u0, float v0, float u1, float v1, bool on) {
      auto at = [&](float a, float b) { return f.origin + f.u * a + f.v * b + f.n * kProud; };
      const Paint glass{on ? 1.0f : 0.0f, 0, 0, 128.0f / 255.0f};
      k.quad(at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), f.n, glass);
    };
    for (int c = 0; c < cols; ++c) {
      pane(c * cw + cw * 0.1f, ground * 0.08f, (c + 1) * cw - cw * 0.1f, ground * 0.8f, lit());
      for (int r = 0; r < rows; ++r)
        pane(c * cw + cw * 0.22f, ground + r * rh + rh * 0.25f, (c + 1) * cw - cw * 0.22f,
             ground + (r + 1) * rh - rh * 0.2f, lit());
    }
  }
  return k.take();
}

}  // namespace busline::model
