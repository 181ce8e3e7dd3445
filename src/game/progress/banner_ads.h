#pragma once
// Shows an interstitial and two banners whenever its panel is shown; hides the banners when it is hidden.
#include "engine/component.h"

namespace busline {

class BannerAds : public Component {
 public:
  void on_enable() override;
  void on_disable() override;
};

}  // namespace busline
