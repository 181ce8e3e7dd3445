// Start-up screens and the banner component.
#include <gtest/gtest.h>

#include "engine/type_builder.h"
#include "test_support.h"

using namespace busline;

namespace {

class StartUp : public busline::testing::GameFixture {};

TEST_F(StartUp, LoadingScreenOpensTheMainMenuAfterNineRealSeconds) {
  load_json("loadingscreen", R"({"objects": [{"name": "L", "components": [{"type": "loading"}]}]})");
  engine->time().time_scale = 0.5;  // the screen sets it back to 1 when it starts? only at start: set again
  load_json("loadingscreen", R"({"objects": [{"name": "L", "components": [{"type": "loading"}]}]})");
  EXPECT_EQ(time_scale(), 1.0);
  frames(9 * 60 - 1);
  EXPECT_EQ(engine->scene_name(), "loadingscreen");
  frames(1);
  EXPECT_EQ(engine->scene_name(), "mainmenu");
}

TEST_F(StartUp, SplashLoadsFirstWhenBothControllersShareAScene) {
  load_json("both", R"({"objects": [
    {"name": "P1"}, {"name": "P2", "active": false},
    {"name": "S", "components": [{"type": "SplashAds", "Adsvrtsmnt_Panel": "/P1", "Loadin_Panel": "/P2"}, {"type": "loading"}]}
  ]})");
  wait(4.0);
  EXPECT_EQ(engine->scene_name(), "mainmenu");
}

TEST_F(StartUp, TheShippedStartUpSceneRunsBothScreensAndTheSplashLeadsOn) {
  // The loading screen's start sets the time scale back to 1, so the splash's game-time waits run
  // even if a previous scene left the game paused; the splash's 4 s come before the 9 s.
  engine->time().time_scale = 0;
  load(busline::scenes::Startup);
  EXPECT_EQ(time_scale(), 1.0);
  GameObject* controllers = find("/StartUp");
  ASSERT_NE(controllers, nullptr);
  EXPECT_NE(controllers->get_component("loading"), nullptr);
  EXPECT_NE(controllers->get_component("SplashAds"), nullptr);
  wait(4.0);
  frames(1);
  EXPECT_EQ(engine->scene_name(), "mainmenu");
}

TEST_F(StartUp, BannerComponentShowsAndHidesItsAdvertisements) {
  load_json("panel", R"({"objects": [{"name": "Panel", "active": false, "components": [{"type": "BannerAds"}]}]})");
  // Hidden before any banner exists: nothing to hide, nothing reported.
  find("/Panel")->set_active(true);
  find("/Panel")->set_active(false);
  EXPECT_EQ(ad_service.calls("show_interstitial"), 1);
  EXPECT_EQ(ad_service.calls("show_top_left"), 1);
  EXPECT_EQ(ad_service.calls("show_bottom_left"), 1);
  EXPECT_EQ(ad_service.calls("hide_top_left"), 1);
  EXPECT_EQ(ad_service.calls("hide_bottom_left"), 1);
  find("/Panel")->set_active(true);
  EXPECT_EQ(ad_service.calls("show_interstitial"), 2);
}

TEST_F(StartUp, BannerHiddenBeforeTheServiceMadeBannersHidesNothing) {
  load_json("panel", R"({"objects": [{"name": "Panel", "components": [{"type": "BannerAds", "enabled": false}]}]})");
  find("/Panel")->set_active(false);
  EXPECT_EQ(ad_service.calls("hide_top_left"), 0);
  EXPECT_EQ(ad_service.calls("hide_bottom_left"), 0);
}

}  // namespace
