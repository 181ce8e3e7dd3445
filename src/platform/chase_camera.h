#pragma once
// A camera that follows the bus from behind and above, easing after it so turns and bumps read
// smoothly, and never dips below the ground.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_poses.h"

namespace busline {

class ChaseCamera : public Component {
 public:
  ObjRef target;          ///< the followed object (the bus root); empty or hidden: the shown bus
  float distance = 14;    ///< behind the target, m
  float height = 5;       ///< above the target's origin, m
  float smoothing = 4;    ///< how quickly it catches up, 1/s (0: snaps)
  float look_height = 1.5f;  ///< the point looked at sits this far above the target's origin, m
  /// Solid bodies between bus and camera pull it in (the driving camera; stop cameras stand free).
  bool avoid_obstacles = false;
  /// Trigger volumes with this tag (the level's boundary walls) stop the camera as solid bodies do.
  std::string wall_tag;
  /// The player may change the view (the driving camera; the stop cameras' rig keeps its own).
  bool switchable = false;
  /// 0 behind the bus, 1 the driver's seat, 2 from above.
  int32_t view = 0;

  /// Button and key "c": the next view.
  void next_view();
  /// The coach's SEAT button: the driver's seat, or back behind the bus from it.
  void seat_view();

  /// What it follows now: `target` while shown, else the shown bus, preferring one whose controls are shown (or null).
  GameObject* followed() const;
  /// The place the camera heads for this frame, before easing.
  Vec3 desired_position() const;

  void start() override;
  /// Switched on in the middle of a frame (a stop's camera, by a trigger), a camera never placed
  /// yet is put where it is headed at once: that frame is drawn before its first late update.
  void on_enable() override;
  void late_update() override;

 private:
  struct Aim {
    Vec3 position;  ///< where the camera stands
    Vec3 look;      ///< the point it looks at
    Vec3 up;
  };
  /// Where the camera goes this frame when the followed object stands at `t` and the camera at `current`.
  Aim aim(const DrawPose& t, Vec3 current, bool placed);
  /// Lifts `p` to at least kClearance above the ground under it.
  Vec3 above_ground(Vec3 p) const;
  /// `p` pulled in towards `from` so no solid body or wall stands between them.
  Vec3 clear_of_obstacles(Vec3 from, Vec3 p);
  /// The shake's offset this frame: it dies away over a moment after the followed bus hits something.
  Vec3 shake_offset(const GameObject& followed);
  bool placed_ = false;
  int32_t hits_seen_ = -1;    ///< the followed bus's hit count when last looked at (-1: not yet)
  double shake_start_ = -1;   ///< game time the latest shake began, s
  float shake_amplitude_ = 0; ///< m
  Vec3 shaken_by_{};          ///< offset added to the camera's position last frame
  /// The drawn camera's own eased track while drawing blends between physics steps.
  Vec3 drawn_position_{};
  bool drawn_placed_ = false;
  Vec3 left_at_{};  ///< where this component put the camera last frame
  bool key_was_down_ = false;
  /// The followed bus's "DriverEye" point, from the bus's origin, and the bus it belongs to.
  Vec3 eye_local_{-0.6f, 2.6f, 4.4f};
  ObjRef eye_of_;
  /// The shown walls tagged `wall_tag`, found once the level shows them.
  std::vector<ObjRef> walls_;
  bool walls_found_ = false;
};

}  // namespace busline
