#pragma once
// A passenger who has reached the seat of the bus it rides sits down: hips lowered, legs forward,
// hands in the lap, facing the way the bus drives. Every rider walks to the same "Seat" point, so
// the figure (not the walker, whose path stays as it is) takes a seat of its own: the n-th rider
// of the bus sits `row` metres further back, across the aisle from the one before. It stands again
// as soon as it walks off the seat (alighting). Runs after the walk animator's pose (late in the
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
  float drop = 0.3f;        ///< m the hips and head sink
  float leg_angle = 80;     ///< degrees the legs turn forward
  float arm_angle = 35;     ///< degrees the arms turn forward
  float reach = 0.4f;       ///< m from the bus's "Seat" point within which the passenger sits
  float aisle = 1.0f;       ///< m across the bus from one seat of a row to the other (towards -x)
  float row = 1.1f;         ///< m from one row of seats to the next (towards the back)
  int32_t rows = 5;         ///< rows before the seats start again at the front

  bool seated() const { return seated_; }
  void late_update() override;

 private:
  void lower(bool down);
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
