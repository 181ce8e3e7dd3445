// Drawing, window and text: pure checks of meshes and text metrics, and
// pixel checks of rendered frames under a virtual X display with software GL.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/math.h"
#include "platform_xvfb.h"
#include "platform/gl_renderer.h"
#include "platform/meshes.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"

extern char** environ;

// System graphics and desktop-bus libraries keep some allocations until process exit by design;
// they are not ours to fix, so the leak checker is told to ignore them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:_dri.so\nleak:libLLVM\nleak:libX11.so\nleak:libGLX_mesa.so\nleak:libglapi.so\n"
         "leak:libSDL2\n";
}

namespace busline {
namespace {

// ---- meshes ----

struct MeshCase {
  MeshKind kind;
  Vec3 lo, hi;    // bounding box
  float volume;   // enclosed volume (0: open surface)
  float tol;      // tessellation loses some volume on round shapes (fraction of it)
  MeshDetail detail = MeshDetail::full;
};

class Meshes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(Meshes, ClosedOutwardAndSized) {
  const MeshCase& c = GetParam();
  MeshData m = make_mesh(c.kind, c.detail);
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : m.vertices) {
    Vec3 n{v.normal[0], v.normal[1], v.normal[2]};
    EXPECT_NEAR(length(n), 1.0f, 1e-4f);
    lo = {std::fmin(lo.x, v.position[0]), std::fmin(lo.y, v.position[1]), std::fmin(lo.z, v.position[2])};
    hi = {std::fmax(hi.x, v.position[0]), std::fmax(hi.y, v.position[1]), std::fmax(hi.z, v.position[2])};
  }
  // Round shapes' polygons touch their circle at vertices only, so allow the flat sides' inset.
  const float box_tol = c.tol > 0.01f ? 0.07f : 1e-4f;
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR((&lo.x)[axis], (&c.lo.x)[axis], box_tol) << "axis " << axis;
    EXPECT_NEAR((&hi.x)[axis], (&c.hi.x)[axis], box_tol) << "axis " << axis;
  }

  // Every triangle must face away from an inner point (all shapes are convex), or culling eats
  // it; the signed volume then also proves the surface is closed.
  Vec3 inner{};
  for (const MeshVertex& v : m.vertices) inner += Vec3{v.position[0], v.position[1], v.position[2]};
  inner = inner * (1.0f / static_cast<float>(m.vertices.size()));
  double volume = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    auto p = [&](size_t k) {
      const float* q = m.vertices[m.indices[i + k]].position;
      return Vec3{q[0], q[1], q[2]};
    };
    Vec3 a = p(0), b = p(1), d = p(2);
    Vec3 face = cross(b - a, d - a);
    Vec3 centroid = (a + b + d) * (1.0f / 3);
    if (c.kind == MeshKind::plane) {
      EXPECT_GT(face.y, 0) << "triangle " << i / 3;
    } else {
      EXPECT_GT(dot(face, centroid - inner), 0) << "triangle " << i / 3 << " faces inwards";
    }
    volume += dot(a, cross(b, d)) / 6.0;
  }
  EXPECT_NEAR(volume, c.volume, c.volume * c.tol + 1e-5);
}

constexpr float kPi = 3.14159265f;
INSTANTIATE_TEST_SUITE_P(
    Renderer, Meshes,
    ::testing::Values(MeshCase{MeshKind::box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f, 1e-5f},
                      MeshCase{MeshKind::wedge, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.5f, 1e-5f},
                      MeshCase{MeshKind::plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 0.0f, 1e-5f},
                      MeshCase{MeshKind::cylinder, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 4, 0.1f},
                      MeshCase{MeshKind::sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6, 0.1f},
                      MeshCase{MeshKind::capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, kPi / 4 + kPi / 6, 0.1f},
                      MeshCase{MeshKind::cylinder, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 4, 0.3f, MeshDetail::low},
                      MeshCase{MeshKind::sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6, 0.3f, MeshDetail::low},
                      MeshCase{MeshKind::capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, kPi / 4 + kPi / 6, 0.3f,
                               MeshDetail::low}),
    [](const auto& info) {
      return std::string(mesh_kind_name(info.param.kind)) + (info.param.detail == MeshDetail::low ? "_low" : "");
    });

// Shared vertices draw the very same triangles (each corner's bytes alike, in the same order),
// for every kind at both levels, and the smooth and lathed shapes need far fewer of them.
TEST(RendererMeshes, SharingEqualVerticesKeepsEveryTriangle) {
  size_t before = 0, after = 0;
  for (int k = 0; k < kMeshKindCount; ++k)
    for (MeshDetail d : {MeshDetail::full, MeshDetail::low}) {
      const MeshData m = make_mesh(static_cast<MeshKind>(k), d);
      const MeshData s = share_equal_vertices(m);
      const std::string what = std::string(mesh_kind_name(static_cast<MeshKind>(k))) + (d == MeshDetail::low ? " low" : "");
      ASSERT_EQ(s.indices.size(), m.indices.size()) << what;
      EXPECT_LE(s.vertices.size(), m.vertices.size()) << what;
      for (size_t i = 0; i < m.indices.size(); ++i) {
        ASSERT_LT(s.indices[i], s.vertices.size()) << what;
        ASSERT_EQ(std::memcmp(&s.vertices[s.indices[i]], &m.vertices[m.indices[i]], sizeof(MeshVertex)), 0)
            << what << " corner " << i;
      }
      // No two kept vertices alike: what could be shared is.
      for (size_t i = 1; i < s.vertices.size() && s.vertices.size() < 400; ++i)
        for (size_t j = 0; j < i; ++j)
          ASSERT_NE(std::memcmp(&s.vertices[i], &s.vertices[j], sizeof(MeshVertex)), 0) << what;
      before += m.vertices.size();
      after += s.vertices.size();
    }
  EXPECT_LT(after * 10, before * 8) << after << " of " << before << " vertices kept";
  const MeshData limb = share_equal_vertices(make_mesh(MeshKind::limb));
  EXPECT_LT(limb.vertices.size() * 2, make_mesh(MeshKind::limb).vertices.size()) << "smooth-shaded: the faces round a corner share it";
}

// ---- text ----

TEST(RendererText, WidthGrowsWithLengthAndSize) {
  TextAtlas atlas;
  ASSERT_TRUE(atlas.ok());
  float prev = 0;
  for (const char* s : {"B", "Bu", "Bus", "Bus l", "Bus line", "Bus line 42"}) {
    float w = atlas.measure(s, 24);
    EXPECT_GT(w, prev) << s;
    prev = w;
  }
  EXPECT_NEAR(atlas.measure("Level 12", 48), 2 * atlas.measure("Level 12", 24), 0.5f);
  EXPECT_GT(atlas.measure("Level 12", 24, FontFace::bold), atlas.measure("Level 12", 24));
  EXPECT_FLOAT_EQ(atlas.measure("Go\nStart here", 24), atlas.measure("Start here", 24));
  EXPECT_NEAR(atlas.line_height(48), 2 * atlas.line_height(24), 1e-3f);
  EXPECT_GT(atlas.line_height(24), 20.0f);
}

TEST(RendererText, WrapKeepsLinesWithinWidth) {
  TextAtlas atlas;
  const std::string text = "Drive to the next stop and open the doors for the waiting passengers";
  const float max_w = 200;
  auto lines = atlas.wrap(text, 20, max_w);
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(atlas.measure(l, 20), max_w) << l;
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, text);
  // A word longer than the box stays whole on its own line.
  EXPECT_EQ(atlas.wrap("a Supercalifragilistic b", 20, 30), (std::vector<std::string>{"a", "Supercalifragilistic", "b"}));
}

TEST(RendererText, DrawnGlyphsSpanTheMeasuredWidth) {
  TextAtlas atlas;
  for (float px : {12.0f, 24.0f, 64.0f}) {
    std::vector<GlyphQuad> quads;
    atlas.layout_line("HUD 100%", px, FontFace::regular, 10, 50, quads);
    ASSERT_EQ(quads.size(), 7u);  // the space has no quad
    float w = atlas.measure("HUD 100%", px);
    EXPECT_NEAR(quads.back().x1 - 10, w, px * 0.15f) << px;
    EXPECT_NEAR(quads.front().x0, 10, px * 0.15f) << px;
    for (const GlyphQuad& q : quads) EXPECT_LT(q.y0, 50) << "glyphs sit above the baseline";
  }
}

// Once the GPU has the atlas its pixels are let go; text still lays out the same, and a later
// copy (a new context) gets the same pixels under a new revision.
TEST(RendererText, ReleasedAtlasStillLaysOutAndBakesAgain) {
  TextAtlas atlas;
  std::vector<GlyphQuad> before, after;
  atlas.layout_line("Bus 42", 24, FontFace::bold, 0, 30, before);
  const AtlasImage first = atlas.image();
  const int revision = atlas.image_revision();
  ASSERT_FALSE(first.alpha.empty());
  atlas.release_image();
  EXPECT_EQ(atlas.image_revision(), revision);
  atlas.layout_line("Bus 42", 24, FontFace::bold, 0, 30, after);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].x0, before[i].x0);
    EXPECT_EQ(after[i].u0, before[i].u0);
    EXPECT_EQ(after[i].v1, before[i].v1);
  }
  EXPECT_EQ(atlas.image_revision(), revision) << "laying out text does not bake again";
  const AtlasImage& again = atlas.image();
  EXPECT_NE(atlas.image_revision(), revision);
  EXPECT_EQ(again.width, first.width);
  EXPECT_EQ(again.height, first.height);
  EXPECT_EQ(again.alpha, first.alpha);
}

// The atlas is only as tall as its glyphs reach: one empty row below the lowest, and ink just
// above it (a picture of the whole packing area would end in hundreds of empty rows).
TEST(RendererText, AtlasEndsBelowItsLowestGlyph) {
  TextAtlas atlas;
  ASSERT_TRUE(atlas.ok());
  const AtlasImage& image = atlas.image();
  ASSERT_EQ(image.alpha.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  auto row_has_ink = [&](int y) {
    const auto* row = image.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    return std::any_of(row, row + image.width, [](uint8_t a) { return a != 0; });
  };
  EXPECT_FALSE(row_has_ink(image.height - 1));
  bool ink_near_bottom = false;
  for (int y = std::max(0, image.height - 8); y < image.height; ++y) ink_near_bottom |= row_has_ink(y);
  EXPECT_TRUE(ink_near_bottom);
  // Every glyph a line lays out reads from inside the picture.
  std::vector<GlyphQuad> quads;
  atlas.layout_line("Ag|yÉÖß", 64, FontFace::bold, 0, 70, quads);
  atlas.layout_line("Ag|yÉÖß", 12, FontFace::regular, 0, 20, quads);
  for (const GlyphQuad& q : quads) EXPECT_LE(q.v1, 1.0f);
}

TEST(RendererText, MissingFontStillMeasures) {
  TextAtlas atlas("/nonexistent/a.ttf", "/nonexistent/b.ttf");
  EXPECT_FALSE(atlas.ok());
  EXPECT_GT(atlas.measure("abc", 20), atlas.measure("ab", 20));
  std::vector<GlyphQuad> quads;
  atlas.layout_line("abc", 20, FontFace::regular, 0, 20, quads);
  EXPECT_TRUE(quads.empty());
}

TEST(RendererText, DecodesUtf8) {
  struct Case {
    std::string text;
    std::vector<uint32_t> code_points;
  };
  for (const Case& c : {Case{"A\xc3\xa9", {'A', 0xE9}}, Case{"\xe2\x82\xac!", {0x20AC, '!'}},
                        Case{"\xf0\x9f\x9a\x8c", {0x1F68C}}, Case{"\xc3", {0xFFFD}}, Case{"\x80x", {0xFFFD, 'x'}}}) {
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.text.size();) got.push_back(next_code_point(c.text, i));
    EXPECT_EQ(got, c.code_points);
  }
}

// ---- rendered frames ----

// Starts a private X server when none is set, so the pixel tests run on bare CI machines.
class RendererFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }

  void SetUp() override {
    if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
    WindowOptions o;
    o.width = 320;
    o.height = 240;
    o.vsync = false;
    std::string err;
    window_ = SdlWindow::create(o, &err);
    ASSERT_TRUE(window_) << err;
    renderer_ = std::make_unique<GlRenderer>(&atlas_);
    ASSERT_TRUE(renderer_->ok()) << renderer_->error();
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  struct Pixel {
    int r, g, b;
  };
  /// Pixels below the top 40 rows between a red box's colour and the sky's blue: only edges
  /// blended (anti-aliased, or stretched from a smaller picture) have them.
  int blended_edge_pixels() const {
    int n = 0;
    for (int y = 40; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        Pixel p = at(x, y);
        n += p.r > 90 && p.r < 190 && p.b > 50 && p.b < 170;
      }
    return n;
  }
  Pixel at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(window_->width()) + static_cast<size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  void draw(const FrameDrawList& f) {
    ASSERT_EQ(window_->width(), 320);
    renderer_->render(f, window_->width(), window_->height());
    pixels_ = window_->read_pixels_rgba();
    window_->swap();
  }
  static void expect_near(Pixel p, Pixel want, const char* where) {
    EXPECT_NEAR(p.r, want.r, 10) << where;
    EXPECT_NEAR(p.g, want.g, 10) << where;
    EXPECT_NEAR(p.b, want.b, 10) << where;
  }
  static MeshInstance mesh(MeshKind kind, Vec3 pos, Vec3 scale, Rgba color) {
    MeshInstance m;
    m.kind = kind;
    m.color = color;
    compose_world(pos, {}, scale, m.world);
    return m;
  }
  // Camera at (0,10,0) looking straight down with +z at the top of the screen and +x on the right.
  static DrawCamera top_down() {
    DrawCamera c;
    c.position = {0, 10, 0};
    c.rotation = Quat::look_rotation({0, -1, 0}, {0, 0, 1});
    return c;
  }

  static inline busline::testing::PrivateDisplay display_;
  TextAtlas atlas_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::vector<uint8_t> pixels_;
};

const Rgba kSkyBlue{0.2f, 0.4f, 0.8f, 1};

FrameDrawList sky_only() {
  FrameDrawList f;
  f.sky.top = f.sky.horizon = f.sky.ground = kSkyBlue;
  f.camera.position = {0, 0, -5};  // looking along +z at the origin
  f.ambient = {0, 0, 0, 1};
  f.sun.direction = {0, 0, 1};  // from behind the camera: faces towards it are fully lit
  return f;
}

TEST_F(RendererFrame, SkyLitBoxCanvasAndText) {
  FrameDrawList f = sky_only();
  f.meshes.push_back(mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1}));
  MeshInstance lamp = mesh(MeshKind::sphere, {2.2f, 0, 0}, {0.8f, 0.8f, 0.8f}, {0, 1, 0, 1});
  lamp.emissive = true;
  f.meshes.push_back(lamp);
  f.add_fill({{4, 4, 40, 30}, {1, 1, 0, 1}});
  f.add_fill({{250, 4, 60, 30}, {0, 0, 0, 1}, 8, 3, {1, 1, 1, 1}});
  f.add_text({"BUSLINE", {0, 190, 320, 50}, 36, {1, 1, 1, 1}, HAlign::centre, VAlign::centre, true});
  draw(f);
  if (const char* out = std::getenv("BUSLINE_RENDER_TEST_PNG")) window_->save_png(out);

  // Fully lit, the face sits just under full red: the tone map's shoulder starts below white.
  expect_near(at(160, 120), {242, 0, 0}, "lit box face, centre");
  expect_near(at(251, 120), {0, 255, 0}, "emissive sphere on the +x side appears on the right");
  expect_near(at(20, 120), {51, 102, 204}, "sky");
  expect_near(at(20, 20), {255, 255, 0}, "canvas rect");
  expect_near(at(280, 19), {0, 0, 0}, "panel inside its border");
  expect_near(at(251, 19), {255, 255, 255}, "panel border");
  expect_near(at(250, 5), {51, 102, 204}, "rounded corner left clear");
  const float half = atlas_.measure("BUSLINE", 36, FontFace::bold) / 2 + 2;
  int white = 0, outside = 0;
  for (int y = 190; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Pixel p = at(x, y);
      bool w = p.r > 200 && p.g > 200 && p.b > 200;
      if (std::fabs(static_cast<float>(x) + 0.5f - 160) < half) white += w;
      else outside += w;
    }
  EXPECT_GT(white, 300) << "text drawn";
  EXPECT_EQ(outside, 0) << "centred text stays in the middle";
}

TEST_F(RendererFrame, FogHidesDistantGeometryAndBlendedOnTop) {
  FrameDrawList f = sky_only();
  f.meshes.push_back(mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1}));
  f.meshes.push_back(mesh(MeshKind::box, {-0.8f, 0, -3.5f}, {1, 1, 1}, {1, 1, 1, 0.5f}));
  f.fog = {true, {0.5f, 0.5f, 0.5f, 1}, 0.5f, 3.5f};
  draw(f);
  expect_near(at(160, 120), {128, 128, 128}, "box beyond the fog's end is all fog");
  // The near glass box is barely fogged and blended over the fog-grey sky behind it.
  Pixel glass = at(49, 120);
  EXPECT_GT(glass.r, 128 + 25);
  EXPECT_NEAR(glass.r, glass.b, 4);
}

TEST_F(RendererFrame, PlanarShadowAndSpotLight) {
  FrameDrawList f;
  f.camera = top_down();
  f.ambient = {0.5f, 0.5f, 0.5f, 1};
  f.sun.direction = {1, -1, 0};
  f.sun.intensity = 0;  // shadows only; keeps the ground's colour easy to predict
  f.shadows = {true, 0, 0.5f};
  f.meshes.push_back(mesh(MeshKind::plane, {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1}));
  MeshInstance block = mesh(MeshKind::box, {0, 2, 0}, {1, 1, 1}, {1, 0, 0, 1});
  block.cast_shadow = true;
  f.meshes.push_back(block);
  f.spots.push_back({{-3, 3, 0}, {0, -1, 0}, {1, 1, 1, 1}, 1.0f, 10, 60});
  draw(f);
  // The shadow falls 1.5 to 2.5 m towards +x; the spot lights a disc of ~1.7 m around x = -3.
  Pixel ground = at(160, 20), shadow = at(201, 120), spot = at(98, 120);
  EXPECT_LT(shadow.r, ground.r * 0.7f);
  EXPECT_GT(spot.r, ground.r + 60);
  expect_near(at(160, 120), {128, 0, 0}, "box top lit by ambient only");
  expect_near(ground, {102, 102, 102}, "ground lit by ambient only");
}

// Past the four lights lit per pixel, the next are lit per vertex: a fifth light still lights the
// box it shines on.
TEST_F(RendererFrame, LightsPastThePerPixelOnesLightPerVertex) {
  FrameDrawList f;
  f.camera = top_down();
  f.ambient = {0.5f, 0.5f, 0.5f, 1};
  f.sun.intensity = 0;
  f.meshes.push_back(mesh(MeshKind::box, {0, 2, 0}, {1, 1, 1}, {1, 0, 0, 1}));
  // Four wide lights pointing up, away from everything: their reach comes nearest the camera, so
  // they take the per-pixel slots.
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) f.spots.push_back({{x, 5, z}, {0, 1, 0}, {1, 1, 1, 1}, 1.0f, 20, 30});
  draw(f);
  const Pixel unlit = at(160, 120);
  expect_near(unlit, {128, 0, 0}, "the box top by ambient only");
  f.spots.push_back({{0, 4, 0}, {0, -1, 0}, {1, 1, 1, 1}, 1.0f, 6, 60});
  draw(f);
  EXPECT_GT(at(160, 120).r, unlit.r + 40) << "the fifth light, lit per vertex";
}

// ---- modelled meshes, mapped shadows, night windows ----

// Looking straight down from `height` metres with +z at the top of the screen.
DrawCamera looking_down(float height) {
  DrawCamera c;
  c.position = {0, height, 0};
  c.rotation = Quat::look_rotation({0, -1, 0}, {0, 0, 1});
  c.far_clip = 200;
  return c;
}

TEST_F(RendererFrame, MappedSunShadowFallsOnTheRoadBesideABus) {
  FrameDrawList f;
  f.camera = looking_down(30);
  f.ambient = {0.3f, 0.3f, 0.3f, 1};
  f.sun.direction = {1, -1, 0};  // travelling towards +x: the shadow lies on the bus's +x side
  f.shadows.enabled = true;
  f.shadows.map_size = 512;
  f.shadows.map_extent = 20;
  f.shadows.strength = 1;
  f.meshes.push_back(mesh(MeshKind::plane, {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1}));
  MeshInstance bus = mesh(MeshKind::bus_city, {0, 0, 0}, {1, 1, 1}, {0.9f, 0.75f, 0.1f, 1});
  bus.cast_shadow = true;
  f.meshes.push_back(bus);
  draw(f);
  // 30 m up, 60 degrees: 240 px span 34.6 m, about 6.9 px a metre. The 3 m tall bus throws ~3 m of shadow.
  const float ppm = 240 / (2 * 30 * std::tan(30 * kDegToRad));
  auto ground_at = [&](float x_m) { return at(160 + static_cast<int>(x_m * ppm), 120); };
  const Pixel lit = ground_at(-4.0f), shade = ground_at(2.6f), far = ground_at(8.0f);
  EXPECT_LT(shade.r, lit.r * 0.6f) << "shadow beside the bus, away from the sun";
  EXPECT_NEAR(far.r, lit.r, 6) << "sunlit again beyond the shadow";
  // The same frame with planar shadows only (the low quality) still draws them there.
  f.shadows.map_size = 0;
  f.shadows.opacity = 0.5f;
  draw(f);
  EXPECT_LT(ground_at(2.6f).r, ground_at(-4.0f).r * 0.8f);
}

TEST_F(RendererFrame, PaintTakesTheBusColourWhileGlassKeepsItsOwn) {
  FrameDrawList f;
  f.camera.position = {-8, 1.9f, 0};  // 26 px a metre on the bus's side
  f.camera.rotation = Quat::look_rotation({1, 0, 0});
  f.ambient = {0.4f, 0.4f, 0.4f, 1};
  f.sun.direction = {1, -0.3f, 0};
  for (Rgba paint : {Rgba{0.9f, 0.1f, 0.1f, 1}, Rgba{0.1f, 0.2f, 0.9f, 1}}) {
    f.meshes.clear();
    f.meshes.push_back(mesh(MeshKind::bus_city, {0, 0, 0}, {1, 1, 1}, paint));
    draw(f);
    // 1.0 m up is paint (below the stripe); 2.0 m up is the side windows.
    int painted = 0, glass = 0;
    for (int x = 40; x < 280; x += 4) {
      Pixel body = at(x, 144), window = at(x, 117);
      painted += paint.r > paint.b ? body.r > body.b + 40 : body.b > body.r + 40;
      glass += window.r < 60 && window.g < 70 && window.b < 90;
    }
    EXPECT_GT(painted, 30) << "paint follows the instance colour";
    EXPECT_GT(glass, 25) << "glass stays dark under any paint";
  }
}

TEST_F(RendererFrame, LitWindowsShineAtNightOnly) {
  FrameDrawList f;
  f.camera.position = {0, 10, -25};
  f.camera.rotation = Quat::look_rotation({0, 0, 1});
  f.ambient = {0.08f, 0.08f, 0.12f, 1};
  f.sun.enabled = false;
  f.meshes.push_back(mesh(MeshKind::building, {0, 10, 0}, {20, 20, 10}, {0.6f, 0.55f, 0.5f, 1}));
  auto warm = [&] {
    int n = 0;
    for (int y = 0; y < 240; y += 2)
      for (int x = 0; x < 320; x += 2) {
        Pixel p = at(x, y);
        n += p.r > 200 && p.g > 150 && p.b < 160;
      }
    return n;
  };
  f.window_glow = 0;
  draw(f);
  EXPECT_EQ(warm(), 0) << "by day the glass is dark";
  f.window_glow = 1;
  draw(f);
  const int lit = warm();
  EXPECT_GT(lit, 200) << "some windows shine";
  EXPECT_LT(lit, 320 * 240 / 4 / 2) << "not all of them";
}

TEST_F(RendererFrame, TurnedWheelShowsItsTurn) {
  FrameDrawList f;
  f.camera.position = {-3, 0.5f, 0};
  f.camera.rotation = Quat::look_rotation({1, 0, 0});
  f.ambient = {0.5f, 0.5f, 0.5f, 1};
  f.sun.direction = {1, 0, 0};
  auto frame_at = [&](float spin_deg) {
    f.meshes.clear();
    MeshInstance w;
    w.kind = MeshKind::wheel;
    // Axis along x, as on a bus; spun about that axle.
    compose_world({0, 0.5f, 0}, Quat::axis_angle({1, 0, 0}, spin_deg) * Quat::axis_angle({0, 0, 1}, 90), {1, 0.36f, 1},
                  w.world);
    f.meshes.push_back(w);
    draw(f);
    return pixels_;
  };
  // 45 degrees is two steps of the tyre's 16 sides, so only the five spokes can differ.
  const std::vector<uint8_t> a = frame_at(0), b = frame_at(45);
  int changed = 0;
  for (size_t i = 0; i < a.size(); i += 4) changed += std::abs(a[i] - b[i]) > 30;
  EXPECT_GT(changed, 50) << "the spokes moved";
}

TEST_F(RendererFrame, LightAddsUpLinearlyAndBrightSumsRollOff) {
  struct Case {
    const char* what;
    Rgba paint;
    float sun;
    Pixel want;
  };
  // Shown = sRGB(tone_map(linear(paint) × light)): half the light shows at 73.5%, not half; twice
  // the light on orange rolls off as a whole and stays the orange it was painted (its green half
  // of its red), rather than clipping its channels towards yellow.
  const Case cases[] = {
      {"half the light", {1, 0, 0, 1}, 0.5f, {187, 0, 0}},
      {"a quarter of the light", {1, 1, 1, 1}, 0.25f, {137, 137, 137}},
      {"twice the light on orange", {1, 0.5f, 0, 1}, 2.0f, {252, 126, 0}},
  };
  for (const Case& c : cases) {
    FrameDrawList f = sky_only();
    f.sun.intensity = c.sun;
    f.meshes.push_back(mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, c.paint));
    draw(f);
    expect_near(at(160, 120), c.want, c.what);
  }
}

TEST_F(RendererFrame, DaySkyShowsSunAndCloudsNightSkyTheMoon) {
  const Vec3 ahead = normalize(Vec3{0, 0.35f, 1});
  auto sky_frame = [&] {
    FrameDrawList f;
    f.camera.rotation = Quat::look_rotation(ahead);
    f.sky.top = {0.2f, 0.4f, 0.8f, 1};
    f.sky.horizon = {0.5f, 0.65f, 0.9f, 1};
    return f;
  };
  // Bright, whitish pixels (sun, clouds or moon), not the blue of the sky.
  auto whitish = [&] {
    int n = 0;
    for (int y = 0; y < 240; y += 2)
      for (int x = 0; x < 320; x += 2) {
        Pixel p = at(x, y);
        n += p.r > 190 && p.b - p.r < 40;
      }
    return n;
  };
  FrameDrawList f = sky_frame();
  f.sun.direction = -ahead;  // the sun straight ahead
  draw(f);
  Pixel sun = at(160, 120), beside = at(20, 20);
  EXPECT_GT(sun.r, 240) << "the sun's disc";
  EXPECT_LT(beside.r, 150) << "blue sky away from it";
  f.sun.direction = {0.3f, -1, -0.5f};  // behind and above the camera
  draw(f);
  EXPECT_EQ(whitish(), 0) << "a clear sky without the sun in view";
  f.sky.clouds = 0.9f;
  draw(f);
  const int overcast = whitish();
  EXPECT_GT(overcast, 320 * 240 / 4 / 5) << "clouds";
  f.sky.cloud_drift = {0.3f, 0, 0.1f};
  draw(f);
  EXPECT_GT(whitish(), overcast / 3) << "drifted, still cloudy";

  FrameDrawList night = sky_frame();
  night.sky.top = {0.02f, 0.03f, 0.1f, 1};
  night.sky.horizon = {0.08f, 0.1f, 0.2f, 1};
  night.sky.stars = 1;
  night.sky.clouds = 0.9f;  // (no clouds by night)
  night.sun.enabled = false;
  night.sky.moon_direction = ahead;
  draw(night);
  Pixel moon = at(160, 120);
  EXPECT_GT(moon.r, 170) << "the moon straight ahead";
  EXPECT_GT(moon.b, moon.r - 10) << "pale, not yellow";
  EXPECT_LT(at(30, 30).r + at(290, 200).r, 120) << "a dark sky beside it";
}

// A scene's first frame builds the programs the rest of it can come to use: by night, as lamps
// come into reach one by one (each count of per-pixel lights its own program), and as planar
// shadows and the moon show, no program is built while it is drawn.
TEST_F(RendererFrame, WarmedProgramsLeaveNothingToBuildMidScene) {
  FrameDrawList night;
  night.camera = top_down();
  night.ambient = {0.3f, 0.3f, 0.3f, 1};
  night.sky.top = {0.02f, 0.03f, 0.1f, 1};
  night.sky.horizon = {0.08f, 0.1f, 0.2f, 1};
  night.sky.stars = 1;
  night.sun.enabled = false;
  night.meshes.push_back(mesh(MeshKind::plane, {0, 0, 0}, {100, 1, 100}, {0.8f, 0.8f, 0.8f, 1}));
  night.meshes.push_back(mesh(MeshKind::box, {0, 1, 0}, {1, 1, 1}, {1, 0, 0, 1}));
  draw(night);
  renderer_->warm_programs(night);
  const long long built = GlRenderer::programs_built();
  FrameDrawList f = night;
  for (float x : {-3.0f, 3.0f, 0.0f, -1.5f, 1.5f}) {  // one to four per-pixel lights, then one per vertex
    f.spots.push_back({{x, 3, 0}, {0, -1, 0}, {1, 1, 1, 1}, 1.0f, 10, 60});
    draw(f);
    EXPECT_EQ(GlRenderer::programs_built(), built) << f.spots.size() << " lamps";
  }
  f.shadows = {true, 0, 0.5f};
  f.meshes[1].cast_shadow = true;
  draw(f);
  EXPECT_EQ(GlRenderer::programs_built(), built) << "planar shadows";
  renderer_->warm_programs(f);
  EXPECT_EQ(GlRenderer::programs_built(), built) << "warming again finds them built";
}

TEST_F(RendererFrame, AntiAliasingSoftensTheSceneEdgesButNotTheCanvas) {
  FrameDrawList f = sky_only();
  MeshInstance tilted = mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1});
  compose_world({0, 0, 0}, Quat::axis_angle({0, 0, 1}, 30), {1.5f, 1.5f, 1.5f}, tilted.world);
  f.meshes.push_back(tilted);
  f.add_fill({{4, 4, 40, 30}, {1, 1, 0, 1}});
  auto edge_pixels = [&] {
    draw(f);
    return blended_edge_pixels();
  };
  const int hard = edge_pixels();
  const Pixel centre = at(160, 120), sky = at(300, 200);
  struct Way {
    const char* name;
    int samples;
    bool fxaa;
  };
  for (Way way : {Way{"multisampled", 4, false}, Way{"smoothed after drawing", 0, true}}) {
    SCOPED_TRACE(way.name);
    f.msaa_samples = way.samples;
    f.fxaa = way.fxaa;
    const int soft = edge_pixels();
    EXPECT_GT(soft, hard + 100) << "the tilted edges blend into the sky";
    EXPECT_LT(soft, 320 * 240 / 20) << "only the edges";
    expect_near(at(160, 120), centre, "the face's colour unchanged");
    expect_near(at(300, 200), sky, "the sky unchanged");
    expect_near(at(20, 20), {255, 255, 0}, "the canvas drawn over it");
    expect_near(at(4, 20), {255, 255, 0}, "with its own hard edge");
    expect_near(at(3, 20), sky, "beside it");
  }
  f.msaa_samples = 0;
  f.fxaa = false;
  EXPECT_EQ(edge_pixels(), hard) << "and off again";
}

TEST_F(RendererFrame, ASmallerSceneIsStretchedToTheWindowUnderAFullSizeCanvas) {
  FrameDrawList f = sky_only();
  f.meshes.push_back(mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1}));
  f.add_fill({{4, 4, 3, 30}, {1, 1, 0, 1}});  // a 3-pixel bar: a half-size canvas would smear it
  draw(f);
  const Pixel centre = at(160, 120), sky = at(300, 200);
  const int hard = blended_edge_pixels();
  f.render_scale = 0.5f;
  draw(f);
  EXPECT_GT(blended_edge_pixels(), hard + 50) << "drawn at half size, then stretched";
  expect_near(at(160, 120), centre, "the box still fills the middle of the window");
  expect_near(at(300, 200), sky, "the sky still fills the rest");
  expect_near(at(5, 20), {255, 255, 0}, "the canvas drawn at full size over it");
  EXPECT_LT(at(8, 20).r, 200) << "and only where it was asked";
  f.fxaa = true;
  draw(f);
  expect_near(at(160, 120), centre, "smoothed as it is stretched, the box still in the middle");
  expect_near(at(300, 200), sky, "and the sky around it");
  expect_near(at(5, 20), {255, 255, 0}, "the canvas still sharp");
  f.fxaa = false;
  f.render_scale = 1;
  draw(f);
  expect_near(at(160, 120), centre, "and back at full size");
}

// The stretch keeps the picture's way up and place: a box above the middle stays there, at the
// same rows, however the smaller scene is stretched (software GL doubles it on the CPU).
TEST_F(RendererFrame, AStretchedSceneKeepsItsWayUp) {
  FrameDrawList f = sky_only();
  f.meshes.push_back(mesh(MeshKind::box, {0, 1.2f, 0}, {0.8f, 0.8f, 0.8f}, {0, 1, 0, 1}));
  auto green_rows = [&] {
    int first = -1, last = -1;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (at(x, y).g > 150 && at(x, y).r < 100) {
          if (first < 0) first = y;
          last = y;
        }
    return std::pair{first, last};
  };
  draw(f);
  const auto [top, bottom] = green_rows();
  ASSERT_GE(top, 0);
  ASSERT_LT(bottom, 120) << "the box sits in the upper half (rows are read top first)";
  f.render_scale = 0.5f;
  for (const char* way : {"stretched", "stretched again (after the first stretch set it up)"}) {
    SCOPED_TRACE(way);
    draw(f);
    const auto [t, b] = green_rows();
    EXPECT_NEAR(t, top, 2);
    EXPECT_NEAR(b, bottom, 2);
  }
}

// A scene's first frame also draws into the smaller buffer and stretches it, unseen, so the driver
// has what it needs before the scene has to shrink; the frame itself shows nothing of it.
TEST_F(RendererFrame, WarmingTheSmallerBufferLeavesTheFrameAsItWas) {
  FrameDrawList f = sky_only();
  f.meshes.push_back(mesh(MeshKind::box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1}));
  f.add_fill({{4, 4, 3, 30}, {1, 1, 0, 1}});
  draw(f);
  const auto plain = pixels_;
  renderer_->warm_smaller_target();
  draw(f);
  EXPECT_EQ(pixels_, plain);
  f.render_scale = 0.5f;
  draw(f);
  EXPECT_NE(pixels_, plain) << "the smaller buffer works after it";
}

}  // namespace
}  // namespace busline
