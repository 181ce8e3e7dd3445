// Real pixels of the driving scene's bus under a virtual X display: its front door opens where a
// passenger would see it, and its route number is lit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/render_components.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/gl_renderer.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"
#include "platform_xvfb.h"
#include "test_support.h"

namespace busline::testing {
namespace {

constexpr int kW = 320, kH = 240;

class BusPixels : public GameFixture {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  static inline PrivateDisplay display_;

  void SetUp() override {
    GameFixture::SetUp();
    store->set_int(keys::Level, 6);
    load("gameplay");
    frames(2);
    bus_ = find("/Buses/Bus0");
    ASSERT_TRUE(bus_ && bus_->active_in_hierarchy());
  }
  /// Puts the drawing camera at `eye`, looking at `target`, both in the bus's own axes.
  void look(Vec3 eye, Vec3 target) {
    GameObject* cam = find("/rcccam");
    const Quat r = bus_->rotation();
    const Vec3 at = bus_->position() + r.rotate(eye);
    cam->set_position(at);
    cam->set_rotation(Quat::look_rotation(bus_->position() + r.rotate(target) - at));
  }
  std::vector<uint8_t> draw(SdlWindow& window, SceneRenderer& renderer) {
    renderer.render(engine->scene(), kW, kH, 0);
    return window.read_pixels_rgba();
  }
  static size_t changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[i + c]) - int(b[i + c])) > 30) {
          ++n;
          break;
        }
    return n;
  }
  static std::unique_ptr<SdlWindow> hidden_window(std::string* err) {
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.vsync = false;
    o.hidden = true;
    return SdlWindow::create(o, err);
  }
  /// A hidden window with the game's renderer on it.
  struct Drawing {
    std::unique_ptr<SdlWindow> window;
    TextAtlas atlas;
    GlRenderer gl{&atlas};
    SceneRenderer renderer{&gl, &atlas, nullptr};
  };
  std::unique_ptr<Drawing> open_drawing(std::string* err) {
    auto window = hidden_window(err);
    if (!window) return nullptr;
    auto d = std::make_unique<Drawing>();
    d->window = std::move(window);
    if (!d->gl.ok()) {
      *err = d->gl.error();
      return nullptr;
    }
    return d;
  }
  GameObject* bus_ = nullptr;
};

TEST_F(BusPixels, TheFrontDoorOpensInThePicture) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  std::string err;
  auto canvas = open_drawing(&err);
  ASSERT_TRUE(canvas) << err;
  SdlWindow* window = canvas->window.get();
  SceneRenderer& renderer = canvas->renderer;
  // Standing on the pavement beside the door, as a waiting passenger would.
  const Vec3 eye{6, 1.7f, 4.4f}, door{1.3f, 1.3f, 4.4f};
  look(eye, door);
  const std::vector<uint8_t> closed = draw(*window, renderer);
  // A second of idling with the door shut: whatever else moves (people, exhaust) is the noise.
  wait(1.0);
  look(eye, door);
  const std::vector<uint8_t> still = draw(*window, renderer);
  find("/Buses/Bus0/Bus_Doors")->get_component<Animator>()->set_bool("doors", true);
  wait(1.0);
  look(eye, door);
  const std::vector<uint8_t> open = draw(*window, renderer);
  const size_t noise = changed(closed, still), opened = changed(still, open);
  EXPECT_GT(opened, size_t{kW * kH / 40}) << "the leaf moved out of a good part of the view";
  EXPECT_GT(opened, 4 * noise + 50) << "more than the idle scene changes";
  // Shut again, the picture is the closed one.
  find("/Buses/Bus0/Bus_Doors")->get_component<Animator>()->set_bool("doors", false);
  wait(1.0);
  look(eye, door);
  EXPECT_LT(changed(closed, draw(*window, renderer)), noise + opened / 4);
}

TEST_F(BusPixels, TheDrivenBusShowsItsInsideThroughItsWindows) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  std::string err;
  auto canvas = open_drawing(&err);
  ASSERT_TRUE(canvas) << err;
  // Beside the bus on its far side, level with the windows.
  look({-7, 2.0f, 0}, {0, 1.9f, 0});
  MeshRenderer* body = find("/Buses/Bus0/Body")->get_component<MeshRenderer>();
  ASSERT_TRUE(body->see_through);
  const std::vector<uint8_t> open = draw(*canvas->window, canvas->renderer);
  body->see_through = false;
  const std::vector<uint8_t> glazed = draw(*canvas->window, canvas->renderer);
  // The seats, walls and ceiling inside stand where the dark glass was drawn.
  EXPECT_GT(changed(open, glazed), size_t{kW * kH / 25});
  body->see_through = true;
  EXPECT_EQ(changed(open, draw(*canvas->window, canvas->renderer)), 0u) << "the same picture again";
}

TEST_F(BusPixels, TheRouteNumberIsLitOnTheBoard) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  std::string err;
  auto canvas = open_drawing(&err);
  ASSERT_TRUE(canvas) << err;
  SdlWindow* window = canvas->window.get();
  SceneRenderer& renderer = canvas->renderer;
  // Close behind the bus, looking at the rear board.
  GameObject* board = find("/Buses/Bus0/RearNumber");
  ASSERT_TRUE(board);
  const Vec3 b = board->local_position();
  look({b.x, b.y, b.z - 1.2f}, b);
  const std::vector<uint8_t> px = draw(*window, renderer);
  // The segments' amber: emissive, so it reaches the screen as given (255, 158, 26), a fuller red
  // than the lit yellow paint around the board (about 202, 168, 23) ever takes.
  auto count_amber = [](const std::vector<uint8_t>& p) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < p.size(); i += 4) n += p[i] > 235 && p[i + 1] > 130 && p[i + 1] < 185 && p[i + 2] < 60;
    return n;
  };
  const size_t amber = count_amber(px);
  EXPECT_GT(amber, size_t{kW * kH / 400}) << "a lit 6";
  // Level 8 lights the segment a 6 leaves dark: more amber.
  store->set_int(keys::Level, 8);
  frames(1);
  look({b.x, b.y, b.z - 1.2f}, b);
  const std::vector<uint8_t> eight = draw(*window, renderer);
  EXPECT_GT(count_amber(eight), amber + amber / 12);
}

// Just after boarding in level 31 the seat animation shows over the bus: a badge that says what
// happens, never a bare bright square.
TEST_F(BusPixels, TheSeatAnimationAfterBoardingIsABadgeNotABlankSquare) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  std::string err;
  auto canvas = open_drawing(&err);
  ASSERT_TRUE(canvas) << err;
  store->set_int(keys::Level, 31);
  *LevelSelection::level_flag(31) = true;
  load("gameplay");
  frames(2);
  ASSERT_EQ(script("press /InstructionsCanvas/insructions_panel/Close\n"
                   "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_31/PickPoint1\n"
                   "wait 15.3\nexpect shown /HUD/animation_seat"),
            "");
  const std::vector<uint8_t> px = draw(*canvas->window, canvas->renderer);
  // Near-white pixels in the middle third of the picture, where the bus stands.
  size_t white = 0, all = 0;
  for (int y = kH / 4; y < kH * 3 / 4; ++y)
    for (int x = kW / 3; x < kW * 2 / 3; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
      white += p[0] > 215 && p[1] > 215 && p[2] > 215;
      ++all;
    }
  EXPECT_LT(white, all / 10) << white << " of " << all << " pixels near white";
}

}  // namespace
}  // namespace busline::testing
