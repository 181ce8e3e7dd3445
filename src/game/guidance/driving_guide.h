#pragma once
// The driving screen's guidance: the objective, the next place with its direction and distance,
// the speedometer, and a word while the controls are taken away (boarding, cut scenes).
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

class Vehicle;

class DrivingGuide : public Component {
 public:
  /// Text label: what to do now.
  ObjRef objective;
  /// Text label: the next place, an arrow towards it and its distance.
  ObjRef next_target;
  /// Text label: the bus's speed.
  ObjRef speedometer;
  /// Panel with a text label (on it or its first child), shown while the bus is held without controls.
  ObjRef waiting;
  /// The on-screen driving controls; hidden while a stop or cut scene has the bus.
  ObjRef controls;
  /// The horn, sounded with key "h" while driving.
  CompRef<AudioSource> horn;
  /// Text label of mode 4's passenger count, and the caption shown under it once it has a number.
  ObjRef passenger_count;
  ObjRef passenger_caption;

  void update() override;

  /// Backwards faster than this (km/h) reads as reversing.
  static constexpr float kReverseShownKmh = 0.5f;
  /// What the speedometer says for `v`: "23 km/h", or "R  -6 km/h" while it reverses.
  static std::string speed_line(const Vehicle& v);

  /// The arrow (one of four) pointing from a heading to a target, both angles in degrees about +y.
  static const char* arrow_for(double bearing_deg);

 private:
  /// "3 / 5": of the passengers this stop moves, how many are in their seats (boarding) or off
  /// the bus (alighting); empty while none has started walking.
  std::string passenger_progress(GameObject& bus, bool held_now);

  /// What to say if the bus is held: the wait text of the last place that was next.
  std::string held_text_;
  /// Riders seated when the bus was last taken over by a stop: those are the ones who alight.
  std::vector<ObjRef> riders_at_hold_;
  /// Walkers already walking then (told at an earlier stop): not boarding here.
  std::vector<ObjRef> walking_at_hold_;
  bool was_held_ = false;
  bool horn_key_was_down_ = false;
};

}  // namespace busline
