// What the scene renderer hands the GL renderer: meshes, camera, lights, sky and canvas, built
// without a GL context; then real pixels of a tiny scene under a virtual X display.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "engine/render_components.h"
#include "engine/ui.h"
#include "platform/drawn_ad_service.h"
#include "platform/gl_renderer.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"
#include "platform_xvfb.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// The fixture has four mesh renderers, of which Gone and Off must stay undrawn, and two cameras,
// of which Cam2 starts hidden. Canvas sizes are multiples of four, so they stay whole when a 320
// pixel wide window scales them to a quarter.
const char* kScene = R"({"objects": [
  {"name": "Sky", "components": [{"type": "SkyMaterial", "top": [0.1, 0.2, 0.9, 1], "horizon": [0.5, 0.6, 0.9, 1],
    "fog": [0.7, 0.7, 0.7, 1], "fog_start": 20, "fog_end": 90, "stars": true, "initial": true}]},
  {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "intensity": 0.8, "color": [1, 0.9, 0.8, 1]}]},
  {"name": "Lamp", "position": [3, 4, 0], "components": [{"type": "Light", "kind": "spot", "range": 12, "angle": 40}]},
  {"name": "Cam", "position": [0, 0, -5], "components": [{"type": "Camera", "fov": 50}]},
  {"name": "Cam2", "active": false, "position": [0, 10, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1], "emissive": true}]},
  {"name": "Parent", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
    {"name": "Wheel", "position": [0, 0, 1], "scale": [1, 0.5, 1], "components": [{"type": "MeshRenderer", "mesh": "cylinder"}]}]},
  {"name": "Gone", "active": false, "components": [{"type": "MeshRenderer"}]},
  {"name": "Off", "components": [{"type": "MeshRenderer", "enabled": false}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Green", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [0, 0], "size": [160, 120]},
      {"type": "Image", "color": [0, 1, 0, 1], "corner_radius": 8}]},
    {"name": "Go", "components": [{"type": "UiRect", "anchor": [1, 1], "pivot": [1, 1], "offset": [0, 0], "size": [200, 80]},
      {"type": "Button", "color": [0.2, 0.6, 1, 1]}]},
    {"name": "Label", "components": [{"type": "UiRect", "anchor": [0.5, 0.5], "size": [400, 60]},
      {"type": "Text", "text": "Stop", "font_size": 40, "align": "left", "bold": true}]},
    {"name": "Long", "components": [{"type": "UiRect", "anchor": [0.5, 0.8], "size": [300, 40]},
      {"type": "Text", "text": "Averyveryverylongword", "font_size": 40}]}
  ]}
]})";

// Builds draw lists with no GL renderer behind them, so these tests need neither a window nor a
// display. The atlas and the ad service live in the fixture, so what a test does to them is still
// there at the next build.
class SceneDrawList : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    load_json("draw", kScene);
  }
  // A new renderer for each call, so nothing it remembers can leak from one build to the next. The
  // engine's real time is passed on because the pressed look of a button and the interstitial card
  // end by that clock.
  FrameDrawList build(int w = 320, int h = 240) {
    SceneRenderer r(nullptr, &atlas, &ads);
    return r.build(engine->scene(), w, h, engine->time().real_time);
  }
  // The topmost fill under a point: the list is in drawing order, so the last match wins. The
  // right and bottom edges are outside, and null means no fill is there. The result points into
  // the list, which must outlive it.
  const CanvasItem* fill_at(const FrameDrawList& f, float x, float y) {
    const CanvasItem* top = nullptr;
    for (const CanvasItem& c : f.canvas)
      if (c.kind == CanvasItem::Kind::fill && x >= c.fill.rect.x && y >= c.fill.rect.y &&
          x < c.fill.rect.x + c.fill.rect.w && y < c.fill.rect.y + c.fill.rect.h)
        top = &c;
    return top;
  }
  TextAtlas atlas;
  DrawnAdService ads;
};

TEST_F(SceneDrawList, ShownMeshesWithTheirWorldPlacement) {
  FrameDrawList f = build();
  ASSERT_EQ(f.meshes.size(), 2u) << "hidden objects and disabled renderers are not drawn";
  EXPECT_EQ(f.meshes[0].kind, MeshKind::box);
  EXPECT_TRUE(f.meshes[0].emissive);
  EXPECT_EQ(f.meshes[0].color.r, 1);
  // The matrix is stored column by column: 12 to 14 hold the position, and 0 to 2 and 4 to 6 the x
  // and y axes, whose lengths are the drawn scale.
  const MeshInstance& wheel = f.meshes[1];
  EXPECT_EQ(wheel.kind, MeshKind::cylinder);
  // Parent at x 10 turned 90° right and doubled: the child's +z metre lands 2 m along world +x.
  EXPECT_NEAR(wheel.world[12], 12, 1e-4);
  EXPECT_NEAR(wheel.world[13], 0, 1e-4);
  EXPECT_NEAR(wheel.world[14], 0, 1e-4);
  // Local y axis (column 1) keeps the child's half height times the parent's 2: length 1.
  EXPECT_NEAR(std::hypot(wheel.world[4], wheel.world[5], wheel.world[6]), 1, 1e-4);
  EXPECT_NEAR(std::hypot(wheel.world[0], wheel.world[1], wheel.world[2]), 2, 1e-4);
}

TEST_F(SceneDrawList, VolumesShowEveryEnabledColliderWhereThePhysicsHasIt) {
  load_json("volumes", R"({"objects": [
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "box"}]},
    {"name": "Stop", "position": [5, 0, 0], "rotation": [0, 90, 0], "scale": [2, 1, 1],
      "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 0, 1], "size": [1, 2, 3]}]},
    {"name": "Post", "position": [0, 0, 4], "components": [{"type": "SphereCollider", "radius": 0.75}]},
    {"name": "Pole", "position": [0, 0, 8], "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 3}]},
    {"name": "Off", "components": [{"type": "BoxCollider", "enabled": false}]},
    {"name": "Gone", "active": false, "components": [{"type": "BoxCollider"}]}
  ]})");
  // One renderer serves both builds, so the switch alone accounts for the three extra meshes.
  SceneRenderer r(nullptr, &atlas, &ads);
  EXPECT_EQ(r.build(engine->scene(), 320, 240, 0).meshes.size(), 1u) << "volumes are drawn only when asked";
  r.show_volumes = true;
  const FrameDrawList f = r.build(engine->scene(), 320, 240, 0);
  ASSERT_EQ(f.meshes.size(), 4u) << "disabled colliders and hidden objects show no volume";
  // A column's length is the drawn size along that local axis, and turning the object does not
  // change it.
  auto axis = [](const MeshInstance& m, int column) {
    return std::hypot(m.world[column * 4], m.world[column * 4 + 1], m.world[column * 4 + 2]);
  };
  // The axes are worked out by hand. The box is its size times the object's scale: 1 * 2, 2 * 1, 3
  // * 1. The sphere is its diameter, 2 * 0.75. The capsule is 0.5 across, but its y axis is 1.5
  // for a height of 3, half the height.
  struct Case {
    const char* what;
    MeshKind kind;
    Vec3 at;
    Vec3 axes;  ///< lengths of the drawn x, y and z axes
    bool trigger;
  } cases[] = {
      // Turned 90° right and stretched 2× along x: the offset (0, 0, 1) lands 1 m along world +x.
      {"trigger box", MeshKind::box, {6, 0, 0}, {2, 2, 3}, true},
      {"solid sphere", MeshKind::sphere, {0, 0, 4}, {1.5f, 1.5f, 1.5f}, false},
      {"solid capsule", MeshKind::capsule, {0, 0, 8}, {0.5f, 1.5f, 0.5f}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Mesh 0 is the scene's own box; the volumes follow it in scene order.
    const MeshInstance& m = f.meshes[i + 1];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_NEAR(m.world[12], c.at.x, 1e-4);
    EXPECT_NEAR(m.world[13], c.at.y, 1e-4);
    EXPECT_NEAR(m.world[14], c.at.z, 1e-4);
    EXPECT_NEAR(axis(m, 0), c.axes.x, 1e-4);
    EXPECT_NEAR(axis(m, 1), c.axes.y, 1e-4);
    EXPECT_NEAR(axis(m, 2), c.axes.z, 1e-4);
    EXPECT_LT(m.color.a, 1) << "see-through, so what is inside shows";
    EXPECT_FALSE(m.cast_shadow);
    EXPECT_EQ(m.color.g > m.color.r, c.trigger) << "triggers green, solid colliders orange";
  }
}

TEST_F(SceneDrawList, TheMostRecentlyShownCameraDraws) {
  EXPECT_EQ(build().camera.position, (Vec3{0, 0, -5}));
  EXPECT_EQ(build().camera.fov_y_deg, 50);
  find("/Cam2")->set_active(true);
  EXPECT_EQ(build().camera.position, (Vec3{0, 10, 0}));
  // Hiding and showing Cam again makes it the newest, although Cam2 has stayed shown the whole
  // time. That is also why Cam2 takes over once Cam is hidden for good.
  find("/Cam")->set_active(false);
  find("/Cam")->set_active(true);
  EXPECT_EQ(build().camera.position, (Vec3{0, 0, -5})) << "shown again, it is the newest";
  find("/Cam")->set_active(false);
  EXPECT_EQ(build().camera.position, (Vec3{0, 10, 0})) << "a hidden camera never draws";
}

TEST_F(SceneDrawList, LightsSkyAndFogComeFromTheScene) {
  FrameDrawList f = build();
  ASSERT_TRUE(f.sun.enabled);
  EXPECT_NEAR(f.sun.direction.y, -1, 1e-4) << "pitched 90° down, the sun shines straight down";
  EXPECT_FLOAT_EQ(f.sun.intensity, 0.8f);
  // The sun is the light without a kind; the one marked as a spot must land in this list and not
  // replace it.
  ASSERT_EQ(f.spots.size(), 1u);
  EXPECT_EQ(f.spots[0].position, (Vec3{3, 4, 0}));
  EXPECT_EQ(f.spots[0].range, 12);
  EXPECT_EQ(f.spots[0].angle_deg, 40);
  EXPECT_FLOAT_EQ(f.sky.top.b, 0.9f);
  EXPECT_FLOAT_EQ(f.sky.horizon.r, 0.5f);
  EXPECT_EQ(f.sky.stars, 1);
  EXPECT_TRUE(f.fog.enabled);
  EXPECT_EQ(f.fog.start, 20);
  EXPECT_EQ(f.fog.end, 90);
  find("/Sun")->set_active(false);
  EXPECT_FALSE(build().sun.enabled);
}

TEST_F(SceneDrawList, CanvasFillsButtonsAndTextsScaleWithTheWindow) {
  // 320×240 is a quarter of the 1280×720 reference width: everything is a quarter size.
  FrameDrawList f = build();
  // Anchored to the top left corner, the 160 by 120 panel becomes 40 by 30 pixels and its corner
  // radius of 8 becomes 2, so (5, 5) lies well inside.
  const CanvasItem* green = fill_at(f, 5, 5);
  ASSERT_TRUE(green);
  EXPECT_EQ(green->fill.rect.w, 40);
  EXPECT_EQ(green->fill.rect.h, 30);
  EXPECT_EQ(green->fill.color.g, 1);
  EXPECT_EQ(green->fill.corner_radius, 2);

  Button* go = find("/Canvas/Go")->get_component<Button>();
  // Builds anew for each look, since the colour depends on the button's state and the time. The
  // colour is copied out before the temporary list goes away. The 200 by 80 button shrinks to 50
  // by 20 in the bottom right corner, which puts (315, 235) on it.
  auto go_colour = [&] { return fill_at(build(), 315, 235)->fill.color; };
  EXPECT_FLOAT_EQ(go_colour().b, 1);
  go->pressed_until = engine->time().real_time + 0.1;
  EXPECT_LT(go_colour().b, 0.9f) << "darker while pressed";
  // Ten frames at 60 a second are about 0.17 s, past the 0.1 s the press look was given.
  frames(10);
  EXPECT_FLOAT_EQ(go_colour().b, 1) << "back once the press look ends";
  go->interactable = false;
  Rgba grey = go_colour();
  EXPECT_NEAR(grey.r, grey.b, 1e-4) << "greyed when it cannot be pressed";
  EXPECT_LT(grey.a, 1);

  const CanvasText* stop = nullptr;
  const CanvasText* long_word = nullptr;
  // Any text other than "Stop" is taken for the long word, which works because the fixture has
  // just these two. Both pointers reach into the list built at the top of the test, not into the
  // later ones.
  for (const CanvasItem& c : f.canvas)
    if (c.kind == CanvasItem::Kind::text) (c.text.text == "Stop" ? stop : long_word) = &c.text;
  ASSERT_TRUE(stop && long_word);
  EXPECT_EQ(stop->px, 10);
  EXPECT_EQ(stop->h_align, HAlign::left);
  EXPECT_TRUE(stop->bold);
  // The 400 wide box becomes 100 pixels centred on x 160, so its left edge is at 110.
  EXPECT_NEAR(stop->rect.x, 160 - 50, 1e-3);
  EXPECT_LT(long_word->px, 10) << "a word wider than its box shrinks";
  // The box is 300 / 4 = 75 pixels wide, with half a pixel allowed for rounding.
  EXPECT_LE(atlas.measure(long_word->text, long_word->px), 75 + 0.5f);
  EXPECT_GT(atlas.measure(long_word->text, 10), 75) << "the fixture's word must not fit at full size";
}

TEST_F(SceneDrawList, BannersAndTheInterstitialCardDrawOnTop) {
  // Counted at the default size; the later counts use that size too, so the comparison shows
  // whether the ads left anything behind.
  size_t plain = build().canvas.size();
  ads.show_banner(BannerCorner::bottom_left);
  FrameDrawList f = build(1280, 720);
  const CanvasItem* banner = fill_at(f, 10, 710);
  ASSERT_TRUE(banner);
  EXPECT_GE(banner->fill.rect.w, 300);
  EXPECT_FALSE(fill_at(f, 1270, 10)) << "only the corner that is shown";
  ads.hide_banner(BannerCorner::bottom_left);
  EXPECT_EQ(build().canvas.size(), plain);

  ads.show_interstitial();
  f = build(1280, 720);
  // Neither the panel nor the button reaches this point, so a fill found here can only come from
  // the card.
  const CanvasItem* card = fill_at(f, 640, 700);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->fill.rect.w, 1280) << "the card's backdrop covers the screen";
  // 2.9 s and then 0.2 s more step across the 3 s limit, testing both sides of it.
  wait(2.9);
  EXPECT_TRUE(ads.interstitial_open(engine->time().real_time));
  wait(0.2);
  EXPECT_FALSE(ads.interstitial_open(engine->time().real_time)) << "closes after 3 s";
  EXPECT_EQ(build().canvas.size(), plain);
  ads.show_interstitial();
  EXPECT_TRUE(ads.take_tap(engine->time().real_time));
  EXPECT_FALSE(ads.interstitial_open(engine->time().real_time)) << "or on a tap";
  EXPECT_FALSE(ads.take_tap(engine->time().real_time)) << "a tap with no card is the game's";
  EXPECT_EQ(ads.calls("show_interstitial"), 2);
}

TEST_F(SceneDrawList, TheCardTakesEveryTouchAndATapClosesIt) {
  // The time is read once and never advances here, so the card can only close through the touch,
  // not by running out.
  double now = engine->time().real_time;
  InputState in;
  in.pointer_down = true;
  // The finger has moved but did not begin now. With the card open this same touch is swallowed
  // without closing it; a new one, marked as begun, is what counts as a tap.
  in.touches = {{1, 10, 10, TouchPoint::moved}};
  EXPECT_FALSE(ads.take_input(in, now)) << "no card: the game keeps its input";
  EXPECT_TRUE(in.pointer_down);
  ASSERT_EQ(in.touches.size(), 1u);

  ads.show_interstitial();
  EXPECT_TRUE(ads.take_input(in, now));
  EXPECT_FALSE(in.pointer_down);
  EXPECT_TRUE(in.touches.empty());
  EXPECT_TRUE(ads.interstitial_open(now)) << "a held finger is no tap";
  in.touches = {{2, 10, 10, TouchPoint::began}};
  EXPECT_TRUE(ads.take_input(in, now));
  EXPECT_TRUE(in.touches.empty()) << "the closing tap does not reach the buttons beneath";
  EXPECT_FALSE(ads.interstitial_open(now));
}

// ---- pixels ----

class ScenePixels : public GameFixture {
 protected:
  // The display is shared by the suite: started once before its first test and stopped after its
  // last.
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  static inline PrivateDisplay display_;
  /// A window the pixels are read back from, never shown on screen.
  static std::unique_ptr<SdlWindow> hidden_window(int width, int height, std::string* err) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.hidden = true;
    return SdlWindow::create(o, err);
  }
};

TEST_F(ScenePixels, RedBoxInFrontOfTheCameraAndAGreenPanel) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  load_json("pixels", R"({"objects": [
    {"name": "Sky", "components": [{"type": "SkyMaterial", "top": [0.2, 0.4, 0.8, 1], "horizon": [0.2, 0.4, 0.8, 1],
      "fog_start": 500, "fog_end": 600, "initial": true}]},
    {"name": "Cam", "position": [0, 0, -5], "components": [{"type": "Camera"}]},
    {"name": "Box", "scale": [1.5, 1.5, 1.5], "components": [{"type": "MeshRenderer", "color": [1, 0, 0, 1], "emissive": true}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Green", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "size": [160, 120]},
        {"type": "Image", "color": [0, 1, 0, 1]}]}]}]})");
  std::string err;
  auto window = hidden_window(320, 240, &err);
  ASSERT_TRUE(window) << err;
  // The pixel lookup below takes a row to be 320 pixels, so a window of another width would make
  // it read the wrong places.
  ASSERT_EQ(window->width(), 320);
  // Declared after the window and before the GL renderer: locals go in reverse order, so the
  // renderer is destroyed while the atlas it points to and the window still exist.
  TextAtlas atlas;
  GlRenderer gl(&atlas);
  ASSERT_TRUE(gl.ok()) << gl.error();
  SceneRenderer renderer(&gl, &atlas, nullptr);
  renderer.render(engine->scene(), 320, 240, 0);
  std::vector<uint8_t> px = window->read_pixels_rgba();
  auto at = [&](int x, int y) {
    // Four bytes a pixel, with row 0 at the top: (20, 15) starts at byte (15 * 320 + 20) * 4 =
    // 19280.
    size_t i = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
    return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
  };
  // Each channel may be off by up to 12 of 255, which leaves room for small drawing differences
  // but still tells the box, panel and sky apart.
  auto near = [](std::array<int, 3> p, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(p[i] - want[i]) > 12) return false;
    return true;
  };
  EXPECT_TRUE(near(at(160, 120), {255, 0, 0})) << "the box fills the middle";
  EXPECT_TRUE(near(at(20, 15), {0, 255, 0})) << "the panel covers the top left";
  // The sky's 0.2, 0.4 and 0.8 times 255 give 51, 102 and 204. Its top and horizon are the same
  // colour, so the height of the probe does not matter.
  EXPECT_TRUE(near(at(50, 15), {51, 102, 204})) << "sky right of the 40 px panel";
  EXPECT_TRUE(near(at(300, 20), {51, 102, 204})) << "sky around the box";
  EXPECT_FALSE(near(at(300, 220), {255, 0, 0})) << "the box ends";
}

TEST_F(ScenePixels, TheGarageViewMovesRoundTheBusOverAThousandFrames) {
  load(scenes::CarSelection);
  frames(2);
  TextAtlas atlas;
  DrawnAdService ads;
  // The view the renderer takes is the orbit camera's, wherever it stands.
  SceneRenderer list(nullptr, &atlas, &ads);
  // Checked before the display is asked for, so this half of the test also runs on a machine
  // without one.
  EXPECT_EQ(list.build(engine->scene(), 320, 240, 0).camera.position, find("/OrbitCam")->position());
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  std::string err;
  auto window = hidden_window(320, 240, &err);
  ASSERT_TRUE(window) << err;
  GlRenderer gl(&atlas);
  ASSERT_TRUE(gl.ok()) << gl.error();
  SceneRenderer renderer(&gl, &atlas, nullptr);
  renderer.render(engine->scene(), 320, 240, 0);
  const std::vector<uint8_t> before = window->read_pixels_rgba();
  // About 17 s of game time at 60 frames a second, with the picture taken at the same size before
  // and after.
  frames(1000);
  renderer.render(engine->scene(), 320, 240, 0);
  const std::vector<uint8_t> after = window->read_pixels_rgba();
  ASSERT_EQ(before.size(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i + 3 < before.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(before[i + c]) - int(after[i + c])) > 24) {
        // A pixel counts once, however many of its channels changed, hence the break. The limit
        // below is 320 * 240 = 76800 pixels divided by ten, so more than 7680 must differ.
        ++changed;
        break;
      }
  EXPECT_GT(changed, before.size() / 4 / 10) << "not a fixed view: at least a tenth of the picture changes";
}

}  // namespace
}  // namespace busline::testing
