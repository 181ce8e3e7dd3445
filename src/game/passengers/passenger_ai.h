#pragma once
// A passenger walker: idle until the stop controller tells it to walk, then
// heads for entry 0 and entry 1 of its path, boarding the driven bus on the way.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/sequence.h"

namespace busline {

class PassengerAI : public Component {
 public:
  /// The path being walked; as authored, bus 0's boarding path (and the fallback for unknown buses).
  std::vector<ObjRef> waypoints;
  /// Boarding paths of buses 1 to 6.
  std::vector<ObjRef> waypoints_1, waypoints_2, waypoints_3, waypoints_4, waypoints_5, waypoints_6;
  /// Alighting path of bus 0.
  std::vector<ObjRef> waypoints_Back;
  /// Alighting paths of buses 1 to 4.
  std::vector<ObjRef> waypoints_1Back, waypoints_2Back, waypoints_3Back, waypoints_4Back;
  /// Alighting paths of buses 5 and 6.
  std::vector<ObjRef> waypoints5Back, waypoints6Back;
  /// Walking speed, m/s.
  float Speed = 1;
  /// Arrival radius, m: a waypoint is reached when strictly closer than this.
  float WPradius = 0.5f;
  /// Walking switch; never cleared by the walker.
  bool MoveTo = false;
  /// The walker's own object (set at start): it moves, animates and joins the bus.
  ObjRef Passenger;
  /// Index of the target in `waypoints`; 0, then 1 from the first arrival on.
  int32_t current = 0;

  void start() override;
  void update() override;

  /// Starts walking the boarding path.
  void MoveToward();
  /// Turns to the driven bus's alighting path; walking state and target index stay.
  void MoveToward_drop();

  Sequence delay_anim();

 private:
  void set_walk(bool walking) const;
};

}  // namespace busline
