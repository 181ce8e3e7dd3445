#pragma once
// The main menu's controller: play, exit with confirmation, and the web links.
#include "engine/component.h"

namespace busline {

class MainMenu : public Component {
 public:
  /// The panel with the main menu's buttons.
  ObjRef menupanel;
  /// The exit confirmation with its yes and no buttons.
  ObjRef exitpanel;

  void start() override;
  /// Both top banners, half a game second after the menu starts.
  Sequence Delay_ads();

  void play();
  void exit();
  void yes();
  void no();
  void Rateus();
  void Moreus();
  void Bus();
  void PArking();
  void PP();
  void Gas_Station();
  void Parking_Game();
};

}  // namespace busline
