#include "game/progress/splash_ads.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/progress/scene_names.h"

namespace busline {

void SplashAds::start() { start_sequence(advert_then_loading()); }

Sequence SplashAds::advert_then_loading() {
  // A documented trace line, kept word for word (nothing reads it): the start-up screen began.
  log_info("Not_ok");
  co_await wait(2.0);
  advert_panel.set_active(false);
  loading_panel.set_active(true);
  co_await wait(2.0);
  load_scene(scenes::MainMenu);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(SplashAds) {
  t.field("Adsvrtsmnt_Panel", &SplashAds::advert_panel);
  t.field("Loadin_Panel", &SplashAds::loading_panel);
  t.sequence("Loading", &SplashAds::advert_then_loading);
}
