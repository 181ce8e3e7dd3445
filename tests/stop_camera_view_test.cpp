// What the stop cameras show: no headlamp glow on the road by day (the bus's own spot lights shine
// only under a night sky), and the waiting and alighting passengers inside the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render_components.h"
#include "game/level/autopilot.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/bullet_physics.h"
#include "platform/gl_renderer.h"
#include "platform/platform_components.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"
#include "platform_xvfb.h"
#include "bullet_fixture.h"

namespace busline::testing {
namespace {

/// The bus's spot and point lights (its headlamps).
std::vector<Light*> lamps_of(GameObject& bus) {
  std::vector<Light*> out;
  std::vector<GameObject*> todo{&bus};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    for (const auto& c : o->components())
      if (auto* l = dynamic_cast<Light*>(c.get()); l && l->kind != "directional") out.push_back(l);
    for (GameObject* ch : o->children()) todo.push_back(ch);
  }
  return out;
}

class StopCameraView : public BulletGameFixture {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  void SetUp() override {
    link_platform_components();
    BulletGameFixture::SetUp();
  }
  void start_level(int n) {
    load_level(n);
    frames(2);
  }
  static inline PrivateDisplay display_;
};

TEST_F(StopCameraView, HeadlampsShineOnlyUnderANightSky) {
  start_level(1);
  GameObject* bus = find("/Buses/Bus0");
  ASSERT_NE(bus, nullptr);
  const std::vector<Light*> lamps = lamps_of(*bus);
  ASSERT_FALSE(lamps.empty());
  struct Case {
    const char* handler;
    bool lit;
  };
  for (const Case& c : {Case{"daymode", false}, Case{"nightmode", true}, Case{"daymode", false}}) {
    SCOPED_TRACE(c.handler);
    ASSERT_EQ(script(std::string("call @gameplay gameplay ") + c.handler + "\nframes 1"), "");
    for (Light* l : lamps) EXPECT_EQ(l->enabled(), c.lit);
  }
}

/// Mean brightness (0..255) of the bottom 6 % of the frame between `x0` and `x1` (shares of the width).
double bottom_brightness(const std::vector<uint8_t>& px, int w, int h, double x0, double x1) {
  double sum = 0;
  int n = 0;
  for (int y = h - h * 6 / 100; y < h; ++y)
    for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      sum += 0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2];
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(StopCameraView, ByDayTheRoadBeforeAStopCameraShowsNoHeadlampGlow) {
  if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  start_level(1);
  ASSERT_EQ(script("enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_1/PickPoint1\nwait 2"), "");
  ASSERT_TRUE(shown("/StopCams/camera_pick_drop"));
  constexpr int w = 640, h = 360;
  WindowOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  o.hidden = true;
  std::string err;
  auto window = SdlWindow::create(o, &err);
  ASSERT_TRUE(window) << err;
  TextAtlas atlas;
  GlRenderer gl(&atlas);
  ASSERT_TRUE(gl.ok()) << gl.error();
  SceneRenderer renderer(&gl, &atlas, nullptr);
  // The bottom centre against the plain road either side of it (the lane line stays out).
  auto glow = [&] {
    renderer.render(engine->scene(), w, h, 0);
    const std::vector<uint8_t> px = window->read_pixels_rgba();
    const double centre = bottom_brightness(px, w, h, 0.45, 0.54);
    const double road = (bottom_brightness(px, w, h, 0.36, 0.42) + bottom_brightness(px, w, h, 0.57, 0.63)) / 2;
    return centre - road;
  };
  const double by_day = glow();
  EXPECT_LT(std::fabs(by_day), 3.0) << "a bright patch at the bottom centre";
  // The measure does see a lit spot: with the headlamps' light forced on, there is one.
  for (Light* l : lamps_of(*find("/Buses/Bus0"))) l->set_enabled(true);
  EXPECT_GT(glow(), by_day + 6.0);
}

/// How far out towards the frame's side edge the passengers near the bus stand while a stop
/// camera draws: the largest |x| in normalised screen units (1 is the edge) of their torsos,
/// over a whole autopilot run of `level`, at the aspect `width` : `height`.
float widest_passenger(Engine& engine, float width, float height) {
  float widest = 0;
  Autopilot pilot;
  const Camera* drawing = nullptr;
  double since = 0;
  for (int i = 0; i < 60 * 300 && engine.scene_name() == "gameplay"; ++i) {
    pilot.step();
    engine.frame();
    const Camera* now = nullptr;
    for (const auto& o : engine.scene().objects())
      if (o->active_in_hierarchy())
        if (auto* c = o->get_component<Camera>(); c && c->enabled() && (!now || c->shown_stamp > now->shown_stamp)) now = c;
    if (now != drawing) {
      drawing = now;
      since = engine.time().time;
    }
    // The driving camera is the player's; a stop camera gets a second to settle on its stop.
    if (!drawing || drawing->game_object().name() == "rcccam" || engine.time().time - since < 1.0) continue;
    const GameObject& cam = drawing->game_object();
    const GameObject* bus = engine.scene().find("/Buses/Bus0");
    const Vec3 f = cam.forward(), right = cam.right();
    const float half_w = std::tan(drawing->fov * 0.5f * kDegToRad) * width / height;
    for (const auto& o : engine.scene().objects()) {
      if (!o->active_in_hierarchy() || o->name() != "Torso") continue;
      if (!bus || distance(o->position(), bus->position()) > 15) continue;  // this stop's people
      const Vec3 d = o->position() - cam.position();
      const float z = dot(d, f);
      if (z < 0.3f) continue;
      widest = std::max(widest, std::fabs(dot(d, right)) / (z * half_w));
    }
  }
  return widest;
}

TEST_F(StopCameraView, PassengersAtAStopStandInsideTheStopCamerasFrame) {
  // Level 1's passengers once stood a few metres before its stop camera, cut in half by the
  // frame's side edge; 6 and 33 have stops of other shapes.
  for (int level : {1, 6, 33}) {
    SCOPED_TRACE("level " + std::to_string(level));
    ProcessFlags::reset_all();
    LevelController::instance = {};
    start_level(level);
    // 16:9, the default window; the side edge is nearer at 4:3, so that is checked too.
    for (auto [w, h] : {std::pair{16.0f, 9.0f}, std::pair{4.0f, 3.0f}}) {
      if (w == 4.0f) {
        ProcessFlags::reset_all();
        LevelController::instance = {};
        start_level(level);
      }
      const float widest = widest_passenger(*engine, w, h);
      EXPECT_LT(widest, 0.9f) << "a passenger at the frame's edge, at " << w << ":" << h;
      EXPECT_GT(widest, 0.0f) << "no passenger seen at all";
    }
  }
}

}  // namespace
}  // namespace busline::testing
