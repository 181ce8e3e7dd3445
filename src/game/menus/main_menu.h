#pragma once
// The main menu's controller: play, exit with confirmation, and the web links.
#include "engine/component.h"

namespace busline {

class MainMenu : public Component {
 public:
  /// The panel with the main menu's buttons.
  ObjRef menu_panel;
  /// The exit confirmation with its yes and no buttons.
  ObjRef exit_panel;

  void start() override;
  /// Both top banners, half a game second after the menu starts.
  Sequence show_banners_later();

  void play();
  void ask_exit();
  void confirm_exit();
  void cancel_exit();
  void rate_us();
  void more_games();
  void open_bus_link();
  void open_parking_link();
  void open_privacy_policy();
  void open_gas_station_link();
  void open_parking_game_link();
};

}  // namespace busline
