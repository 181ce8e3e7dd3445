// Field, handler and sequence registry of the level controller, in declaration order; numbered
// data names ("level1" … "level40") bind to the elements of an array member.
#include "engine/type_builder.h"
#include "game/level/level_controller.h"

using namespace busline;

// Data finds this class as "gameplay", not by its C++ name. Each string is the data's name for the
// member beside it, so a renamed member needs only its pointer changed here.
BUSLINE_COMPONENT_AS(LevelController, "gameplay") {
  // Names count from 1 and elements from 0: "level1" is levels[0], which level_root(1) returns.
  t.fields("level", 1, 40, &LevelController::levels);
  t.field("scene1", &LevelController::scene1);
  t.field("scene1road", &LevelController::scene1road);
  t.field("scene2", &LevelController::scene2);
  t.field("scene3", &LevelController::scene3);
  t.field("parkbtn", &LevelController::parkbtn);
  t.field("parkingblocks", &LevelController::parkingblocks);
  // Shown for levels 21 to 30 only: run_level_group() passes n - 20, so level 21 opens "d1" and
  // level 30 opens "d10".
  t.fields("d", 1, 10, &LevelController::intro_panels);
  t.field("cube", &LevelController::cube);
  t.field("Environmnt_mode4", &LevelController::Environmnt_mode4);
  t.field("par1", &LevelController::par1);
  t.field("par2", &LevelController::par2);
  t.field("par3", &LevelController::par3);
  t.field("gudluck", &LevelController::gudluck);
  t.field("left", &LevelController::left);
  // One more than the ten stops: "tuorist11" is element 10, the second passenger at stop 1.
  t.fields("tuorist", 1, 11, &LevelController::tourists);
  // The extra "d" sets these names apart from the passengers' above. There are ten, one per stop;
  // element s is shown when the bus touches destination s + 1.
  t.fields("tuorist", 1, 10, &LevelController::tourist_destinations, 0, "d");
  // start() overwrites this with the object tagged See1, which boarding passengers turn to face.
  t.field("c1", &LevelController::c1);
  // Refilled by start() from the passengers, index by index; a passenger without an Animator
  // leaves its element empty.
  t.fields("anim", 1, 11, &LevelController::tourist_animators);
  t.field("rcam", &LevelController::rcam);
  t.field("lcam", &LevelController::lcam);
  t.field("rcccam", &LevelController::rcccam);
  t.field("pausepanel", &LevelController::pausepanel);
  t.field("dirlight", &LevelController::dirlight);
  t.field("spotlight", &LevelController::spotlight);
  t.field("dbtn", &LevelController::dbtn);
  t.field("nbtn", &LevelController::nbtn);
  t.field("m1", &LevelController::m1);
  t.field("m2", &LevelController::m2);
  // Holds the destination last touched until descoin() destroys it; sound1 does the same for the
  // boarding passenger and descoin1().
  t.field("sound", &LevelController::sound);
  t.field("sound1", &LevelController::sound1);
  t.field("Advertisement_Panel", &LevelController::Advertisement_Panel);
  t.field("fire", &LevelController::fire);
  t.field("gym", &LevelController::gym);
  t.field("fire_particles", &LevelController::fire_particles);
  t.field("rcc_convas_gp", &LevelController::rcc_convas_gp);
  t.field("insructions_panel", &LevelController::insructions_panel);
  t.field("alert_image", &LevelController::alert_image);
  t.field("instructions_text", &LevelController::instructions_text);
  t.field("alert_text", &LevelController::alert_text);
  t.field("seat_button", &LevelController::seat_button);
  t.field("Cut_scene_32", &LevelController::Cut_scene_32);
  t.field("refuel_btn", &LevelController::refuel_btn);
  t.field("BUSES_GAMEPLAY", &LevelController::BUSES_GAMEPLAY);
  t.field("strating_point", &LevelController::strating_point);
  // start() replaces both numbers with the saved ones. A bus number outside the list becomes 0,
  // but the level number stays as saved, even at 41.
  t.field("BUS_NUMBER", &LevelController::BUS_NUMBER);
  t.field("LEVEL_NUMBER", &LevelController::LEVEL_NUMBER);
  // Indexed by level minus 1 and read for levels 30 to 40, so level 30 takes element 29.
  t.field("instructions", &LevelController::instructions);
  t.handler("instruc_off", &LevelController::instruc_off);
  t.handler("pause", &LevelController::pause);
  t.handler("resume", &LevelController::resume);
  t.handler("restart", &LevelController::restart);
  t.handler("home", &LevelController::home);
  t.handler("ok", &LevelController::ok);
  t.handler("nightmode", &LevelController::nightmode);
  t.handler("daymode", &LevelController::daymode);
  t.handler("gp_buttons", &LevelController::gp_buttons);
  t.sequence("dcam1", &LevelController::dcam1);
  t.sequence("descoin", &LevelController::descoin);
  t.sequence("descoin1", &LevelController::descoin1);
  t.sequence("delay_fire", &LevelController::delay_fire);
  t.sequence("DELAY_ALRT", &LevelController::DELAY_ALRT);
  t.sequence("PauseDelay", &LevelController::PauseDelay);
  t.sequence("delay_finish", &LevelController::delay_finish);
}
