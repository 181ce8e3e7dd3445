/*
 * Runs the main menu: it brings up the two top banners shortly after the start, leads on to the
 * car selection scene, asks before quitting and opens web links. The buttons reach the methods
 * through the handler names registered at the end. Declining to exit does not swap the panels back
 * but loads the menu scene again, which starts the component and its banner wait afresh.
 */
#include "game/menus/main_menu.h"

#include "engine/engine.h"
#include "engine/type_builder.h"
#include "game/menus/web_links.h"
#include "game/progress/scene_names.h"

namespace busline {

// The banner wait counts game seconds, so the time scale is put at 1 as it begins.
void MainMenu::start() {
  start_sequence(show_banners_later());
  set_time_scale(1);
}

Sequence MainMenu::show_banners_later() {
  co_await wait(0.5);
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
}

void MainMenu::play() { load_scene(scenes::CarSelection); }

void MainMenu::ask_exit() {
  exit_panel.set_active(true);
  menu_panel.set_active(false);
}

void MainMenu::confirm_exit() { quit_game(); }

// Loading the menu anew restores the panels as authored and runs show_banners_later again.
void MainMenu::cancel_exit() { load_scene(scenes::MainMenu); }

void MainMenu::rate_us() { open_web_link(links::RateUs); }
void MainMenu::more_games() { open_web_link(links::MoreUs); }
void MainMenu::open_bus_link() { open_web_link(links::Bus); }
void MainMenu::open_parking_link() { open_web_link(links::Parking); }
void MainMenu::open_privacy_policy() { open_web_link(links::Privacy); }
void MainMenu::open_gas_station_link() { open_web_link(links::GasStation); }
void MainMenu::open_parking_game_link() { open_web_link(links::ParkingGame); }

}  // namespace busline

using namespace busline;

// Buttons name their handler by these strings, so a method can be renamed while its string must
// stay.
BUSLINE_COMPONENT_AS(MainMenu, "mainmenu") {
  t.field("menupanel", &MainMenu::menu_panel);
  t.field("exitpanel", &MainMenu::exit_panel);
  t.sequence("Delay_ads", &MainMenu::show_banners_later);
  t.handler("play", &MainMenu::play);
  t.handler("exit", &MainMenu::ask_exit);
  t.handler("yes", &MainMenu::confirm_exit);
  t.handler("no", &MainMenu::cancel_exit);
  t.handler("Rateus", &MainMenu::rate_us);
  t.handler("Moreus", &MainMenu::more_games);
  t.handler("Bus", &MainMenu::open_bus_link);
  t.handler("PArking", &MainMenu::open_parking_link);
  t.handler("PP", &MainMenu::open_privacy_policy);
  t.handler("Gas_Station", &MainMenu::open_gas_station_link);
  t.handler("Parking_Game", &MainMenu::open_parking_game_link);
}
