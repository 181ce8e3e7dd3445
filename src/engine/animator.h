#pragma once
// Named bool parameters driving simple authored motions of the object:
// a door swinging open, a walk cycle, a spin, a bob or a slide.
#include <map>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace busline {

class Animator : public Component {
 public:
  /// "", "swing" (turn about `axis` by `amount` degrees while the parameter is true),
  /// "walk" (sways the first child while true), "spin" (turn `speed` degrees a second),
  /// "bob" (up and down by `amount` m), "slide" (move along `axis` by `amount` m while true),
  /// "blink" (draws the object's meshes half of each 1/`speed` s, `amount` the share of a period
  /// it is late by, so two lamps can flash in turn).
  std::string motion;
  /// The bool parameter that drives the motion; empty: it plays while the animator is enabled.
  std::string parameter;
  Vec3 axis{0, 1, 0};
  float amount = 90;  ///< degrees or metres, by motion
  float speed = 2;    ///< 1/s for eased motions, degrees/s for spin

  void set_bool(const std::string& name, bool value) { params_[name] = value; }
  bool get_bool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
  }
  /// 0..1 progress of an eased motion (tests read it).
  float progress() const { return progress_; }

  void awake() override;
  void update() override;

 private:
  std::map<std::string, bool> params_;
  Vec3 base_position_{};
  Quat base_rotation_{};
  float progress_ = 0;
  float phase_ = 0;
  float idle_ = 0;  ///< seconds, for a standing figure's sway
};

}  // namespace busline
