#pragma once
// A passenger who has reached the seat of the bus it rides sits down: hips lowered, legs forward,
// hands in the lap, facing the way the bus drives. Every rider walks to the same "Seat" point, so
// the figure (not the walker, whose path stays as it is) takes a seat of its own: the n-th rider
// of the bus sits `row_pitch` metres further back, across the aisle from the one before. It stands
// again as soon as it walks off the seat (alighting). Runs after the walk animator's pose (late in the
// frame), so the animator keeps its own fields and timing.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/math.h"
#include "engine/type_builder.h"

namespace busline {

class SeatedPose : public Component {
 public:
  float hip_drop = 0.3f;        ///< m the hips and head sink
  float leg_angle = 80;          ///< degrees the legs turn forward
  float arm_angle = 35;          ///< degrees the arms turn forward
  float sit_reach = 0.4f;        ///< m from the bus's "Seat" point within which the passenger sits
  float seat_gap_across = 1.0f;  ///< m across the bus from one seat of a row to the other (towards -x)
  float row_pitch = 1.1f;        ///< m from one row of seats to the next (towards the back)
  int32_t rows = 5;              ///< rows before the seats start again at the front
  /// m from the "Seat" point to the first seat on the door's side (x across, z along the bus).
  Vec3 first_seat{0, 0, 0};
  /// Each rider a row further back than the one before (alternating sides), rather than two a
  /// row: the later ones walk further, so they sit down one after another.
  bool row_each = false;
  /// m/s a rider walks down the aisle from the "Seat" point to its own seat, and back to it when
  /// it gets off; 0: it takes its seat at once.
  float aisle_speed = 0;
  /// m across the bus from the "Seat" point to the aisle's middle (towards -x), walked first.
  float aisle_x = 0;
  /// m from the bus's middle to the door's side (+x): where the step begins. The "Seat" point
  /// stands on the saloon's floor; while the aisle is walked, a rider between the bus's door and
  /// that point is drawn on the kerb, on the door's step and then on the floor, whatever height
  /// its walk has reached.
  float door_side = 1.25f;

  /// Sitting in its own seat (a rider walking down the aisle is not seated yet).
  bool seated() const { return seated_; }
  /// In its seat or on its way along the aisle between seat and door: getting off, a rider is
  /// off once it is back at the door.
  bool aboard() const { return seated_ || (aisle_speed > 0 && at_seat_point_ && walked_ > 0); }
  void late_update() override;

 private:
  void lower(bool down);
  /// Finds the figure's parts and this rider's place among the bus's riders.
  void find_parts();
  /// Puts the figure `offset` (bus frame, m) away from the walker, facing the front when seated.
  void place_figure(GameObject& bus, Vec3 offset, bool sitting, Vec3 heading = {});
  /// This rider's own seat, from the "Seat" point (bus frame).
  Vec3 own_seat() const;
  /// The way the aisle walk heads after `walked` metres of it (bus frame).
  Vec3 aisle_heading(Vec3 to, float walked) const;
  /// The height the rider's feet are drawn at for a walker at `in_bus` (bus frame).
  float step_height(Vec3 in_bus) const;
  /// Where the aisle walk stands after `walked` metres of it towards seat `to` (bus frame, from the "Seat" point).
  Vec3 along_aisle(Vec3 to, float walked) const;
  float aisle_length(Vec3 to) const;
  float walked_ = 0;     ///< m of the aisle walk done (boarding) or still to go back (alighting)
  bool at_seat_point_ = false;
  bool parts_found_ = false;
  Vec3 figure_at_{};     ///< where the figure stood last frame (bus frame), while it walks on its own
  bool seated_ = false;
  ObjRef seat_of_;  ///< the carrier whose seat is in seat_
  ObjRef seat_;
  int seat_index_ = 0;  ///< among the bus's riders, chosen when sitting down
  ObjRef figure_, head_;
  std::vector<ObjRef> legs_, arms_;
  Vec3 figure_base_{};
  Vec3 head_base_{};
};

}  // namespace busline
