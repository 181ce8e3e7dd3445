/*
 * Turns trigger contacts into timed stops. on_trigger_enter matches the marker's tag, freezes the
 * bus and, except at the level-35 finish, takes the driving view away and starts a sequence that
 * runs on across frames. end_cut_scene_stop and board_passengers undo the freeze and restore the
 * view themselves; let_passengers_off does neither and ends by setting LevelController::complete.
 * level_number, read in start, picks the boarding row and the alighting indices, so start has to
 * run before a passenger stop.
 */
#include "game/passengers/stop_controller.h"

#include <string_view>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/level/level_controller.h"
#include "game/passengers/passenger_ai.h"
#include "game/progress/saved_keys.h"
#include "game/progress/tags.h"

namespace busline {

namespace {
// Stop timings, game seconds.
constexpr double kCutSceneSeconds = 8;      ///< a cut-scene stop holds the bus this long
constexpr double kDoorsOpenToWalk = 3;      ///< doors open before passengers move
constexpr double kBoardingWalkSeconds = 9;  ///< passengers walk in before the doors close
constexpr double kDoorsCloseToDrive = 3;    ///< doors close before the bus is released
constexpr double kAlightingWalkSeconds = 3; ///< passengers walk out before the doors close
constexpr double kDoorsCloseToEnd = 1;      ///< doors close before the level completes

void play(const CompRef<AudioSource>& source) {
  if (AudioSource* s = source.get()) s->play();
}

void enable_animator(GameObject* object) {
  if (!object) return;
  if (auto* anim = object->get_component<Animator>()) anim->set_enabled(true);
}

// Gives null both for a handle with no object and for an object without a PassengerAI, so one test
// in the callers' loops covers both.
PassengerAI* walker(const ObjRef& passenger) {
  GameObject* p = passenger.get();
  return p ? p->get_component<PassengerAI>() : nullptr;
}
}  // namespace

// Returns the first match from the top, so the rows need no order but a level's second row would
// never be reached. Level 34 gives label "4" and the four-passenger wait; level 35 has no row and
// gives nullptr. The table is static, so the returned pointer stays valid.
const StopController::BoardingRow* StopController::boarding_row(int32_t level) {
  static const BoardingRow rows[] = {
      {31, "1", &StopController::hide_seats_after_one}, {33, "2", &StopController::hide_seats_after_two},
      {37, "3", &StopController::hide_seats_after_three}, {38, "3", &StopController::hide_seats_after_three},
      {34, "4", &StopController::hide_seats_after_four}, {36, "4", &StopController::hide_seats_after_four},
      {39, "4", &StopController::hide_seats_after_four}, {40, "4", &StopController::hide_seats_after_four},
  };
  for (const BoardingRow& r : rows)
    if (r.level == level) return &r;
  return nullptr;
}

// The numbers are positions in slot_passengers, so reordering that list changes who gets off. A
// level with no case gives an empty list, and then only round_trip_passengers alight.
std::vector<int> StopController::alighting_entries(int32_t level) {
  switch (level) {
    case 31: return {0};
    case 33: return {1, 2};
    case 34: return {3, 5};
    case 36: return {7, 9};
    case 37: return {10, 12};
    case 38: return {14, 16};
    case 39: return {18, 20};
    case 40: return {23, 25};
    default: return {};
  }
}

// Overwrites whatever the registered field held. The key is not read again here, so a later change
// of the saved level does not reach the per-level rows.
void StopController::start() { level_number = prefs().get_int(keys::Level); }

// A plain switch, not a count of holders: the latest call decides, so one freeze(false) frees the
// bus however often it was frozen.
void StopController::freeze(bool frozen) const {
  if (auto* body = get_component<Rigidbody>()) body->set_kinematic(frozen);
}

void StopController::set_doors(bool open) const {
  if (GameObject* door_object = doors.get())
    if (auto* anim = door_object->get_component<Animator>()) anim->set_bool("doors", open);
}

void StopController::hide_driving_view() const {
  driving_controls.set_active(false);
  driving_camera.set_active(false);
}

void StopController::on_trigger_enter(GameObject& other) {
  ObjRef marker(&other);
  // A removed marker goes at the end of the frame and so never answers a later contact;
  // scenario markers are only hidden and answer again if something shows them.
  // The tag is read again for every row; rows are independent, as authored.
  if (other.compare_tag(tags::PickPoint1)) {
    marker.destroy();
    play(pick_up_sound);
    driving_controls.set_active(false);
    freeze(true);
    set_doors(true);
    // The sequence opens with a 3 s wait, so the camera swap below is done before any passenger
    // moves.
    start_sequence(board_passengers());
    driving_camera.set_active(false);
    stop_camera.set_active(true);
  }
  if (other.compare_tag(tags::Destination1)) {
    marker.destroy();
    play(drop_off_sound);
    driving_controls.set_active(false);
    freeze(true);
    set_doors(true);
    start_sequence(let_passengers_off());
    driving_camera.set_active(false);
    stop_camera.set_active(true);
  }
  if (other.compare_tag(tags::Stop)) {
    marker.destroy();
    freeze(true);
    driving_camera.set_active(false);
    driving_controls.set_active(false);
    bus_stop_cut_scene.set_active(true);
    start_sequence(end_cut_scene_stop());
  }
  // No sequence here: the level completes on contact, with the driving view left as it was.
  if (other.compare_tag(tags::Finish35)) {
    marker.destroy();
    freeze(true);
    LevelController::complete = true;
  }
  if (other.compare_tag(tags::Hospital)) {
    marker.set_active(false);
    hide_driving_view();
    hospital_cut_scene.set_active(true);
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::Carane)) {
    marker.set_active(false);
    hide_driving_view();
    crane_cut_scene.child(1).set_active(true);
    enable_animator(crane_cut_scene.get());
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::School)) {
    marker.set_active(false);
    hide_driving_view();
    school_cut_scene.set_active(true);
    // end_cut_scene_stop hides child 2 but leaves the school object itself on, so a repeated stop
    // has to switch the child on again.
    school_cut_scene.child(2).set_active(true);
    enable_animator(school_cut_scene.get());
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::Texi)) {
    marker.set_active(false);
    hide_driving_view();
    taxi_cut_scene.set_active(true);
    taxi_cut_scene.child(3).set_active(true);
    enable_animator(taxi_cut_scene.parent().get());
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::Airport)) {
    marker.set_active(false);
    hide_driving_view();
    airport_entrance_cut_scene.set_active(true);
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::Airport2)) {
    marker.set_active(false);
    hide_driving_view();
    // The end of the stop hides this parent rather than the cut scene itself, so the parent must
    // be shown again each time.
    airport_cut_scene.parent().set_active(true);
    airport_cut_scene.set_active(true);
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
  if (other.compare_tag(tags::Police)) {
    marker.set_active(false);
    hide_driving_view();
    police_cut_scene.set_active(true);
    freeze(true);
    start_sequence(end_cut_scene_stop());
  }
}

// One sequence serves eight kinds of marker and is not told which started it, so a new cut scene
// needs its own clean-up line here. Nothing suspends after the single wait: the bus is freed and
// the driving view restored in the same step.
Sequence StopController::end_cut_scene_stop() {
  co_await wait(kCutSceneSeconds);
  freeze(false);
  // Whichever marker started it, every cut scene's actor is put away.
  bus_stop_cut_scene.child(2).set_active(false);
  hospital_cut_scene.child(0).set_active(false);
  crane_cut_scene.child(1).set_active(false);
  school_cut_scene.child(2).set_active(false);
  taxi_cut_scene.child(3).set_active(false);
  airport_entrance_cut_scene.child(2).set_active(false);
  airport_cut_scene.parent().set_active(false);
  shown_after_cut_scene.set_active(true);
  police_cut_scene.child(2).set_active(false);
  driving_camera.set_active(true);
  driving_controls.set_active(true);
}

// Runs on fixed times and does not ask whether the walkers have arrived. Counted from its start,
// passengers walk at 3 s, the doors close at 3 + 9 = 12 s and the bus is released at 15 s, so a
// longer walk needs a larger kBoardingWalkSeconds.
Sequence StopController::board_passengers() {
  co_await wait(kDoorsOpenToWalk);
  for (const ObjRef& p : slot_passengers)
    if (PassengerAI* w = walker(p)) w->start_walking();
  for (const ObjRef& p : round_trip_passengers)
    if (PassengerAI* w = walker(p)) w->start_walking();
  co_await wait(kBoardingWalkSeconds);
  set_doors(false);
  co_await wait(kDoorsCloseToDrive);
  freeze(false);
  driving_camera.set_active(true);
  driving_controls.set_active(true);
  stop_camera.set_active(false);
  play(welcome_sound);
  // The row's member pointer starts a separate sequence, so the seat animation plays while the bus
  // can already be driven. In level 33 the label reads "2" and hide_seats_after_two hides the
  // seats 2.8 s later.
  if (const BoardingRow* row = boarding_row(level_number)) {
    if (Text* label = passenger_count_text.get()) label->text = row->label;
    seat_animation.set_active(true);
    start_sequence((this->*row->seat)());
  }
}

// Takes 3 + 3 + 1 = 7 s from its start to level completion, again without checking that the
// walkers have finished.
Sequence StopController::let_passengers_off() {
  co_await wait(kDoorsOpenToWalk);
  for (const ObjRef& p : round_trip_passengers)
    if (PassengerAI* w = walker(p)) w->take_alighting_path();
  for (int index : alighting_entries(level_number)) {
    // Skips indices past the end of a shorter list: with 24 slot passengers, level 40 asks for 23
    // and 25, and only 23 gets off.
    if (static_cast<size_t>(index) >= slot_passengers.size()) continue;
    if (PassengerAI* w = walker(slot_passengers[static_cast<size_t>(index)])) w->take_alighting_path();
  }
  co_await wait(kAlightingWalkSeconds);
  set_doors(false);
  co_await wait(kDoorsCloseToEnd);
  // The bus stays frozen under the stop camera; the level controller changes scene.
  LevelController::complete = true;
}

// Seat sequences: 1.4 s of seat animation per passenger on the label.
Sequence StopController::hide_seats_after_one() {
  co_await wait(1.4);
  seat_animation.set_active(false);
}

Sequence StopController::hide_seats_after_two() {
  co_await wait(2.8);
  seat_animation.set_active(false);
}

Sequence StopController::hide_seats_after_three() {
  co_await wait(4.2);
  seat_animation.set_active(false);
}

Sequence StopController::hide_seats_after_four() {
  co_await wait(5.6);
  // A documented trace line, kept word for word (nothing reads it): the fourth, longest seat
  // wait is over.
  log_info("4");
  seat_animation.set_active(false);
}

}  // namespace busline

using namespace busline;

// The strings are lookup names, separate from the member names: "texi_cut_scene" binds
// taxi_cut_scene. Members can be renamed freely, but a string must keep its exact spelling for
// whatever looks it up.
BUSLINE_COMPONENT_AS(StopController, "bus_collision_new") {
  t.field("level_num_cc_n", &StopController::level_number);
  t.field("Bus_Doors", &StopController::doors);
  t.field("camera_pick_drop", &StopController::stop_camera);
  t.field("Rcc_camera_cc", &StopController::driving_camera);
  t.field("rcc_convas_cc", &StopController::driving_controls);
  t.field("cut_scene_bus_stop", &StopController::bus_stop_cut_scene);
  t.field("drop_35", &StopController::shown_after_cut_scene);
  t.field("hospital_cut_scene", &StopController::hospital_cut_scene);
  t.field("carane_cut_scene", &StopController::crane_cut_scene);
  t.field("school_cut_scene", &StopController::school_cut_scene);
  t.field("texi_cut_scene", &StopController::taxi_cut_scene);
  t.field("airport_enter", &StopController::airport_entrance_cut_scene);
  t.field("airport", &StopController::airport_cut_scene);
  t.field("police_cut_scene", &StopController::police_cut_scene);
  t.field("passengers", &StopController::slot_passengers);
  t.field("lvl1_10passengers", &StopController::round_trip_passengers);
  t.field("paseenger_text", &StopController::passenger_count_text);
  t.field("animation_seat", &StopController::seat_animation);
  t.field("Welcome", &StopController::welcome_sound);
  t.field("drop", &StopController::drop_off_sound);
  t.field("pick", &StopController::pick_up_sound);
  t.sequence("delay_stop", &StopController::end_cut_scene_stop);
  t.sequence("delay_ai", &StopController::board_passengers);
  t.sequence("delay_ai_drop", &StopController::let_passengers_off);
  // The numbering is uneven: the name without a digit is the two-passenger wait.
  t.sequence("delay_anim", &StopController::hide_seats_after_two);
  t.sequence("delay_anim1", &StopController::hide_seats_after_one);
  t.sequence("delay_anim3", &StopController::hide_seats_after_three);
  t.sequence("delay_anim4", &StopController::hide_seats_after_four);
}
