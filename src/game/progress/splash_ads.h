#pragma once
// The start-up screen: an advertisement panel, then a loading panel, then the main menu.
#include "engine/component.h"

namespace busline {

class SplashAds : public Component {
 public:
  ObjRef Adsvrtsmnt_Panel;  ///< advertisement panel, on show when the screen opens
  ObjRef Loadin_Panel;      ///< loading panel, shown after the advertisement panel

  void start() override;
  Sequence Loading();
};

}  // namespace busline
