/*
 * Each frame this writes the driving screen's labels from the state of the level in play. update()
 * finds the chosen bus and the shown level's route, then treats the bus as driven while both it
 * and the on-screen controls are shown, and as possibly held otherwise. While driving it keeps a
 * copy of the next place's wait text, and that copy is what the banner shows once the controls go.
 * passenger_progress() has to be called on free frames too, because that is how it notices where
 * one hold ends and the next begins.
 */
#include "game/guidance/driving_guide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/guidance/level_guide.h"
#include "game/level/level_controller.h"
#include "game/passengers/passenger_ai.h"
#include "game/passengers/seated_pose.h"
#include "game/passengers/stop_controller.h"

namespace busline {

namespace {

// The object's own Text wins over its first child's. An unset reference or an object without a
// label is passed over silently.
void say(const ObjRef& o, const std::string& text) {
  GameObject* g = o.get();
  if (!g) return;
  Text* t = g->get_component<Text>();
  if (!t && g->child(0)) t = g->child(0)->get_component<Text>();
  if (t) t->text = text;
}

// Null for an index outside the list, including the -1 from LevelGuide::next(), so a list shorter
// than the targets just leaves its label out.
template <class T>
const T* at(const std::vector<T>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// The waiting banner with its count, as the catalogues know it (the drawing puts the numbers in).
[[maybe_unused]] constexpr const char* kCountedWaits[] = {TR_MARK("PASSENGERS BOARDING  {n} / {n} - PLEASE WAIT"),
                                                          TR_MARK("PASSENGERS GETTING OFF  {n} / {n} - PLEASE WAIT")};

/// "PASSENGERS BOARDING - PLEASE WAIT" with "3 / 5" after its first part.
std::string with_count(const std::string& text, const std::string& count) {
  // "PASSENGERS BOARDING - PLEASE WAIT" with "3 / 5" becomes "PASSENGERS BOARDING  3 / 5 - PLEASE
  // WAIT"; a text without a dash gets the count at its end.
  const size_t dash = text.find(" - ");
  if (dash == std::string::npos) return text + "  " + count;
  return text.substr(0, dash) + "  " + count + text.substr(dash);
}

}  // namespace

// The first held frame records who is seated and who is walking; later frames of the same hold
// compare against that record. A call with held_now false ends the hold, so the next one records
// afresh.
std::string DrivingGuide::passenger_progress(GameObject& bus, bool held_now) {
  const StopController* stop = bus.get_component<StopController>();
  auto seated = [](GameObject* o) {
    const SeatedPose* p = o ? o->get_component<SeatedPose>() : nullptr;
    return p && p->seated();
  };
  auto aboard = [](GameObject* o) {
    const SeatedPose* p = o ? o->get_component<SeatedPose>() : nullptr;
    return p && p->aboard();
  };
  if (!held_now) {
    was_held_ = false;
    return {};
  }
  if (!stop) return {};
  // Shown passengers of both lists, each once even when listed twice, or the totals would be too
  // high.
  std::vector<GameObject*> walkers;
  for (const auto* list : {&stop->slot_passengers, &stop->round_trip_passengers})
    for (const ObjRef& p : *list)
      if (GameObject* o = p.get(); o && o->active_in_hierarchy() &&
                                   std::find(walkers.begin(), walkers.end(), o) == walkers.end())
        walkers.push_back(o);
  if (!was_held_) {
    // The stop has just taken the bus: whoever sits now is a rider (and may get off here); who
    // walks already is not this stop's to board.
    was_held_ = true;
    riders_at_hold_.clear();
    walking_at_hold_.clear();
    for (GameObject* o : walkers) {
      if (seated(o)) riders_at_hold_.push_back(ObjRef(o));
      const PassengerAI* w = o->get_component<PassengerAI>();
      if (w && w->walking) walking_at_hold_.push_back(ObjRef(o));
    }
  }
  int moving = 0, done = 0;
  // One rider seated at the start makes the whole hold count as alighting; boarding is counted
  // only when the bus arrived with nobody seated.
  if (!riders_at_hold_.empty()) {
    // Alighting: the riders who have left their seats and walked back to the door.
    for (const ObjRef& r : riders_at_hold_) {
      const PassengerAI* w = r ? r->get_component<PassengerAI>() : nullptr;
      if (!w) continue;
      ++moving;
      if (!aboard(r.get())) ++done;
    }
    // Alighting shows no count until the first rider is off, while boarding can start at "0 / 5"
    // as soon as someone walks.
    if (done == 0) return {};
  } else {
    // Boarding: the walkers told to walk, and those of them already in a seat.
    for (GameObject* o : walkers) {
      const PassengerAI* w = o->get_component<PassengerAI>();
      if (!w || !w->walking) continue;
      if (std::any_of(walking_at_hold_.begin(), walking_at_hold_.end(), [o](const ObjRef& r) { return r.get() == o; }))
        continue;
      ++moving;
      if (seated(o)) ++done;
    }
  }
  if (moving == 0) return {};
  return std::to_string(done) + " / " + std::to_string(moving);
}

const char* DrivingGuide::arrow_for(double bearing_deg) {
  // Wrapping comes first so that 350 reads as -10 (ahead) and 270 as -90 (left). Exactly 45 still
  // counts as ahead and exactly 135 as behind.
  double a = std::remainder(bearing_deg, 360.0);  // -180..180, positive: to the right
  if (std::fabs(a) <= 45) return "\xE2\x86\x91";   // ↑
  if (std::fabs(a) >= 135) return "\xE2\x86\x93";  // ↓
  return a > 0 ? "\xE2\x86\x92" : "\xE2\x86\x90";  // → ←
}

void DrivingGuide::update() {
  LevelController* level = LevelController::instance.get();
  if (!level) return;
  GameObject* bus = nullptr;
  if (level->bus_number >= 0 && static_cast<size_t>(level->bus_number) < level->buses.size())
    bus = level->buses[static_cast<size_t>(level->bus_number)].get();
  const LevelGuide* route = nullptr;
  // The first shown level root that carries a LevelGuide wins; a shown root without one does not
  // end the search.
  for (int n = 1; n <= 40 && !route; ++n)
    if (GameObject* root = level->level_root(n).get(); root && root->active_in_hierarchy())
      route = root->get_component<LevelGuide>();

  const bool driving = controls.active_in_hierarchy() && bus && bus->active_in_hierarchy();
  const bool horn_key = input().key("h");
  if (horn_key && !horn_key_was_down_ && driving && horn) horn->play();
  // Remembered on frames without driving too, so a key held through a stop does not sound the horn
  // when the controls return.
  horn_key_was_down_ = horn_key;
  const int k = route ? route->next() : -1;
  // Refreshed only while driving: once the stop's marker has fired, next() already names a later
  // place, whose wait text would be the wrong one. A place without a wait text clears the copy, so
  // no banner shows there.
  if (driving) {
    const std::string* w = route ? at(route->waits, k) : nullptr;
    held_text_ = w ? *w : std::string();
  }
  // The word shows while a stop or cut scene has the bus and the controls; the rest while driving.
  const bool held = !driving && !held_text_.empty() && !LevelController::fail && !LevelController::complete;
  waiting.set_active(held);
  if (held) {
    const std::string progress = bus ? passenger_progress(*bus, true) : std::string();
    say(waiting, progress.empty() ? held_text_ : with_count(held_text_, progress));
  } else if (bus) {
    passenger_progress(*bus, false);
  }
  if (GameObject* count = passenger_count.get()) {
    const Text* t = count->get_component<Text>();
    passenger_caption.set_active(t && !t->text.empty());
  }

  const std::string* goal = route ? at(route->objectives, k) : nullptr;
  objective.set_active(driving && goal);
  if (goal) say(objective, *goal);

  const ObjRef* target = route ? at(route->targets, k) : nullptr;
  next_target.set_active(driving && target);
  if (driving && target && target->get()) {
    // Both angles are measured in the ground plane from +z towards +x, height ignored. Their
    // difference may leave -180..180: a target at 170 with the bus heading -170 gives 340, which
    // arrow_for() wraps to -20, an arrow ahead.
    const Vec3 to = (*target)->position() - bus->position();
    const Vec3 ahead = bus->rotation().rotate(Vec3{0, 0, 1});
    const double bearing = std::atan2(to.x, to.z) - std::atan2(ahead.x, ahead.z);
    const double metres = std::hypot(to.x, to.z);
    const std::string* label = at(route->labels, k);
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.0f", metres);
    say(next_target, trf("{place}  {arrow} {metres} m", {{"place", label ? tr(*label) : std::string()},
                                                          {"arrow", arrow_for(bearing * 180 / M_PI)},
                                                          {"metres", distance}}));
  }

  const Vehicle* v = bus ? bus->get_component<Vehicle>() : nullptr;
  speedometer.set_active(driving && v);
  if (driving && v) say(speedometer, speed_line(*v));
}

std::string DrivingGuide::speed_line(const Vehicle& v) {
  // The sign comes from forward_kmh and the number from the rounded speed_kmh. The check for a
  // number above 0 keeps "-0" off the display.
  const long kmh = std::lround(v.speed_kmh);
  // Backwards the readout says so: R and a minus, as a reversing camera's overlay would.
  if (v.forward_kmh < -kReverseShownKmh && kmh > 0) return "R  " + trf("{speed} km/h", {{"speed", "-" + std::to_string(kmh)}});
  return trf("{speed} km/h", {{"speed", std::to_string(kmh)}});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(DrivingGuide, "guide") {
  t.field("objective", &DrivingGuide::objective);
  t.field("next_target", &DrivingGuide::next_target);
  t.field("speedometer", &DrivingGuide::speedometer);
  t.field("waiting", &DrivingGuide::waiting);
  t.field("controls", &DrivingGuide::controls);
  t.field("horn", &DrivingGuide::horn);
  t.field("passenger_count", &DrivingGuide::passenger_count);
  t.field("passenger_caption", &DrivingGuide::passenger_caption);
}
