#pragma once
// The autopilot: drives the shown bus along the shown level's route with the real vehicle
// physics (pedals and wheel only, never moving the bus itself), waits while a stop or cut
// scene holds the bus, and presses the buttons a level asks for the way a player would.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/math.h"

namespace busline {

class Engine;
class GameObject;

/// A note on one waypoint of a level's "Route": what the autopilot does there.
class RoutePoint : public Component {
 public:
  /// Stop here and stay (the level ends here, e.g. in a parking bay).
  bool wait = false;
  /// Speed to pass this point at, km/h (0: the cruising speed).
  float speed_kmh = 0;
  /// Path of a button to press once the bus stands here (or is hidden), e.g. "/HUD/parkbtn/Park_23".
  std::string press;
};

class Autopilot {
 public:
  /// Cruising speed on straight road, km/h.
  float cruise_kmh = 36;
  /// Comfortable braking, m/s²: speeds ahead are met by slowing at this rate.
  float braking = 1.6f;

  /// Sets this frame's pedals and wheel of the driven bus and presses due buttons; call before each frame.
  void step();

  /// Index of the route point the bus is heading for (for tests).
  size_t target_index() const { return next_; }

 private:
  struct Point {
    Vec3 position;
    float speed = 0;  ///< m/s; 0: cruise
    bool wait = false;
    std::string press;
  };
  void load_route(GameObject& level_root);
  void press_panels();

  ObjRef route_root_;       ///< the Route object the points were read from
  std::vector<Point> points_;
  std::vector<float> arc_;  ///< distance along the route to each point, m
  size_t next_ = 1;         ///< the route segment (next_ - 1, next_) the bus is on
  bool located_ = false;    ///< the bus has been found on the route once
  std::vector<Vec3> look_ahead_;  ///< the route ahead of the bus's nose, for the street's check
  double stuck_since_ = -1;       ///< game time the bus stopped while it wanted to go (-1: moving)
  double backing_until_ = -1;     ///< game time until which it backs away from what stopped it
};

/// Drives the level loaded in `engine` until the result screen shows or `timeout` game seconds pass.
/// Returns "" when the level was completed, else what went wrong; `seconds` gets the game time used.
std::string drive_level(Engine& engine, double timeout, double* seconds = nullptr);

}  // namespace busline
