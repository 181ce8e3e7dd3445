/*
 * Adverts follow the component's enabled state, and no record is kept here: on_disable asks the
 * ads service which banners exist.
 */
#include "game/progress/banner_ads.h"

#include "engine/engine.h"
#include "engine/type_builder.h"

namespace busline {

void BannerAds::on_enable() {
  ads().show_interstitial();
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::bottom_left);
}

void BannerAds::on_disable() {
  // Only banners the service has made can be hidden.
  if (ads().has_banner(BannerCorner::top_left)) ads().hide_banner(BannerCorner::top_left);
  // Tested separately, so one missing banner does not keep the other up.
  if (ads().has_banner(BannerCorner::bottom_left)) ads().hide_banner(BannerCorner::bottom_left);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(BannerAds) {}
