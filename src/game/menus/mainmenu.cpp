/*
 * Controls the main menu by giving each button a small handler that loads a scene, opens a link or
 * handles leaving the game. Leaving takes two steps: exit() swaps the menu for the confirmation,
 * and yes() quits. Opening the menu also starts a delayed request for the top banners.
 */
#include "game/menus/mainmenu.h"

#include "engine/engine.h"
#include "engine/type_builder.h"
#include "game/menus/web_links.h"
#include "game/progress/scene_names.h"

namespace busline {

void mainmenu::start() {
  start_sequence(Delay_ads());
  // Needed for the delay in Delay_ads(), which is measured in game time and would stretch at a
  // lower scale.
  set_time_scale(1);
}

Sequence mainmenu::Delay_ads() {
  co_await wait(0.5);
  ads().show_banner(BannerCorner::top_left);
  ads().show_banner(BannerCorner::top_right);
}

void mainmenu::play() { load_scene(scenes::CarSelection); }

// Does not quit by itself; the menu panel is hidden so that only the confirmation remains.
void mainmenu::exit() {
  exitpanel.set_active(true);
  menupanel.set_active(false);
}

void mainmenu::yes() { quit_game(); }

// Loading the menu anew restores the panels as authored and runs Delay_ads again.
void mainmenu::no() { load_scene(scenes::MainMenu); }

void mainmenu::Rateus() { open_web_link(links::RateUs); }
void mainmenu::Moreus() { open_web_link(links::MoreUs); }
void mainmenu::Bus() { open_web_link(links::Bus); }
void mainmenu::PArking() { open_web_link(links::Parking); }
void mainmenu::PP() { open_web_link(links::Privacy); }
void mainmenu::Gas_Station() { open_web_link(links::GasStation); }
void mainmenu::Parking_Game() { open_web_link(links::ParkingGame); }

}  // namespace busline

using namespace busline;

// The component takes its name from the class here, so renaming the class also changes the
// registered name.
BUSLINE_COMPONENT(mainmenu) {
  t.field("menupanel", &mainmenu::menupanel);
  t.field("exitpanel", &mainmenu::exitpanel);
  t.sequence("Delay_ads", &mainmenu::Delay_ads);
  t.handler("play", &mainmenu::play);
  t.handler("exit", &mainmenu::exit);
  t.handler("yes", &mainmenu::yes);
  t.handler("no", &mainmenu::no);
  t.handler("Rateus", &mainmenu::Rateus);
  t.handler("Moreus", &mainmenu::Moreus);
  t.handler("Bus", &mainmenu::Bus);
  t.handler("PArking", &mainmenu::PArking);
  t.handler("PP", &mainmenu::PP);
  t.handler("Gas_Station", &mainmenu::Gas_Station);
  t.handler("Parking_Game", &mainmenu::Parking_Game);
}
