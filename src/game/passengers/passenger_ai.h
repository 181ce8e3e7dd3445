#pragma once
// A passenger walker: idle until the stop controller tells it to walk, then
// heads for entry 0 and entry 1 of its path, boarding the driven bus on the way.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/sequence.h"

namespace busline {

class PassengerAI : public Component {
 public:
  /// The path being walked; as authored, bus 0's boarding path (and the fallback for unknown buses).
  std::vector<ObjRef> path;
  /// Boarding paths of buses 1 to 6 (element 0 is bus 1's).
  std::array<std::vector<ObjRef>, 6> boarding_paths;
  /// Alighting paths of buses 0 to 6 (element N is bus N's).
  std::array<std::vector<ObjRef>, 7> alighting_paths;
  /// Walking speed, m/s.
  float walking_speed = 1;
  /// Arrival radius, m: a waypoint is reached when strictly closer than this.
  float arrival_radius = 0.5f;
  /// Walking switch; never cleared by the walker.
  bool walking = false;
  /// The walker's own object (set at start): it moves, animates and joins the bus.
  ObjRef figure;
  /// Index of the target in `path`; 0, then 1 from the first arrival on.
  int32_t target_index = 0;

  void start() override;
  void update() override;

  /// Starts walking the boarding path.
  void start_walking();
  /// Turns to the driven bus's alighting path; walking state and target index stay.
  void take_alighting_path();

  /// Stops the walk animation a second after an arrival.
  Sequence stop_walk_animation();

 private:
  void set_walk(bool on) const;
};

}  // namespace busline
