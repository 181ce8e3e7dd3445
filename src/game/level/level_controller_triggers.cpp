// The bus's answers to its trigger contacts, and the sequences they start.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/i18n.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "game/level/level_controller.h"
#include "game/props/upright.h"
#include "game/progress/saved_keys.h"
#include "game/progress/tags.h"

namespace busline {

namespace {

/// What one of the ten stops uses besides its own passengers (`tourists`, `tourist_destinations`
/// and `tourist_animators` at the stop's index); the stops differ only in these.
struct StopRow {
  ObjRef LevelController::*pick_camera;
  bool walks;  ///< false: stop 1 starts no walk, and its second passenger turns too
  const char* boarding_name;
  ObjRef LevelController::*drop_camera;
};

using G = LevelController;
/// The second passenger of pick-up point 1 ("tuorist11").
constexpr size_t kSecondAtStop1 = 10;
const StopRow kStops[10] = {
    {&G::stop_camera, false, "Civilian_Female02", &G::stop_camera},
    {&G::stop_camera, true, "Civilian_Female021", &G::other_stop_camera},
    {&G::other_stop_camera, true, "Civilian_Female01", &G::stop_camera},
    {&G::stop_camera, true, "Civilian_Male01", &G::other_stop_camera},
    {&G::other_stop_camera, true, "Model_F_Grandmother", &G::other_stop_camera},
    {&G::other_stop_camera, true, "Civilian_Mother", &G::stop_camera},
    {&G::other_stop_camera, true, "Model_M_Salesman_01", &G::stop_camera},
    {&G::other_stop_camera, true, "Civilian_Mother1", &G::other_stop_camera},
    {&G::other_stop_camera, true, "NewsReader", &G::other_stop_camera},
    {&G::stop_camera, true, "Prisoner_02", &G::stop_camera},
};

/// Alert texts of the mode-4 missions, by level; other levels keep the label's text.
const char* alert_for_level(int level) {
  switch (level) {
    case 31: return TR_MARK("LET THE POLICE CHASE TEXI");
    case 33: return TR_MARK("FIRE ALERT BE CAREFULL");
    case 34: return TR_MARK("ENJOY THE FITNESS");
    case 35: return TR_MARK("WAIT FOR THE BUSES FOR PARKING SPACE");
    case 36: return TR_MARK("WAIT FOR ABULANCE TO CROSS THE ROAD");
    case 37: return TR_MARK("ROAD BLOCKED WAIT FOR CARANE TO CLEAR THE ROAD");
    case 38: return TR_MARK("SCHOOL AHEAD WAIT FOR CHILDRENS TO CORSS THE ROAD");
    case 39: return TR_MARK("BE CAREFULL FROM THE FAST MOVING TEXI");
    case 40: return TR_MARK("DRIVE SLOWLEY,ENTRING AIRPORT");
    default: return nullptr;
  }
}

void enable_sound(GameObject& o) {
  if (AudioSource* s = o.get_component<AudioSource>()) s->set_enabled(true);
}

constexpr const char* kWalk = "walk";
constexpr double kDropCameraTime = 3.0;   // s before level 1 completes after a drop-off
constexpr double kDestinationLife = 1.0;  // s
constexpr double kPassengerLife = 0.7;    // s
constexpr double kAlertTime = 3.0;        // s

}  // namespace

void LevelController::fail_at_boundary(const GameObject& boundary) {
  if (!fail) {
    // Where the boundary met the bus, as the driver sees it: the side of the bus facing the
    // nearest point of the boundary's box (a wall's centre may lie far along the road).
    const GameObject& bus = game_object();
    Vec3 nearest = boundary.position();
    if (const BoxCollider* box = boundary.get_component<BoxCollider>()) {
      const Vec3 scale = boundary.lossy_scale();
      const Vec3 half{box->size.x * scale.x / 2, box->size.y * scale.y / 2, box->size.z * scale.z / 2};
      const Vec3 centre = boundary.transform_point(box->center);
      Vec3 local = boundary.rotation().inverse().rotate(bus.position() - centre);
      local = {std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
               std::clamp(local.z, -half.z, half.z)};
      nearest = centre + boundary.rotation().rotate(local);
    }
    const Vec3 to = nearest - bus.position();
    const Vec3 ahead = bus.forward(), right = bus.right();
    const float a = to.x * ahead.x + to.z * ahead.z, r = to.x * right.x + to.z * right.z;
    const char* where = std::fabs(a) >= std::fabs(r) ? (a >= 0 ? " ahead" : " behind") : (r >= 0 ? " on the right" : " on the left");
    fail_reason = std::string("The bus touched the boundary") + where;
  }
  fail = true;
}

void LevelController::on_trigger_enter(GameObject& other) {
  // Every check runs: an object that matches several gets every answer, in this order.
  // A hidden or destroyed touched object keeps its tag and name for the later checks.
  const std::string& tag = other.tag();
  const std::string& name = other.name();
  for (int s = 0; s < 10; ++s) {
    const StopRow& row = kStops[s];
    if (tag == tags::pick_point(s + 1)) {
      other.destroy();
      freeze(true);  // velocity kept: the body only stops following physics
      driving_camera.set_active(false);
      (this->*row.pick_camera).set_active(true);
      const auto at = static_cast<size_t>(s);
      if (row.walks)
        if (Animator* a = tourist_animators[at].get()) a->set_bool(kWalk, true);
      if (GameObject* target = passenger_look_target.get()) {
        // In order: the stop's passenger, then (stop 1 only) the second one beside it.
        if (GameObject* p = tourists[at].get()) turn_to_face(*p, target->position());
        if (!row.walks)
          if (GameObject* p = tourists[kSecondAtStop1].get()) turn_to_face(*p, target->position());
      }
    }
    if (name == row.boarding_name) {
      enable_sound(other);
      boarding_sound_holder = ObjRef(&other);
      start_sequence(clear_boarding_sound());
      (this->*row.pick_camera).set_active(false);
      driving_camera.set_active(true);
      freeze(false);
    }
    if (tag == tags::destination(s + 1)) {
      enable_sound(other);
      if (Rigidbody* rb = body()) {
        rb->set_velocity({0, 0, 0});
        rb->set_kinematic(true);
      }
      dropoff_sound_holder = ObjRef(&other);
      start_sequence(clear_dropoff_sound());
      driving_camera.set_active(false);
      (this->*row.drop_camera).set_active(true);
      tourist_destinations[static_cast<size_t>(s)].set_active(true);
      start_sequence(end_drop_camera());
    }
  }

  if (tag == tags::Boundary) fail_at_boundary(other);
  if (tag == tags::Finish) complete = true;
  if (tag == tags::GoodLuck) {
    good_luck_sign.set_active(false);
    route_marker1.set_active(true);
    route_marker2.set_active(true);
    route_marker3.set_active(true);
  }
  if (tag == tags::Enter) turn_sign.set_active(true);
  if (tag == tags::Exit) turn_sign.set_active(false);
  if (tag == tags::Arrow) other.destroy();
  if (tag == tags::Finish32) {
    other.set_active(false);
    game_object().set_active(false);
    driving_camera.set_active(false);
    // The bus is hidden for the cut scene: nothing is left to drive, so the pedals go too.
    driving_controls.set_active(false);
    refuel_cut_scene.set_active(true);
    // A bus number beyond the copies shows none.
    refuel_cut_scene.child(2).child(prefs().get_int(keys::BusNo)).set_active(true);
    refuel_button.set_active(true);
  }
  if (tag == tags::Fire || tag == tags::Gym) {
    other.set_active(false);
    freeze(true);
    driving_camera.set_active(false);
    driving_controls.set_active(false);
    (tag == tags::Fire ? fire_mission : gym_mission).set_active(true);
    start_sequence(end_fire_mission());
  }
  if (tag == tags::Alert) {
    other.set_active(false);
    alert_image.set_active(true);
    start_sequence(hide_alert());
    if (const char* text = alert_for_level(prefs().get_int(keys::Level)))
      if (alert_text) alert_text->text = text;
  }
}

Sequence LevelController::end_drop_camera() {
  co_await wait(kDropCameraTime);
  if (level_number == 1) complete = true;
}

Sequence LevelController::clear_dropoff_sound() {
  co_await wait(kDestinationLife);
  dropoff_sound_holder.destroy();  // whatever the slot holds now: a later drop-off replaces it
}

Sequence LevelController::clear_boarding_sound() {
  co_await wait(kPassengerLife);
  boarding_sound_holder.destroy();
}

Sequence LevelController::hide_alert() {
  co_await wait(kAlertTime);
  alert_image.set_active(false);
}

Sequence LevelController::end_fire_mission() {
  co_await wait(10.0);
  fire_particles.set_active(false);
  co_await wait(2.0);
  fire_mission.child(1).set_active(false);
  gym_mission.set_active(false);
  driving_camera.set_active(true);
  driving_controls.set_active(true);
  freeze(false);
  co_await wait(3.0);
  fire_mission.child(0).child(0).set_active(false);
}

}  // namespace busline
