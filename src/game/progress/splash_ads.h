#pragma once
// The start-up screen: an advertisement panel, then a loading panel, then the main menu.
#include "engine/component.h"

namespace busline {

class SplashAds : public Component {
 public:
  ObjRef advert_panel;  ///< advertisement panel, on show when the screen opens
  ObjRef loading_panel;      ///< loading panel, shown after the advertisement panel

  void start() override;
  Sequence advert_then_loading();
};

}  // namespace busline
