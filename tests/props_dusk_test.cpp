// A level's dusk: its dusk sky stands in for the day sky while the level is shown, lamps and lit
// windows come on under it, the sun hangs low and warm, and everything is given back as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/game_object.h"
#include "engine/render_components.h"
#include "engine/scene.h"
#include "game/props/night_only.h"
#include "game/props/level_light.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::GameFixture;

// Loads one scene with three skies, a sun and a lamp pool, lets level_light act on it, and
// compares the scene's skybox, the sun and the pool after each change. The skybox is the shared
// state: the tests set it or hide the level, and one frame later the sun and the lamps must have
// followed. The dusk values differ clearly from the day's (intensity 0.5 against 1.0, pitch 10
// against 50), so a value that was not given back shows.
const char* kDuskLevel = R"({"objects": [
  {"name": "Sky", "children": [
    {"name": "Day", "components": [{"type": "SkyMaterial", "initial": true}]},
    {"name": "Night", "components": [{"type": "SkyMaterial", "stars": true}]},
    {"name": "Dusk", "components": [{"type": "SkyMaterial", "lamps": true}]}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "kind": "directional", "intensity": 1.0}]},
  {"name": "Pool", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "emissive": true}, {"type": "NightOnly"}]},
  {"name": "Level", "components": [{"type": "level_light", "day": "/Sky/Day", "dusk": "/Sky/Dusk", "sun": "/Sun",
                                    "sun_intensity": 0.5, "sun_pitch": 10, "sun_yaw": 150}]}]})";

class DuskTest : public GameFixture {
 protected:
  SkyMaterial* sky(const char* name) const { return find(std::string("/Sky/") + name)->get_component<SkyMaterial>(); }
  Light* sun() const { return find("/Sun")->get_component<Light>(); }
  // The sun shines along its forward, so a pitch of 50 degrees gives forward.y = -0.766 and the
  // arcsine of 0.766 is 50 again. Yaw has no influence on the result.
  float sun_height_degrees() const { return std::asin(-find("/Sun")->forward().y) * 57.29578f; }
  /// The sun's height as the scene file stands it, before the dusk.
  static constexpr float kDaySunHeight = 50;
};

TEST_F(DuskTest, TheDuskStandsInForTheDaySkyAndLightsTheLamps) {
  load_json("dusk", kDuskLevel);
  frames(2);
  EXPECT_EQ(engine->scene().skybox(), sky("Dusk"));
  // The dusk sky carries the lamps flag and no stars, so the pool must answer to that flag as well
  // as to a night sky.
  EXPECT_TRUE(find("/Pool")->get_component<MeshRenderer>()->enabled()) << "lamp pools lit at dusk";
  EXPECT_FLOAT_EQ(sun()->intensity, 0.5f);
  EXPECT_NEAR(sun_height_degrees(), 10, 0.5f) << "a low sun";
  EXPECT_LT(sun()->color.b, sun()->color.r) << "a warm sun";
}

TEST_F(DuskTest, NightIsLeftAloneAndTheDayButtonBringsTheDuskBack) {
  load_json("dusk", kDuskLevel);
  frames(2);
  engine->scene().set_skybox(sky("Night"));
  frames(1);
  EXPECT_EQ(engine->scene().skybox(), sky("Night"));
  EXPECT_FLOAT_EQ(sun()->intensity, 1.0f) << "the sun as it was";
  EXPECT_NEAR(sun_height_degrees(), kDaySunHeight, 0.5f);
  engine->scene().set_skybox(sky("Day"));
  frames(1);
  EXPECT_EQ(engine->scene().skybox(), sky("Dusk"));
  EXPECT_FLOAT_EQ(sun()->intensity, 0.5f);
}

TEST_F(DuskTest, HidingTheLevelGivesBackTheDayAndItsSun) {
  load_json("dusk", kDuskLevel);
  frames(2);
  // The pool is not a child of the level, so hiding the level does not hide it directly. It goes
  // dark because the day sky is back.
  find("/Level")->set_active(false);
  frames(1);
  EXPECT_EQ(engine->scene().skybox(), sky("Day"));
  EXPECT_FLOAT_EQ(sun()->intensity, 1.0f);
  EXPECT_NEAR(sun_height_degrees(), kDaySunHeight, 0.5f);
  EXPECT_FALSE(find("/Pool")->get_component<MeshRenderer>()->enabled()) << "no lamp pools by day";
}

}  // namespace
}  // namespace busline
