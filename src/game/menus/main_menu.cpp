/*
 * Runs the main menu: banners appear shortly after it opens, and the buttons change scene, open
 * web links or lead to the exit confirmation. exit() only swaps panels; yes() then quits, while
 * no() reloads the scene.
 */
#include "game/menus/main_menu.h"

#include "engine/engine.h"
#include "engine/type_builder.h"
#include "game/menus/web_links.h"
#include "game/progress/scene_names.h"

namespace busline {

void MainMenu::start() {
  start_sequence(Delay_ads());
  // Delay_ads() waits in game time, so its half second is a real one only at scale 1.
  set_time_scale(1);
}

// A sequence, so the wait suspends only this routine and the menu stays usable meanwhile.
Sequence MainMenu::Delay_ads() {
  co_await wait(0.5);
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
}

void MainMenu::play() { load_scene(scenes::CarSelection); }

void MainMenu::exit() {
  exitpanel.set_active(true);
  menupanel.set_active(false);
}

void MainMenu::yes() { quit_game(); }

// Loading the menu anew restores the panels as authored and runs Delay_ads again.
void MainMenu::no() { load_scene(scenes::MainMenu); }

void MainMenu::Rateus() { open_web_link(links::RateUs); }
void MainMenu::Moreus() { open_web_link(links::MoreUs); }
void MainMenu::Bus() { open_web_link(links::Bus); }
void MainMenu::PArking() { open_web_link(links::Parking); }
void MainMenu::PP() { open_web_link(links::Privacy); }
void MainMenu::Gas_Station() { open_web_link(links::GasStation); }
void MainMenu::Parking_Game() { open_web_link(links::ParkingGame); }

}  // namespace busline

using namespace busline;

// Registers the class as "mainmenu", which differs from its C++ name; the handler strings likewise
// stand apart from the method names.
BUSLINE_COMPONENT_AS(MainMenu, "mainmenu") {
  t.field("menupanel", &MainMenu::menupanel);
  t.field("exitpanel", &MainMenu::exitpanel);
  t.sequence("Delay_ads", &MainMenu::Delay_ads);
  t.handler("play", &MainMenu::play);
  t.handler("exit", &MainMenu::exit);
  t.handler("yes", &MainMenu::yes);
  t.handler("no", &MainMenu::no);
  t.handler("Rateus", &MainMenu::Rateus);
  t.handler("Moreus", &MainMenu::Moreus);
  t.handler("Bus", &MainMenu::Bus);
  t.handler("PArking", &MainMenu::PArking);
  t.handler("PP", &MainMenu::PP);
  t.handler("Gas_Station", &MainMenu::Gas_Station);
  t.handler("Parking_Game", &MainMenu::Parking_Game);
}
