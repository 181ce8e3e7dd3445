// Cut scenes move for their length instead of standing as still pictures: the police chase drives,
// the fire burns, the pump's nozzle swings over to a bus copy on wheels; a level without an alert
// text has no alert volume.
#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

class CutSceneMotion : public testing::GameFixture {
 protected:
  void start_level(int n) {
    load_level(n);
    frames(2);
  }
  void touch(const std::string& marker) {
    ASSERT_EQ(script("enter @gameplay.BUSES_GAMEPLAY[0] " + marker), "");
  }
  float moved(const std::string& path, Vec3 from) const { return distance(find(path)->position(), from); }
};

TEST_F(CutSceneMotion, EachCutSceneMovesThroughItsLength) {
  struct Case {
    int level;
    const char* marker;
    const char* actor;
    float seconds;
    float at_least;  // m or, for a turning part, its forward vector's change
  };
  const Case cases[] = {
      {31, "tag:police", "/CutScenes/police_cut_scene/PoliceCar", 7.5f, 25.0f},
      {31, "tag:police", "/CutScenes/police_cut_scene/ChasedTaxi", 7.5f, 25.0f},
      {33, "tag:fire", "/Missions/fire/Flames", 0.3f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actor);
    start_level(c.level);
    touch(c.marker);
    frames(1);
    const Vec3 a = find(c.actor)->position();
    float most = 0;
    for (int i = 0; i < static_cast<int>(c.seconds * 60); ++i) {
      frames(1);
      most = std::max(most, moved(c.actor, a));
    }
    EXPECT_GT(most, c.at_least);
  }
}

TEST_F(CutSceneMotion, RefuellingShowsTheBusOnWheelsAndTheNozzleSwingsWithoutPedals) {
  start_level(32);
  touch("tag:Finish_32");
  frames(1);
  EXPECT_TRUE(shown("/Missions/Cut_scene_32/BusCopies/BusCopy0"));
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(shown("/Missions/Cut_scene_32/BusCopies/BusCopy0/Wheel" + std::to_string(k)));
  EXPECT_FALSE(shown("/rcc_convas_gp")) << "no pedals while the bus is hidden";
  GameObject* nozzle = find("/Missions/Cut_scene_32/Pump/Nozzle");
  const Vec3 f0 = nozzle->forward();
  frames(120);
  EXPECT_GT(distance(nozzle->forward(), f0), 0.5f);
}

TEST_F(CutSceneMotion, AlertVolumesOnlyInLevelsWithAnAlertText) {
  for (int n = 31; n <= 40; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    start_level(n);
    GameObject* alert = nullptr;
    GameObject* root = find("/Levels/Level_" + std::to_string(n));
    for (size_t i = 0; root->child(i); ++i)
      if (root->child(i)->tag() == "alert") alert = root->child(i);
    if (!alert) continue;
    touch("/Levels/Level_" + std::to_string(n) + "/" + alert->name());
    frames(1);
    EXPECT_TRUE(shown("/AlertCanvas/alert_image"));
    EXPECT_NE(find("/AlertCanvas/alert_image/Text")->get_component<Text>()->text, "")
        << "the alert banner is never empty";
  }
}

}  // namespace
}  // namespace busline
