// Field, handler and sequence registry of the level controller, in declaration order; numbered
// data names ("level1" … "level40") bind to the elements of an array member.
#include "engine/type_builder.h"
#include "game/level/level_controller.h"

using namespace busline;

// Registers LevelController as the component "gameplay" and ties text names to its members, so
// that data can reach them without knowing the C++ names. Fields bind members that hold objects
// and values, while handlers and sequences bind methods, in two separate groups. The string is the
// key: a C++ member can be renamed freely here, but a string has to change together with the data
// that uses it, however it is spelt.
BUSLINE_COMPONENT_AS(LevelController, "gameplay") {
  t.fields("level", 1, 40, &LevelController::levels);
  t.field("scene1", &LevelController::mode1_environment);
  t.field("scene1road", &LevelController::mode1_roads);
  t.field("scene2", &LevelController::mode2_environment);
  t.field("scene3", &LevelController::mode3_environment);
  t.field("parkbtn", &LevelController::parking_controls);
  t.field("parkingblocks", &LevelController::parking_bays);
  // Gives the names "d1" to "d10", one for each array element.
  t.fields("d", 1, 10, &LevelController::intro_panels);
  t.field("cube", &LevelController::opening_cover);
  // The environments of modes 1 to 3 are keyed "scene1" to "scene3"; mode 4 leaves that pattern,
  // so a search for "scene4" finds nothing here.
  t.field("Environmnt_mode4", &LevelController::mode4_environment);
  // The markers are three separate members, hence three single entries; fields() binds the
  // elements of one array member.
  t.field("par1", &LevelController::route_marker1);
  t.field("par2", &LevelController::route_marker2);
  t.field("par3", &LevelController::route_marker3);
  t.field("gudluck", &LevelController::good_luck_sign);
  t.field("left", &LevelController::turn_sign);
  t.fields("tuorist", 1, 11, &LevelController::tourists);
  // Shares its prefix with the tourists above, and the closing "d" keeps the two sets of names
  // apart. This range ends at 10 while the tourists run to 11, so the last tourist has no
  // destination under the same number.
  t.fields("tuorist", 1, 10, &LevelController::tourist_destinations, 0, "d");
  t.field("c1", &LevelController::passenger_look_target);
  t.fields("anim", 1, 11, &LevelController::tourist_animators);
  t.field("rcam", &LevelController::stop_camera);
  t.field("lcam", &LevelController::other_stop_camera);
  t.field("rcccam", &LevelController::driving_camera);
  t.field("pausepanel", &LevelController::pause_panel);
  t.field("dirlight", &LevelController::daylight);
  t.field("spotlight", &LevelController::night_lights);
  t.field("dbtn", &LevelController::day_button);
  t.field("nbtn", &LevelController::night_button);
  t.field("m1", &LevelController::day_sky);
  t.field("m2", &LevelController::night_sky);
  // The plain name is the drop-off holder and the numbered one the boarding holder; the sequences
  // "descoin" and "descoin1" keep the same pairing.
  t.field("sound", &LevelController::dropoff_sound_holder);
  t.field("sound1", &LevelController::boarding_sound_holder);
  t.field("Advertisement_Panel", &LevelController::advert_panel);
  t.field("fire", &LevelController::fire_mission);
  t.field("gym", &LevelController::gym_mission);
  t.field("fire_particles", &LevelController::fire_particles);
  t.field("rcc_convas_gp", &LevelController::driving_controls);
  t.field("insructions_panel", &LevelController::instructions_panel);
  t.field("alert_image", &LevelController::alert_image);
  t.field("instructions_text", &LevelController::instructions_text);
  t.field("alert_text", &LevelController::alert_text);
  t.field("seat_button", &LevelController::seat_button);
  t.field("Cut_scene_32", &LevelController::refuel_cut_scene);
  t.field("refuel_btn", &LevelController::refuel_button);
  t.field("BUSES_GAMEPLAY", &LevelController::buses);
  t.field("strating_point", &LevelController::start_points);
  t.field("BUS_NUMBER", &LevelController::bus_number);
  t.field("LEVEL_NUMBER", &LevelController::level_number);
  t.field("instructions", &LevelController::level_instructions);
  t.handler("instruc_off", &LevelController::close_instructions);
  t.handler("pause", &LevelController::pause);
  t.handler("resume", &LevelController::resume);
  t.handler("restart", &LevelController::restart);
  t.handler("home", &LevelController::home);
  t.handler("ok", &LevelController::close_intro_panels);
  t.handler("nightmode", &LevelController::switch_to_night);
  t.handler("daymode", &LevelController::switch_to_day);
  t.handler("gp_buttons", &LevelController::level_button);
  t.sequence("dcam1", &LevelController::end_drop_camera);
  t.sequence("descoin", &LevelController::clear_dropoff_sound);
  t.sequence("descoin1", &LevelController::clear_boarding_sound);
  t.sequence("delay_fire", &LevelController::end_fire_mission);
  t.sequence("DELAY_ALRT", &LevelController::hide_alert);
  // Not the same entry as the handler "pause", which is bound to a different method.
  t.sequence("PauseDelay", &LevelController::advert_then_pause);
  t.sequence("delay_finish", &LevelController::finish_after_refuel);
}
