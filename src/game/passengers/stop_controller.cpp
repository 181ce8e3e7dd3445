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

PassengerAI* walker(const ObjRef& passenger) {
  GameObject* p = passenger.get();
  return p ? p->get_component<PassengerAI>() : nullptr;
}
}  // namespace

const StopController::BoardingRow* StopController::boarding_row(int32_t level) {
  static const BoardingRow rows[] = {
      {31, "1", &StopController::delay_anim1}, {33, "2", &StopController::delay_anim},
      {37, "3", &StopController::delay_anim3}, {38, "3", &StopController::delay_anim3},
      {34, "4", &StopController::delay_anim4}, {36, "4", &StopController::delay_anim4},
      {39, "4", &StopController::delay_anim4}, {40, "4", &StopController::delay_anim4},
  };
  for (const BoardingRow& r : rows)
    if (r.level == level) return &r;
  return nullptr;
}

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

void StopController::start() { level_num_cc_n = prefs().get_int(keys::Level); }

void StopController::freeze(bool frozen) const {
  if (auto* body = get_component<Rigidbody>()) body->set_kinematic(frozen);
}

void StopController::set_doors(bool open) const {
  if (GameObject* doors = Bus_Doors.get())
    if (auto* anim = doors->get_component<Animator>()) anim->set_bool("doors", open);
}

void StopController::hide_driving_view() const {
  rcc_convas_cc.set_active(false);
  Rcc_camera_cc.set_active(false);
}

void StopController::on_trigger_enter(GameObject& other) {
  ObjRef marker(&other);
  // A removed marker goes at the end of the frame and so never answers a later contact;
  // scenario markers are only hidden and answer again if something shows them.
  // The tag is read again for every row; rows are independent, as authored.
  if (other.compare_tag(tags::PickPoint1)) {
    marker.destroy();
    play(pick);
    rcc_convas_cc.set_active(false);
    freeze(true);
    set_doors(true);
    start_sequence(delay_ai());
    Rcc_camera_cc.set_active(false);
    camera_pick_drop.set_active(true);
  }
  if (other.compare_tag(tags::Destination1)) {
    marker.destroy();
    play(drop);
    rcc_convas_cc.set_active(false);
    freeze(true);
    set_doors(true);
    start_sequence(delay_ai_drop());
    Rcc_camera_cc.set_active(false);
    camera_pick_drop.set_active(true);
  }
  if (other.compare_tag(tags::Stop)) {
    marker.destroy();
    freeze(true);
    Rcc_camera_cc.set_active(false);
    rcc_convas_cc.set_active(false);
    cut_scene_bus_stop.set_active(true);
    start_sequence(delay_stop());
  }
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
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::Carane)) {
    marker.set_active(false);
    hide_driving_view();
    carane_cut_scene.child(1).set_active(true);
    enable_animator(carane_cut_scene.get());
    freeze(true);
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::School)) {
    marker.set_active(false);
    hide_driving_view();
    school_cut_scene.set_active(true);
    school_cut_scene.child(2).set_active(true);
    enable_animator(school_cut_scene.get());
    freeze(true);
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::Texi)) {
    marker.set_active(false);
    hide_driving_view();
    texi_cut_scene.set_active(true);
    texi_cut_scene.child(3).set_active(true);
    enable_animator(texi_cut_scene.parent().get());
    freeze(true);
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::Airport)) {
    marker.set_active(false);
    hide_driving_view();
    airport_enter.set_active(true);
    freeze(true);
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::Airport2)) {
    marker.set_active(false);
    hide_driving_view();
    airport.parent().set_active(true);
    airport.set_active(true);
    freeze(true);
    start_sequence(delay_stop());
  }
  if (other.compare_tag(tags::Police)) {
    marker.set_active(false);
    hide_driving_view();
    police_cut_scene.set_active(true);
    freeze(true);
    start_sequence(delay_stop());
  }
}

Sequence StopController::delay_stop() {
  co_await wait(kCutSceneSeconds);
  freeze(false);
  // Whichever marker started it, every cut scene's actor is put away.
  cut_scene_bus_stop.child(2).set_active(false);
  hospital_cut_scene.child(0).set_active(false);
  carane_cut_scene.child(1).set_active(false);
  school_cut_scene.child(2).set_active(false);
  texi_cut_scene.child(3).set_active(false);
  airport_enter.child(2).set_active(false);
  airport.parent().set_active(false);
  drop_35.set_active(true);
  police_cut_scene.child(2).set_active(false);
  Rcc_camera_cc.set_active(true);
  rcc_convas_cc.set_active(true);
}

Sequence StopController::delay_ai() {
  co_await wait(kDoorsOpenToWalk);
  for (const ObjRef& p : passengers)
    if (PassengerAI* w = walker(p)) w->MoveToward();
  for (const ObjRef& p : lvl1_10passengers)
    if (PassengerAI* w = walker(p)) w->MoveToward();
  co_await wait(kBoardingWalkSeconds);
  set_doors(false);
  co_await wait(kDoorsCloseToDrive);
  freeze(false);
  Rcc_camera_cc.set_active(true);
  rcc_convas_cc.set_active(true);
  camera_pick_drop.set_active(false);
  play(Welcome);
  if (const BoardingRow* row = boarding_row(level_num_cc_n)) {
    if (Text* label = paseenger_text.get()) label->text = row->label;
    animation_seat.set_active(true);
    start_sequence((this->*row->seat)());
  }
}

Sequence StopController::delay_ai_drop() {
  co_await wait(kDoorsOpenToWalk);
  for (const ObjRef& p : lvl1_10passengers)
    if (PassengerAI* w = walker(p)) w->MoveToward_drop();
  for (int index : alighting_entries(level_num_cc_n)) {
    if (static_cast<size_t>(index) >= passengers.size()) continue;
    if (PassengerAI* w = walker(passengers[static_cast<size_t>(index)])) w->MoveToward_drop();
  }
  co_await wait(kAlightingWalkSeconds);
  set_doors(false);
  co_await wait(kDoorsCloseToEnd);
  // The bus stays frozen under the stop camera; the level controller changes scene.
  LevelController::complete = true;
}

// Seat sequences: 1.4 s of seat animation per passenger on the label.
Sequence StopController::delay_anim1() {
  co_await wait(1.4);
  animation_seat.set_active(false);
}

Sequence StopController::delay_anim() {
  co_await wait(2.8);
  animation_seat.set_active(false);
}

Sequence StopController::delay_anim3() {
  co_await wait(4.2);
  animation_seat.set_active(false);
}

Sequence StopController::delay_anim4() {
  co_await wait(5.6);
  // A documented trace line, kept word for word (nothing reads it): the fourth, longest seat
  // wait is over.
  log_info("4");
  animation_seat.set_active(false);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(StopController, "bus_collision_new") {
  t.field("level_num_cc_n", &StopController::level_num_cc_n);
  t.field("Bus_Doors", &StopController::Bus_Doors);
  t.field("camera_pick_drop", &StopController::camera_pick_drop);
  t.field("Rcc_camera_cc", &StopController::Rcc_camera_cc);
  t.field("rcc_convas_cc", &StopController::rcc_convas_cc);
  t.field("cut_scene_bus_stop", &StopController::cut_scene_bus_stop);
  t.field("drop_35", &StopController::drop_35);
  t.field("hospital_cut_scene", &StopController::hospital_cut_scene);
  t.field("carane_cut_scene", &StopController::carane_cut_scene);
  t.field("school_cut_scene", &StopController::school_cut_scene);
  t.field("texi_cut_scene", &StopController::texi_cut_scene);
  t.field("airport_enter", &StopController::airport_enter);
  t.field("airport", &StopController::airport);
  t.field("police_cut_scene", &StopController::police_cut_scene);
  t.field("passengers", &StopController::passengers);
  t.field("lvl1_10passengers", &StopController::lvl1_10passengers);
  t.field("paseenger_text", &StopController::paseenger_text);
  t.field("animation_seat", &StopController::animation_seat);
  t.field("Welcome", &StopController::Welcome);
  t.field("drop", &StopController::drop);
  t.field("pick", &StopController::pick);
  t.sequence("delay_stop", &StopController::delay_stop);
  t.sequence("delay_ai", &StopController::delay_ai);
  t.sequence("delay_ai_drop", &StopController::delay_ai_drop);
  t.sequence("delay_anim", &StopController::delay_anim);
  t.sequence("delay_anim1", &StopController::delay_anim1);
  t.sequence("delay_anim3", &StopController::delay_anim3);
  t.sequence("delay_anim4", &StopController::delay_anim4);
}
